# Check benchmark: read time, reference graph and map check of a map folder
# (driven by scripts/bench.d/check.sh).
if(TARGET VelkoraQuery)
  add_executable(check ${CMAKE_CURRENT_LIST_DIR}/check.cpp)
  target_link_libraries(check PRIVATE VelkoraQuery benchmark::benchmark)
endif()

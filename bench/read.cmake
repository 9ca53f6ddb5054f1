# Read benchmark: every table of a map folder, in order and on all cores
# (driven by scripts/bench.d/read.sh).
if(TARGET VelkoraRoad)
  add_executable(read ${CMAKE_CURRENT_LIST_DIR}/read.cpp)
  target_link_libraries(read PRIVATE VelkoraRoad benchmark::benchmark)
endif()

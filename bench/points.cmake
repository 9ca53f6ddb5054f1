# Point store benchmark: SetPoints + Normalize and the searches on a million points
# (driven by scripts/bench.d/points.sh).
if(TARGET Nimbus)
  add_executable(points ${CMAKE_CURRENT_LIST_DIR}/points.cpp)
  target_link_libraries(points PRIVATE Nimbus benchmark::benchmark)
endif()

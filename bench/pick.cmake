# Picking benchmark: index build, picks and cursor coordinates on maps of growing scale
# (driven by scripts/bench.d/pick.sh).
if(TARGET VelkoraViewerManager)
  add_executable(pick ${CMAKE_CURRENT_LIST_DIR}/pick.cpp)
  target_link_libraries(pick PRIVATE VelkoraViewerManager Vista Lumen Qt6::Gui benchmark::benchmark)
endif()

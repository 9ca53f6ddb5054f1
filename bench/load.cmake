# Load benchmark: from the load command to the first rendered frame, sequential versus
# parallel table reading (driven by scripts/bench.d/load.sh).
if(TARGET VelkoraViewerManager)
  add_executable(load ${CMAKE_CURRENT_LIST_DIR}/load.cpp)
  target_link_libraries(load PRIVATE VelkoraViewerManager Vista Lumen Qt6::Gui benchmark::benchmark)
endif()

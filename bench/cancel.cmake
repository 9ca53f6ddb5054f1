# Cancel latency of a load at moments spread over its stages (driven by
# scripts/bench.d/cancel.sh).
if(TARGET VelkoraViewerManager)
  add_executable(cancel ${CMAKE_CURRENT_LIST_DIR}/cancel.cpp)
  target_link_libraries(cancel PRIVATE VelkoraViewerManager Vista Qt6::Gui)
endif()

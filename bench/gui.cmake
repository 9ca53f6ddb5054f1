# The viewer in-process: folder to first picture, wheel steps and drag frames (driven by
# scripts/bench.d/gui.sh under xvfb-run).
if(TARGET VelkoraViewerShell)
  add_executable(gui ${CMAKE_CURRENT_LIST_DIR}/gui.cpp)
  target_include_directories(gui PRIVATE ${PROJECT_SOURCE_DIR}/viewer)
  target_link_libraries(gui PRIVATE VelkoraViewerShell Lumen Qt6::Widgets Qt6::Test benchmark::benchmark)
endif()

# Map load and repaint benchmark: load time, peak memory, one 1280x800 headless repaint, and
# the same primitives from client vertex arrays (driven by scripts/bench.d/render.sh).
if(TARGET VelkoraRender AND TARGET Lumen AND TARGET Brushwork)
  add_executable(render ${CMAKE_CURRENT_LIST_DIR}/render.cpp)
  target_link_libraries(render PRIVATE VelkoraRender VelkoraViewerManager Lumen Brushwork OpenGL::GL Qt6::Gui
                        benchmark::benchmark)
endif()

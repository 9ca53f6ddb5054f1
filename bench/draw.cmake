# Draw pass benchmark: a shape table of a million line shapes drawn with the real GL into a
# 1280x800 headless framebuffer (driven by scripts/bench.d/draw.sh).
if(TARGET Figura AND TARGET Brushwork AND TARGET VelkoraTestSupport)
  add_executable(draw ${CMAKE_CURRENT_LIST_DIR}/draw.cpp)
  target_link_libraries(draw PRIVATE Figura Brushwork VelkoraTestSupport benchmark::benchmark)
endif()

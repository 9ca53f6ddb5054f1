#pragma once

#include <GL/gl.h>

#include <QImage>

#include <string>

// An OpenGL compatibility-profile context on Mesa's surfaceless EGL platform, made current on
// the constructing thread with no surface, drawing into an offscreen framebuffer object
// (RGBA8 colour, 24-bit depth) of the given size that stays bound.
//
//     HeadlessGL gl(64, 64);
//     ASSERT_TRUE(gl.IsValid()) << gl.Error();
//     glClearColor(0, 0, 0, 1); glClear(GL_COLOR_BUFFER_BIT);
//     ... draw with the real GL (or through Brushwork) ...
//     QImage img = gl.Image();      // top row first, Format_RGBA8888
//
// The viewport is set to the framebuffer; projection and modelview are left as identity.
class HeadlessGL
{
public:
    HeadlessGL(int width, int height);
    HeadlessGL(const HeadlessGL&) = delete;
    HeadlessGL& operator=(const HeadlessGL&) = delete;
    ~HeadlessGL();

    bool IsValid() const { return m_valid; }
    // What failed when not valid.
    const std::string& Error() const { return m_error; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Makes the context current again on this thread and binds the framebuffer.
    bool MakeCurrent();
    // glFinish, then the framebuffer's pixels, flipped so that the top row comes first.
    QImage Image() const;
    // The GL_RENDERER string, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
    std::string Renderer() const;

private:
    struct Record;
    Record* m_rec;
    bool m_valid = false;
    std::string m_error;
    int m_width;
    int m_height;
};

#pragma once

#include "BrushworkGL.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

// Records the OpenGL calls of the drawing context.
//
// A GLRecorder installs itself as the BrushworkGL table when constructed and puts the previous
// table back when destroyed; recorders nest (the innermost one records). Every call becomes
// one GLRecordedCall (entry name without "gl" and its numeric arguments in order). With
// Forward the calls also reach the real GL (for tests that render into a HeadlessGL
// framebuffer); without it, GenLists / GenTextures hand out increasing names and
// GetIntegerv(GL_VIEWPORT) answers SetViewport's rectangle. Code outside Brushwork that wants
// to be recorded calls through BrushworkGL::Current() as well.
//
//     GLRecorder rec;
//     Brushwork draw(nullptr, QRect(0, 0, 100, 100));
//     draw.DrawLine(GPoint3d(0, 0, 0), GPoint3d(1, 2, 3));
//     EXPECT_EQ(rec.Trace(), "LineWidth 1; Begin GL_LINES; Color4d 0 0 0 1; "
//                            "Vertex3d 0 0 0; Vertex3d 1 2 3; End");
//     auto prims = rec.Primitives();          // one per Begin/End
//     EXPECT_EQ(prims[0].mode, GL_LINES);
//     EXPECT_EQ(prims[0].vertices.size(), 2u);
//     EXPECT_EQ(rec.Count("CallList"), 0u);
//
// Texture uploads keep their pixels (GLRecordedCall::pixels), so a test can check what was sent.
struct GLRecordedCall
{
    std::string name;         // "Begin", "Vertex3d", "PolygonMode", ...
    std::vector<double> args; // enums and names as their numeric values
    // TexImage2D of GL_UNSIGNED_BYTE pixels in GL_RGBA or GL_BGRA: a copy of the uploaded
    // bytes, 4 per pixel, rows bottom up as sent; empty for every other call.
    std::vector<unsigned char> pixels;
};

struct GLRecordedVertex
{
    std::array<double, 3> pos;      // Vertex2d gives z 0
    std::array<double, 4> color;    // current colour (Color4ub scaled to 0..1)
    std::array<double, 3> normal;   // current normal
    std::array<double, 2> texCoord; // current texture coordinate
};

// One Begin/End pair with the state in effect at its Begin.
struct GLRecordedPrimitive
{
    GLenum mode = 0;
    std::vector<GLRecordedVertex> vertices;
    int colorCalls = 0;         // colour calls between Begin and End
    int normalCalls = 0;        // normal calls between Begin and End
    GLenum frontMode = GL_FILL; // polygon modes (GL defaults until set)
    GLenum backMode = GL_FILL;
    double lineWidth = 1.0;
    double pointSize = 1.0;
};

class GLRecorder
{
public:
    enum Target
    {
        RecordOnly,
        Forward
    };

    explicit GLRecorder(Target target = RecordOnly);
    GLRecorder(const GLRecorder&) = delete;
    GLRecorder& operator=(const GLRecorder&) = delete;
    ~GLRecorder();

    const std::vector<GLRecordedCall>& Calls() const { return m_calls; }
    void Clear() { m_calls.clear(); }
    // The viewport GetIntegerv(GL_VIEWPORT) reports when not forwarding.
    void SetViewport(int x, int y, int width, int height);

    // Number of calls of one entry.
    std::size_t Count(const std::string& name) const;
    // Entry names in call order.
    std::vector<std::string> Names() const;
    // Calls as text, "; " between them: name, then the arguments (%g); a Begin mode,
    // PolygonMode face and mode, MatrixMode and Enable/Disable caps are written by their GL
    // names.
    std::string Trace() const;
    // Begin/End pairs in order; the state starts at the GL defaults when the recorder starts.
    std::vector<GLRecordedPrimitive> Primitives() const;

    // GL name of an enum value used by Trace ("GL_LINES"), or the number.
    static std::string EnumName(GLenum e);

    // Used by the recording entry points.
    void record(const char* name, std::initializer_list<double> args);
    void keepPixels(const void* data, std::size_t bytes);
    bool forwarding() const { return m_target == Forward; }
    GLuint nextName(GLsizei n);
    const std::array<int, 4>& viewport() const { return m_viewport; }

    static GLRecorder* active();

private:
    Target m_target;
    const BrushworkGL* m_previousTable;
    GLRecorder* m_previousRecorder;
    std::vector<GLRecordedCall> m_calls;
    std::array<int, 4> m_viewport{0, 0, 0, 0};
    GLuint m_nextName = 1;
};

/*
 * Stands in for the OpenGL function table so that drawing code can be checked by the calls it
 * makes. While a GLRecorder is alive, each call through the installed table is appended to that
 * recorder's list and, if the recorder forwards, also passed on to the real table. Without
 * forwarding, the few calls that return data get made-up names or a preset viewport, so no GL
 * context is touched. The query methods then read the list back as counts, names, text or
 * reconstructed primitives. Table entries find their recorder through one global pointer, so
 * recorders must be destroyed in reverse order of creation.
 */
#include "GLRecorder.h"

#include <cstdio>
#include <map>
#include <utility>

namespace {

// The table entries capture nothing, so this pointer is their only route to a recorder. With
// nested recorders it names the innermost, and only that one receives calls.
GLRecorder* g_active = nullptr;

// Forwarding goes straight to the real table rather than to the one that was installed before, so
// an outer recorder does not see calls made while an inner one is active.
const BrushworkGL& real() { return BrushworkGL::Real(); }

void rec(const char* name, std::initializer_list<double> args)
{
    if (g_active)
        g_active->record(name, args);
}

// False when no recorder is active, in which case a call through the table is neither recorded nor
// forwarded.
bool fwd() { return g_active && g_active->forwarding(); }

using D = double;

// Entries are matched to the BrushworkGL members by position, so their order must follow that
// struct. Swapping two with the same signature, such as PushMatrix and PopMatrix, would still
// compile and silently misroute calls.
const BrushworkGL g_table = {
    [](GLenum m) {
        // The D() casts are required for integer arguments: converting a non-constant integer to
        // double inside braces is a narrowing conversion and does not compile. Floats widen to
        // double without a cast.
        rec("Begin", {D(m)});
        if (fwd())
            real().Begin(m);
    },
    [] {
        rec("End", {});
        if (fwd())
            real().End();
    },
    [](GLdouble x, GLdouble y) {
        rec("Vertex2d", {x, y});
        if (fwd())
            real().Vertex2d(x, y);
    },
    [](GLdouble x, GLdouble y, GLdouble z) {
        rec("Vertex3d", {x, y, z});
        if (fwd())
            real().Vertex3d(x, y, z);
    },
    [](GLdouble x, GLdouble y, GLdouble z) {
        rec("Normal3d", {x, y, z});
        if (fwd())
            real().Normal3d(x, y, z);
    },
    [](GLdouble r, GLdouble g, GLdouble b, GLdouble a) {
        rec("Color4d", {r, g, b, a});
        if (fwd())
            real().Color4d(r, g, b, a);
    },
    [](GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
        rec("Color4f", {r, g, b, a});
        if (fwd())
            real().Color4f(r, g, b, a);
    },
    [](GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
        rec("Color4ub", {D(r), D(g), D(b), D(a)});
        if (fwd())
            real().Color4ub(r, g, b, a);
    },
    [](GLdouble s, GLdouble t) {
        rec("TexCoord2d", {s, t});
        if (fwd())
            real().TexCoord2d(s, t);
    },
    [](GLfloat s) {
        rec("PointSize", {s});
        if (fwd())
            real().PointSize(s);
    },
    [](GLfloat w) {
        rec("LineWidth", {w});
        if (fwd())
            real().LineWidth(w);
    },
    [](GLenum f, GLenum m) {
        rec("PolygonMode", {D(f), D(m)});
        if (fwd())
            real().PolygonMode(f, m);
    },
    [](GLenum m) {
        rec("MatrixMode", {D(m)});
        if (fwd())
            real().MatrixMode(m);
    },
    [] {
        rec("PushMatrix", {});
        if (fwd())
            real().PushMatrix();
    },
    [] {
        rec("PopMatrix", {});
        if (fwd())
            real().PopMatrix();
    },
    [] {
        rec("LoadIdentity", {});
        if (fwd())
            real().LoadIdentity();
    },
    [](GLsizei n) -> GLuint {
        // The name has to be obtained before recording, because the returned base is stored as the
        // second argument. It stays 0 when there is no recorder.
        GLuint base = 0;
        if (fwd())
            base = real().GenLists(n);
        else if (g_active)
            base = g_active->nextName(n);
        rec("GenLists", {D(n), D(base)});
        return base;
    },
    [](GLuint l, GLsizei n) {
        rec("DeleteLists", {D(l), D(n)});
        if (fwd())
            real().DeleteLists(l, n);
    },
    [](GLuint l, GLenum m) {
        rec("NewList", {D(l), D(m)});
        if (fwd())
            real().NewList(l, m);
    },
    [] {
        rec("EndList", {});
        if (fwd())
            real().EndList();
    },
    [](GLuint l) {
        rec("CallList", {D(l)});
        if (fwd())
            real().CallList(l);
    },
    [](GLdouble x, GLdouble y, GLdouble z) {
        rec("RasterPos3d", {x, y, z});
        if (fwd())
            real().RasterPos3d(x, y, z);
    },
    [](GLsizei w, GLsizei h, GLfloat xo, GLfloat yo, GLfloat xm, GLfloat ym, const GLubyte* b) {
        // The bitmap's bits are not kept, only its size, origin and advance.
        rec("Bitmap", {D(w), D(h), xo, yo, xm, ym});
        if (fwd())
            real().Bitmap(w, h, xo, yo, xm, ym, b);
    },
    [](GLenum p, GLint v) {
        rec("PixelStorei", {D(p), D(v)});
        if (fwd())
            real().PixelStorei(p, v);
    },
    [](GLbitfield m) {
        rec("PushClientAttrib", {D(m)});
        if (fwd())
            real().PushClientAttrib(m);
    },
    [] {
        rec("PopClientAttrib", {});
        if (fwd())
            real().PopClientAttrib();
    },
    [](GLenum c) {
        rec("Enable", {D(c)});
        if (fwd())
            real().Enable(c);
    },
    [](GLenum c) {
        rec("Disable", {D(c)});
        if (fwd())
            real().Disable(c);
    },
    [](GLenum a) {
        rec("EnableClientState", {D(a)});
        if (fwd())
            real().EnableClientState(a);
    },
    [](GLenum a) {
        rec("DisableClientState", {D(a)});
        if (fwd())
            real().DisableClientState(a);
    },
    [](GLsizei n, GLuint* t) {
        // Names are filled in first so the record below can include one. Fake names are drawn one
        // at a time from the same counter GenLists uses, so the two kinds never share a number
        // within a recorder.
        if (fwd())
            real().GenTextures(n, t);
        else if (g_active && t)
            for (GLsizei i = 0; i < n; ++i)
                t[i] = g_active->nextName(1);
        // Only the first name is logged, with 0 standing in when the array is null or the count is
        // not positive.
        rec("GenTextures", {D(n), n > 0 && t ? D(t[0]) : 0.0});
    },
    [](GLsizei n, const GLuint* t) {
        rec("DeleteTextures", {D(n), n > 0 && t ? D(t[0]) : 0.0});
        if (fwd())
            real().DeleteTextures(n, t);
    },
    [](GLenum tg, GLuint t) {
        rec("BindTexture", {D(tg), D(t)});
        if (fwd())
            real().BindTexture(tg, t);
    },
    [](GLenum tg, GLenum p, GLint v) {
        rec("TexParameteri", {D(tg), D(p), D(v)});
        if (fwd())
            real().TexParameteri(tg, p, v);
    },
    [](GLenum tg, GLint l, GLint ifmt, GLsizei w, GLsizei h, GLint b, GLenum f, GLenum ty, const void* px) {
        rec("TexImage2D", {D(tg), D(l), D(ifmt), D(w), D(h), D(b), D(f), D(ty)});
        // Must come after rec(), since keepPixels attaches the data to the most recent call. The
        // copy is limited to byte RGBA or BGRA, where a texel is 4 bytes: a 2 by 3 image keeps 24
        // bytes, in the channel order supplied.
        if (g_active && px && w > 0 && h > 0 && ty == GL_UNSIGNED_BYTE && (f == GL_RGBA || f == GL_BGRA))
            g_active->keepPixels(px, std::size_t(w) * std::size_t(h) * 4);
        if (fwd())
            real().TexImage2D(tg, l, ifmt, w, h, b, f, ty, px);
    },
    [](GLint s, GLenum ty, GLsizei st, const void* p) {
        // Only the array's layout is logged. Neither the pointer nor the vertex data is kept, so a
        // later DrawArrays cannot be expanded into vertices from the record.
        rec("VertexPointer", {D(s), D(ty), D(st)});
        if (fwd())
            real().VertexPointer(s, ty, st, p);
    },
    [](GLint s, GLenum ty, GLsizei st, const void* p) {
        rec("TexCoordPointer", {D(s), D(ty), D(st)});
        if (fwd())
            real().TexCoordPointer(s, ty, st, p);
    },
    [](GLenum m, GLint f, GLsizei c) {
        rec("DrawArrays", {D(m), D(f), D(c)});
        if (fwd())
            real().DrawArrays(m, f, c);
    },
    [](GLenum p, GLint* v) {
        if (fwd()) {
            // Without forwarding, GL_VIEWPORT is the only query answered; for any other name the
            // caller's buffer is left as it was.
            real().GetIntegerv(p, v);
        } else if (g_active && v && p == GL_VIEWPORT) {
            for (int i = 0; i < 4; ++i)
                v[i] = g_active->viewport()[static_cast<std::size_t>(i)];
        }
        rec("GetIntegerv", {D(p)});
    },
};

// %g keeps six significant digits, which hides float rounding: 0.1f widened to double still prints
// as 0.1. Large values lose digits, so 1234567 becomes 1.23457e+06.
std::string number(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

} // namespace

// Remembers both the table and the recorder that were in effect, so that recorders can nest and
// the destructor can put them back.
GLRecorder::GLRecorder(Target target)
    : m_target(target), m_previousTable(BrushworkGL::Install(&g_table)), m_previousRecorder(g_active)
{
    g_active = this;
}

GLRecorder::~GLRecorder()
{
    g_active = m_previousRecorder;
    BrushworkGL::Install(m_previousTable);
}

GLRecorder* GLRecorder::active() { return g_active; }

void GLRecorder::record(const char* name, std::initializer_list<double> args)
{
    GLRecordedCall call;
    call.name = name;
    call.args = args;
    m_calls.push_back(std::move(call));
}

// Overwrites the pixels of the last recorded call and does nothing if there is none. The bytes are
// copied, so the caller may free its image afterwards.
void GLRecorder::keepPixels(const void* data, std::size_t bytes)
{
    if (m_calls.empty())
        return;
    const auto* p = static_cast<const unsigned char*>(data);
    m_calls.back().pixels.assign(p, p + bytes);
}

// Reserves n consecutive names and returns the first: with the counter at 5, asking for 3 returns
// 5 and leaves 8. A zero or negative n reserves nothing, so the next request gets the same base.
GLuint GLRecorder::nextName(GLsizei n)
{
    const GLuint base = m_nextName;
    m_nextName += static_cast<GLuint>(n > 0 ? n : 0);
    return base;
}

void GLRecorder::SetViewport(int x, int y, int width, int height) { m_viewport = {x, y, width, height}; }

std::size_t GLRecorder::Count(const std::string& name) const
{
    std::size_t n = 0;
    for (const auto& c : m_calls)
        n += c.name == name;
    return n;
}

std::vector<std::string> GLRecorder::Names() const
{
    std::vector<std::string> names;
    names.reserve(m_calls.size());
    for (const auto& c : m_calls)
        names.push_back(c.name);
    return names;
}

// Values missing from the map fall back to their decimal number, so an unknown enum still shows up
// in a trace.
std::string GLRecorder::EnumName(GLenum e)
{
    static const std::map<GLenum, const char*> names = {
        {GL_POINTS, "GL_POINTS"},
        {GL_LINES, "GL_LINES"},
        {GL_LINE_LOOP, "GL_LINE_LOOP"},
        {GL_LINE_STRIP, "GL_LINE_STRIP"},
        {GL_TRIANGLES, "GL_TRIANGLES"},
        {GL_TRIANGLE_STRIP, "GL_TRIANGLE_STRIP"},
        {GL_TRIANGLE_FAN, "GL_TRIANGLE_FAN"},
        {GL_QUADS, "GL_QUADS"},
        {GL_QUAD_STRIP, "GL_QUAD_STRIP"},
        {GL_POLYGON, "GL_POLYGON"},
        {GL_FRONT, "GL_FRONT"},
        {GL_BACK, "GL_BACK"},
        {GL_FRONT_AND_BACK, "GL_FRONT_AND_BACK"},
        {GL_LINE, "GL_LINE"},
        {GL_FILL, "GL_FILL"},
        {GL_POINT, "GL_POINT"},
        {GL_PROJECTION, "GL_PROJECTION"},
        {GL_MODELVIEW, "GL_MODELVIEW"},
        {GL_TEXTURE, "GL_TEXTURE"},
        {GL_LIGHTING, "GL_LIGHTING"},
        {GL_LIGHT0, "GL_LIGHT0"},
        {GL_TEXTURE_2D, "GL_TEXTURE_2D"},
        {GL_DEPTH_TEST, "GL_DEPTH_TEST"},
        {GL_BLEND, "GL_BLEND"},
        {GL_CULL_FACE, "GL_CULL_FACE"},
        {GL_VERTEX_ARRAY, "GL_VERTEX_ARRAY"},
        {GL_TEXTURE_COORD_ARRAY, "GL_TEXTURE_COORD_ARRAY"},
    };
    const auto it = names.find(e);
    return it != names.end() ? it->second : number(e);
}

// Joins the calls with "; " and their arguments with spaces, as in "Begin GL_LINES; Vertex2d 0 1;
// End".
std::string GLRecorder::Trace() const
{
    std::string out;
    for (const auto& c : m_calls) {
        if (!out.empty())
            out += "; ";
        out += c.name;
        // Symbolic names are used only for calls whose arguments are all enums. Elsewhere a plain
        // 1 would be turned into GL_LINES; calls that mix enums and numbers, like BindTexture,
        // therefore print numbers throughout.
        const bool enums = c.name == "Begin" || c.name == "PolygonMode" || c.name == "MatrixMode" ||
                           c.name == "Enable" || c.name == "Disable" || c.name == "EnableClientState" ||
                           c.name == "DisableClientState";
        for (double a : c.args) {
            out += ' ';
            out += enums ? EnumName(static_cast<GLenum>(a)) : number(a);
        }
    }
    return out;
}

// Replays the list as a small state machine, starting from OpenGL's initial values. Matrices are
// not applied and CallList is not expanded, so vertices appear as they were passed, once, where
// they were recorded.
std::vector<GLRecordedPrimitive> GLRecorder::Primitives() const
{
    std::vector<GLRecordedPrimitive> prims;
    std::array<double, 4> color{1, 1, 1, 1};
    std::array<double, 3> normal{0, 0, 1};
    std::array<double, 2> tex{0, 0};
    GLenum front = GL_FILL, back = GL_FILL;
    double lineWidth = 1, pointSize = 1;
    GLRecordedPrimitive* open = nullptr;
    for (const auto& c : m_calls) {
        const auto& a = c.args;
        if (c.name == "Begin") {
            prims.push_back(GLRecordedPrimitive{});
            // The pointer is refreshed after each push_back because growing the vector may move
            // its elements. Polygon mode, line width and point size are copied here, so later
            // changes affect only subsequent primitives.
            open = &prims.back();
            open->mode = static_cast<GLenum>(a[0]);
            open->frontMode = front;
            open->backMode = back;
            open->lineWidth = lineWidth;
            open->pointSize = pointSize;
        } else if (c.name == "End") {
            open = nullptr;
        } else if (c.name == "Vertex3d" || c.name == "Vertex2d") {
            // Each vertex takes a copy of the current colour, normal and texture coordinate, as
            // OpenGL does, so an attribute must be set before its vertex. Two-argument vertices
            // get z = 0, and vertices outside Begin and End are dropped.
            if (open)
                open->vertices.push_back({{a[0], a[1], a.size() > 2 ? a[2] : 0.0}, color, normal, tex});
        } else if (c.name == "Color4d" || c.name == "Color4f") {
            // Colour persists across primitives even when set outside Begin and End, but
            // colorCalls counts only the calls made inside one.
            color = {a[0], a[1], a[2], a[3]};
            if (open)
                ++open->colorCalls;
        } else if (c.name == "Color4ub") {
            // Scales bytes to the 0 to 1 range of the other colour calls: 255 becomes 1 and 51
            // becomes 0.2.
            color = {a[0] / 255.0, a[1] / 255.0, a[2] / 255.0, a[3] / 255.0};
            if (open)
                ++open->colorCalls;
        } else if (c.name == "Normal3d") {
            normal = {a[0], a[1], a[2]};
            if (open)
                ++open->normalCalls;
        } else if (c.name == "TexCoord2d") {
            tex = {a[0], a[1]};
        } else if (c.name == "LineWidth") {
            lineWidth = a[0];
        } else if (c.name == "PointSize") {
            pointSize = a[0];
        } else if (c.name == "PolygonMode") {
            const auto face = static_cast<GLenum>(a[0]);
            const auto mode = static_cast<GLenum>(a[1]);
            // GL_FRONT_AND_BACK passes both tests and so updates both faces.
            if (face == GL_FRONT || face == GL_FRONT_AND_BACK)
                front = mode;
            if (face == GL_BACK || face == GL_FRONT_AND_BACK)
                back = mode;
        }
    }
    return prims;
}

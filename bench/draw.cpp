// Frames per second of the draw pass over a table of line shapes.
#include "Brushwork.h"
#include "Figura.h"
#include "Ortho.h"
#include "VelkoraTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int Width = 1280;
constexpr int Height = 800;

// A line element as the map elements draw one: colour, width, then the segment.
class LineShape : public GLShape
{
public:
    LineShape(const GPoint3d& a, const GPoint3d& b, const BrushworkColorData& c) : m_a(a), m_b(b), m_color(c)
    {}
    GLShape* Clone() const override { return new LineShape(*this); }
    void Draw(Brushwork& draw) override
    {
        draw.SetColor(m_color);
        draw.SetLineWidth(1.0f);
        draw.DrawLine(m_a, m_b);
    }

private:
    GPoint3d m_a, m_b;
    BrushworkColorData m_color;
};

// n short segments on a grid over the view, in normalised device coordinates.
std::unique_ptr<GLShapeDrawing> makeTable(int n)
{
    auto table = std::make_unique<GLShapeDrawing>();
    const int side = 1000;
    for (int i = 0; i < n; ++i) {
        const double x = -0.95 + 1.9 * (i % side) / side;
        const double y = -0.95 + 1.9 * ((i / side) % side) / side;
        const BrushworkColorData c{255, static_cast<unsigned char>(i & 0xFF),
                                   static_cast<unsigned char>((i >> 8) & 0xFF), 200};
        table->AddShape(new LineShape(GPoint3d(x, y, 0), GPoint3d(x + 0.004, y + 0.003, 0), c));
    }
    return table;
}

HeadlessGL& context()
{
    static HeadlessGL gl(Width, Height);
    return gl;
}

void drawFrames(benchmark::State& state, GLShapeDrawing& table)
{
    Brushwork draw(nullptr, QRect(0, 0, Width, Height));
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        table.Draw(draw);
        glFinish();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["shapes"] = static_cast<double>(table.GetGroup()->GetCount());
}

void BM_DrawPassRealGL(benchmark::State& state)
{
    HeadlessGL& gl = context();
    if (!gl.IsValid()) {
        state.SkipWithError(gl.Error().c_str());
        return;
    }
    static const std::unique_ptr<GLShapeDrawing> table = makeTable(1000000);
    drawFrames(state, *table);
    state.SetLabel(gl.Renderer());
}

// The same walk with every GL entry point a no-op: the cost of the tree and the context alone.
void BM_DrawPassNoGL(benchmark::State& state)
{
    static const std::unique_ptr<GLShapeDrawing> table = makeTable(1000000);
    BrushworkGL none = BrushworkGL::Real();
    none.Begin = [](GLenum) {};
    none.End = [] {};
    none.Vertex3d = [](GLdouble, GLdouble, GLdouble) {};
    none.Color4d = [](GLdouble, GLdouble, GLdouble, GLdouble) {};
    none.LineWidth = [](GLfloat) {};
    const BrushworkGL* previous = BrushworkGL::Install(&none);
    Brushwork draw(nullptr, QRect(0, 0, Width, Height));
    for (auto _ : state)
        table->Draw(draw);
    BrushworkGL::Install(previous);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_DrawPassRealGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
BENCHMARK(BM_DrawPassNoGL)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

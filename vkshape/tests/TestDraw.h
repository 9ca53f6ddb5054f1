#pragma once
// Fixtures and a compact text form of recorded drawing for the element tests.

#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VKShape.h"
#include "VelkoraTestSupport.h"

inline BrushworkColorData Rgba(int r, int g, int b, int a)
{
    BrushworkColorData c;
    c.alpha = static_cast<unsigned char>(a);
    c.red = static_cast<unsigned char>(r);
    c.green = static_cast<unsigned char>(g);
    c.blue = static_cast<unsigned char>(b);
    return c;
}

inline void SetNPoint(VKVPointFields& p, const GPoint3d& at) { p.GetNPoint() = at; }

inline void SetLine(ElmRDXLine& line, const GPoint3d& a, const GPoint3d& b)
{
    SetNPoint(line.BPID(), a);
    SetNPoint(line.FPID(), b);
}

inline ElmRDXLine MakeLine(const GPoint3d& a, const GPoint3d& b)
{
    ElmRDXLine line;
    SetNPoint(line.BPID(), a);
    SetNPoint(line.FPID(), b);
    return line;
}

// An outline of n lines through the corners of a regular n-gon in the plane z = 0
// (line i runs from corner i to corner i + 1; the last one ends short of corner 0 so the
// closing segment is visible).
inline void FillOutline(ElmRDXArea& area, int n)
{
    auto corner = [n](int i) {
        const double a = 2.0 * M_PI * i / n;
        return GPoint3d(std::cos(a), std::sin(a), 0.0);
    };
    for (int i = 0; i < n; ++i) {
        GPoint3d end = corner(i + 1);
        if (i == n - 1)
            end = GPoint3d(0.9, -0.1, 0.0);
        area.Add(MakeLine(corner(i), end));
    }
}

// A ring of n points of radius r about c in the plane z = c.z.
inline void FillRing(Point3dCircle& ring, const GPoint3d& c, double r, int n)
{
    ring.Center() = c;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        ring.Add(GPoint3d(c.x + r * std::cos(a), c.y + r * std::sin(a), c.z));
    }
}

inline void FillPole(ElmRDXPole& pole, int n)
{
    FillRing(pole.GetPoint3dCircleStart(), GPoint3d(0, 0, 0), 0.1, n);
    FillRing(pole.GetPoint3dCircleEnd(), GPoint3d(0, 0, 2), 0.1, n);
}

// One primitive as text: mode letter and vertex count, for faces the front polygon
// mode (f fill, l line), then the colour of its first vertex as bytes; runs of equal
// primitives are written "n*...".
//   P points, L lines, T triangles, S triangle strip, G polygon
inline std::string PrimitiveText(const GLRecordedPrimitive& p)
{
    std::string s;
    switch (p.mode) {
    case GL_POINTS:
        s = "P";
        break;
    case GL_LINES:
        s = "L";
        break;
    case GL_TRIANGLES:
        s = "T";
        break;
    case GL_TRIANGLE_STRIP:
        s = "S";
        break;
    case GL_POLYGON:
        s = "G";
        break;
    default:
        s = "?" + std::to_string(p.mode);
        break;
    }
    s += std::to_string(p.vertices.size());
    if (p.mode == GL_TRIANGLES || p.mode == GL_TRIANGLE_STRIP || p.mode == GL_POLYGON) {
        if (p.frontMode != p.backMode)
            s += "m";
        else
            s += p.frontMode == GL_FILL ? "f" : "l";
    }
    if (!p.vertices.empty()) {
        const auto& c = p.vertices.front().color;
        char buf[64];
        std::snprintf(buf, sizeof buf, "@%d,%d,%d,%d", int(std::lround(c[0] * 255)),
                      int(std::lround(c[1] * 255)), int(std::lround(c[2] * 255)),
                      int(std::lround(c[3] * 255)));
        s += buf;
    }
    return s;
}

inline std::string Summary(const std::vector<GLRecordedPrimitive>& prims)
{
    std::string out;
    for (size_t i = 0; i < prims.size();) {
        const std::string text = PrimitiveText(prims[i]);
        size_t j = i + 1;
        while (j < prims.size() && PrimitiveText(prims[j]) == text)
            ++j;
        if (!out.empty())
            out += ' ';
        if (j - i > 1)
            out += std::to_string(j - i) + "*";
        out += text;
        i = j;
    }
    return out;
}

// A fresh drawing context whose GL calls are recorded.
struct Paint
{
    GLRecorder rec;
    Brushwork draw{nullptr, QRect(0, 0, 100, 100)};

    std::string Summary() const { return ::Summary(rec.Primitives()); }
    std::vector<GLRecordedPrimitive> Prims() const { return rec.Primitives(); }
};

inline ::testing::AssertionResult VertexIs(const GLRecordedVertex& v, const GPoint3d& p)
{
    if (std::fabs(v.pos[0] - p.x) < 1e-12 && std::fabs(v.pos[1] - p.y) < 1e-12 &&
        std::fabs(v.pos[2] - p.z) < 1e-12)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "vertex (" << v.pos[0] << ", " << v.pos[1] << ", " << v.pos[2]
                                         << ") expected (" << p.x << ", " << p.y << ", " << p.z << ")";
}

// One recorded-drawing case: an element, the flags it gets and the summary of what it sends.
struct DrawCase
{
    const char* name;
    std::function<std::unique_ptr<VKVFigura>()> make;
    unsigned flags; // given to SetFlagEx
    const char* expected;
};

inline void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

inline void ExpectDrawCase(const DrawCase& c)
{
    auto e = c.make();
    e->SetFlagEx(c.flags);
    Paint paint;
    e->Draw(paint.draw);
    EXPECT_EQ(paint.Summary(), c.expected) << c.name;
}

// The case's name with every character that is no letter or digit as '_'.
inline std::string DrawCaseName(const ::testing::TestParamInfo<DrawCase>& info)
{
    std::string n = info.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
}

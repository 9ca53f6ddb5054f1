// Drawing of the primitive elements, checked on the recorded GL calls.

#include <functional>
#include <memory>

#include "TestDraw.h"

namespace {

// Used where a row has to show that the element's own colour is drawn. Elements made without it
// are expected in 0,0,0,255.
const BrushworkColorData kAttr = Rgba(10, 20, 30, 255);

template <class T>
std::unique_ptr<T> Coloured()
{
    auto e = std::make_unique<T>();
    e->VkvAttribute().color = kAttr;
    return e;
}

// Leaves the colour alone, so the rows expect 0,0,0,255. Three lines are enough to draw, giving
// four segments with the closing one; two lines draw nothing.
std::unique_ptr<ElmRDXArea> Area(int lines)
{
    auto a = std::make_unique<ElmRDXArea>();
    FillOutline(*a, lines);
    return a;
}

// The two values select the colour of the peculiar form. R of 90000000000 gives white even with
// apara 30; R of 50 gives green when apara is 0 and blue when it is 30. Without the flag the
// attribute colour is used.
std::unique_ptr<ElmRDXDtlane> Dtlane(double r, double apara)
{
    auto d = Coloured<ElmRDXDtlane>();
    d->R() = r;
    d->Apara() = apara;
    return d;
}

// Places n points around the origin. The element's own point is not set here, so a test that
// checks the apex of the fan has to set it.
std::unique_ptr<ElmRDXVector> VectorWithRing(int n)
{
    auto v = std::make_unique<ElmRDXVector>();
    FillRing(v->GetPoint3dCircle(), GPoint3d(0, 0, 0), 1.0, n);
    return v;
}

// These elements are drawn bare, without a feature around them. A vector sends just its point and
// a pole nothing, even with both flags set, because their rings are drawn through separate methods
// tested further down. A lane outside a table has no nodes to join, so it sends no segment, but
// its arrow still appears.
const DrawCase kCases[] = {
    {"point", [] { return std::make_unique<ElmRDXPoint>(); }, 0, "P1@0,0,0,255"},
    {"line", [] { return std::make_unique<ElmRDXLine>(); }, 0, "L2@0,0,0,255"},
    {"line with arrow", [] { return std::make_unique<ElmRDXLine>(); }, 0x1000, "L2@0,0,0,255 T3l@0,0,0,255"},
    {"line, peculiar only", [] { return std::make_unique<ElmRDXLine>(); }, 0x100000, "L2@0,0,0,255"},
    {"area of two lines", [] { return Area(2); }, 0x1000, ""},
    {"area of three lines", [] { return Area(3); }, 0, "4*L2@0,0,0,255"},
    {"area of three lines with arrows", [] { return Area(3); }, 0x1000,
     "L2@0,0,0,255 T3l@0,0,0,255 L2@0,0,0,255 T3l@0,0,0,255 L2@0,0,0,255 T3l@0,0,0,255 "
     "L2@0,0,0,255"},
    {"vector draws its point only", [] { return VectorWithRing(8); }, 0x101000, "P1@0,0,0,255"},
    {"pole draws nothing",
     [] {
         // The rings are filled so that the empty result cannot be put down to a pole without
         // points.
         auto p = std::make_unique<ElmRDXPole>();
         FillPole(*p, 20);
         return p;
     },
     0x101000, ""},
    {"box draws nothing", [] { return std::make_unique<ElmRDXBox>(); }, 0x101000, ""},
    {"dtlane straight", [] { return Dtlane(90000000000.0, 30); }, 0, "P1@10,20,30,255"},
    {"dtlane straight, peculiar", [] { return Dtlane(90000000000.0, 30); }, 0x100000, "P1@255,255,255,255"},
    {"dtlane arc", [] { return Dtlane(50, 0); }, 0, "P1@10,20,30,255"},
    {"dtlane arc, peculiar", [] { return Dtlane(50, 0); }, 0x100000, "P1@0,255,0,255"},
    {"dtlane transition", [] { return Dtlane(50, 30); }, 0, "P1@10,20,30,255"},
    {"dtlane transition, peculiar", [] { return Dtlane(50, 30); }, 0x100000, "P1@0,0,255,255"},
    {"node", [] { return Coloured<ElmRDXNode>(); }, 0x101000, "P1@10,20,30,255"},
    {"lane outside a table", [] { return Coloured<ElmRDXLane>(); }, 0, ""},
    {"lane outside a table with arrow", [] { return Coloured<ElmRDXLane>(); }, 0x1000, "T3l@10,20,30,255"},
};

// An empty fixture that ties the table rows to the test body through GetParam.
class PrimitiveDraw : public ::testing::TestWithParam<DrawCase>
{};

TEST_P(PrimitiveDraw, SendsExpectedPrimitives) { ExpectDrawCase(GetParam()); }

// Runs the body once per row, with the test name built by DrawCaseName.
INSTANTIATE_TEST_SUITE_P(Elements, PrimitiveDraw, ::testing::ValuesIn(kCases), DrawCaseName);

// The arrow head is made from the line's ends and the attribute's arrow length:
//
//   (0,0,0) ----------------(base)>(4,0,0)   left = base + (0, length/2), right = base - ...
TEST(PrimitiveDrawGeometry, LineDrawsStartToEndThenArrowTipLeftRight)
{
    struct Case
    {
        const char* name;
        float length;
        GPoint3d left, right;
    };
    // The arrow length is cut to half the line. On this line of length 4, length 1 puts the base
    // at x = 3 with half width 0.5, while length 3 is cut to 2, giving base x = 2 and half width
    // 1. Length 0 still sends a triangle, with its three points on the tip.
    const Case cases[] = {
        {"length 1", 1.0f, GPoint3d(3, 0.5, 0), GPoint3d(3, -0.5, 0)},
        {"longer than half the line", 3.0f, GPoint3d(2, 1, 0), GPoint3d(2, -1, 0)},
        {"length 0", 0.0f, GPoint3d(4, 0, 0), GPoint3d(4, 0, 0)},
    };
    for (const Case& c : cases) {
        ElmRDXLine line = MakeLine(GPoint3d(0, 0, 0), GPoint3d(4, 0, 0));
        line.VkvAttribute().arrowLength = c.length;
        // Without this flag the line would be sent alone and the count of two below would fail.
        line.SetFlagEx(0x1000);
        Paint paint;
        line.Draw(paint.draw);
        auto prims = paint.Prims();
        ASSERT_EQ(prims.size(), 2u) << c.name;
        EXPECT_TRUE(VertexIs(prims[0].vertices[0], GPoint3d(0, 0, 0))) << c.name;
        EXPECT_TRUE(VertexIs(prims[0].vertices[1], GPoint3d(4, 0, 0))) << c.name;
        const GPoint3d arrow[3] = {GPoint3d(4, 0, 0), c.left, c.right};
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(VertexIs(prims[1].vertices[i], arrow[i])) << c.name << " arrow point " << i;
        // The points handed out by GetArrowPoints must agree with the drawn ones in value and
        // order, so code that uses them sees the same arrow as the screen.
        GPoint3d got[3];
        line.GetArrowPoints(got);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(VertexIs(prims[1].vertices[i], got[i])) << c.name << " GetArrowPoints " << i;
    }
}

// No arrow flag is set, so the outline lines are prims[0] to prims[2] and the closing segment is
// prims[3].
TEST(PrimitiveDrawGeometry, AreaClosesFromLastEndToFirstStart)
{
    ElmRDXArea area;
    FillOutline(area, 3);
    Paint paint;
    area.Draw(paint.draw);
    auto prims = paint.Prims();
    ASSERT_EQ(prims.size(), 4u);
    EXPECT_TRUE(VertexIs(prims[3].vertices[0], area.Get(2)->FPID().GetNPoint()));
    EXPECT_TRUE(VertexIs(prims[3].vertices[1], area.Get(0)->BPID().GetNPoint()));
}

// Calls the ring methods directly, since Draw does not reach them. Two points is the smallest ring
// that draws: one segment 0-1, then the closing one over the same two points, and likewise two
// triangles.
TEST(PrimitiveDrawGeometry, VectorSupportAndRing)
{
    struct Case
    {
        const char* name;
        int ring;
        const char* circle;
        const char* fill;
    };
    const Case cases[] = {
        {"empty ring", 0, "", ""},
        {"one point", 1, "", ""},
        {"two points", 2, "2*L2@0,0,0,255", "2*T3f@0,0,0,255"},
        {"eight points", 8, "8*L2@0,0,0,255", "8*T3f@0,0,0,255"},
    };
    for (const Case& c : cases) {
        auto v = VectorWithRing(c.ring);
        // Circle and fill are recorded in separate paints, so each summary holds the calls of one
        // method and the polygon mode checked below comes from the fill alone.
        Paint circle;
        v->DrawSupportCircle(circle.draw);
        EXPECT_EQ(circle.Summary(), c.circle) << c.name;
        Paint fill;
        v->DrawFillCircle(fill.draw);
        EXPECT_EQ(fill.Summary(), c.fill) << c.name;
        // the fill mode is switched even when the ring is too small to fill
        EXPECT_EQ(fill.draw.GetFrontPolygonMode(), Brushwork::ModeFill) << c.name;
        EXPECT_EQ(fill.draw.GetBackPolygonMode(), Brushwork::ModeFill) << c.name;
    }
}

TEST(PrimitiveDrawGeometry, VectorFanAndClosingSegmentOrder)
{
    auto v = VectorWithRing(4);
    // The element's point is the apex of the fan, and the vector's far end gets a different
    // height, 6 against 5, so a mix-up of the two would be noticed.
    SetNPoint(v->PID(), GPoint3d(0, 0, 5));
    v->GetVectorDistPoint() = GPoint3d(0, 0, 6);
    const auto& ring = v->GetPoint3dCircle().Points();

    Paint paint;
    v->DrawSupportVector(paint.draw);
    v->DrawSupportCircle(paint.draw);
    v->DrawFillCircle(paint.draw);
    auto prims = paint.Prims();
    // The three calls above fix the layout: prims[0] is the vector, prims[1] to prims[4] are the
    // ring and prims[5] to prims[8] the fan.
    ASSERT_EQ(prims.size(), 1u + 4u + 4u);
    EXPECT_TRUE(VertexIs(prims[0].vertices[1], GPoint3d(0, 0, 6)));
    // ring: 0-1, 1-2, 2-3, then 0-3
    EXPECT_TRUE(VertexIs(prims[4].vertices[0], ring[0]));
    // The closing segment runs from the first point to the last, not back from the last to the
    // first.
    EXPECT_TRUE(VertexIs(prims[4].vertices[1], ring[3]));
    // fan: (point, 0, 3), then (point, 0, 1) ...
    EXPECT_TRUE(VertexIs(prims[5].vertices[0], GPoint3d(0, 0, 5)));
    // The closing triangle comes first in the fan, although the closing segment comes last in the
    // ring. The others follow in ring order and end with (point, 2, 3).
    EXPECT_TRUE(VertexIs(prims[5].vertices[1], ring[0]));
    EXPECT_TRUE(VertexIs(prims[5].vertices[2], ring[3]));
    EXPECT_TRUE(VertexIs(prims[6].vertices[1], ring[0]));
    EXPECT_TRUE(VertexIs(prims[6].vertices[2], ring[1]));
    EXPECT_TRUE(VertexIs(prims[8].vertices[1], ring[2]));
    EXPECT_TRUE(VertexIs(prims[8].vertices[2], ring[3]));
}

// With n usable points the wire form has 3n lines and the side 2(n + 1) strip vertices: n = 20
// gives 60 and 42, and n = 4 gives 12 and 10. Without usable points neither method sends anything.
TEST(PrimitiveDrawGeometry, PoleWireCylinderAndSide)
{
    struct Case
    {
        const char* name;
        int bottom, top;
        const char* wire;
        const char* side;
    };
    // Both rings are read by the same index, so the shorter one sets the limit. Going on to the
    // longer one's count would read past the end of the other.
    const Case cases[] = {
        {"empty rings", 0, 0, "", ""},
        {"twenty points", 20, 20, "60*L2@0,0,0,255", "S42f@0,0,0,255"},
        // unequal rings are walked up to the shorter one
        {"top ring missing", 20, 0, "", ""},
        {"top ring shorter", 20, 4, "12*L2@0,0,0,255", "S10f@0,0,0,255"},
    };
    for (const Case& c : cases) {
        ElmRDXPole pole;
        FillRing(pole.GetPoint3dCircleStart(), GPoint3d(0, 0, 0), 0.1, c.bottom);
        FillRing(pole.GetPoint3dCircleEnd(), GPoint3d(0, 0, 2), 0.1, c.top);
        Paint wire;
        pole.DrawSupport(wire.draw);
        EXPECT_EQ(wire.Summary(), c.wire) << c.name;
        Paint side;
        pole.DrawFill(side.draw);
        EXPECT_EQ(side.Summary(), c.side) << c.name;
    }
}

// Four points keep the strip short enough to follow: ten vertices, the last two repeating the
// first pair to close the side.
TEST(PrimitiveDrawGeometry, PoleSideAlternatesRingsWithOutwardNormals)
{
    ElmRDXPole pole;
    FillPole(pole, 4);
    const auto& s = pole.GetPoint3dCircleStart().Points();
    const auto& e = pole.GetPoint3dCircleEnd().Points();
    Paint paint;
    pole.DrawFill(paint.draw);
    auto prims = paint.Prims();
    ASSERT_EQ(prims.size(), 1u);
    const auto& v = prims[0].vertices;
    ASSERT_EQ(v.size(), 10u);
    // One normal per vertex. Normals sent once per face would leave the vertex positions right but
    // fail here.
    EXPECT_EQ(prims[0].normalCalls, 10);
    for (size_t i = 0; i < v.size(); ++i) {
        // Vertices come in pairs from the same place on both rings, bottom before top. i = 2 and 3
        // give k = 1, and i = 8 and 9 give 4 % 4 = 0, the closing pair.
        const size_t k = (i / 2) % 4;
        const GPoint3d& p = (i % 2 == 0) ? s[k] : e[k];
        EXPECT_TRUE(VertexIs(v[i], p)) << "vertex " << i;
        // rings lie in horizontal planes about the axis: the normal is the radial direction
        const double a = 2.0 * M_PI * static_cast<double>(k) / 4.0;
        // For k = 1 the angle is a quarter turn and the normal is (0, 1, 0). The comparison needs
        // a tolerance because the cosine of a rounded quarter turn is not exactly zero.
        EXPECT_NEAR(v[i].normal[0], std::cos(a), 1e-12) << "vertex " << i;
        EXPECT_NEAR(v[i].normal[1], std::sin(a), 1e-12) << "vertex " << i;
        EXPECT_NEAR(v[i].normal[2], 0.0, 1e-12) << "vertex " << i;
    }
}

TEST(PrimitiveDrawGeometry, DtlaneDrawsAtPointSizeFiveAndNotItsSides)
{
    auto d = Dtlane(50, 0);
    SetNPoint(d->PID(), GPoint3d(1, 2, 3));
    // The side points are moved away from the station's own point, so drawing one of them by
    // mistake would fail either the count or the position check.
    d->PointL() = GPoint3d(7, 7, 7);
    d->PointR() = GPoint3d(8, 8, 8);
    Paint paint;
    d->Draw(paint.draw);
    auto prims = paint.Prims();
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_EQ(prims[0].pointSize, 5.0);
    EXPECT_TRUE(VertexIs(prims[0].vertices[0], GPoint3d(1, 2, 3)));
}

TEST(PrimitiveDrawGeometry, DtlaneArrayJoinsStationsThenDrawsThem)
{
    // The stations live on the stack and are declared before the arrays, so they outlive them. The
    // arrays hold pointers to them and must not delete them.
    ElmRDXDtlane a, b, c;
    SetNPoint(a.PID(), GPoint3d(0, 0, 0));
    SetNPoint(b.PID(), GPoint3d(1, 0, 0));
    SetNPoint(c.PID(), GPoint3d(2, 1, 0));
    a.R() = 90000000000.0;
    b.R() = 50;
    c.R() = 50;
    c.Apara() = 3;
    for (ElmRDXDtlane* s : {&a, &b, &c})
        s->SetFlagEx(0x100000);

    // A single station draws nothing, not even its own point, although its flag is set.
    ElmRDXDtlaneArray one;
    one.VkvAttribute().color = kAttr;
    one.Add(&a);
    Paint alone;
    one.Draw(alone.draw);
    EXPECT_EQ(alone.Summary(), "") << "one station";

    ElmRDXDtlaneArray three;
    // Segments take colour and line width from the array, while the stations keep their own
    // colours: white, green and blue for the values of a, b and c.
    three.VkvAttribute().color = kAttr;
    three.VkvAttribute().lineWidth = 2.5f;
    three.Add(&a);
    three.Add(&b);
    three.Add(&c);
    Paint paint;
    three.Draw(paint.draw);
    // Three stations give two segments, and those come before the points. This puts the segment
    // from b to c at prims[1].
    EXPECT_EQ(paint.Summary(), "2*L2@10,20,30,255 P1@255,255,255,255 P1@0,255,0,255 P1@0,0,255,255");
    auto prims = paint.Prims();
    ASSERT_EQ(prims.size(), 5u);
    EXPECT_EQ(prims[0].lineWidth, 2.5);
    EXPECT_TRUE(VertexIs(prims[1].vertices[0], GPoint3d(1, 0, 0)));
    EXPECT_TRUE(VertexIs(prims[1].vertices[1], GPoint3d(2, 1, 0)));

    three.Clear();
    EXPECT_EQ(three.GetCount(), 0);
    // Clear empties the list without touching the stations, so b can still be read.
    EXPECT_EQ(b.R(), 50) << "stations survive Clear";
}

// Two nodes, a plain point and a lane, all numbered in one table.
struct LaneNet
{
    // A lane stores just the numbers of its nodes and finds the nodes through the table, so nodes
    // and lane have to be in the same one.
    GLShapeDrawing table;
    ElmRDXNode* back = new ElmRDXNode;
    ElmRDXNode* fwd = new ElmRDXNode;
    ElmRDXPoint* notNode = new ElmRDXPoint;
    ElmRDXLane* lane = new ElmRDXLane;

    // Adding a shape gives it the number that GetNo returns, which the test reads later. EXPECT is
    // used because the fatal ASSERT forms contain a return and do not compile in a constructor.
    LaneNet()
    {
        SetNPoint(back->PID(), GPoint3d(0, 0, 0));
        SetNPoint(fwd->PID(), GPoint3d(3, 4, 0));
        lane->VkvAttribute().color = kAttr;
        lane->VkvAttribute().lineWidth = 3.0f;
        // The list type is written out because the four pointers have different types and a common
        // one cannot be deduced.
        for (GLShape* s : std::initializer_list<GLShape*>{back, fwd, notNode, lane})
            EXPECT_TRUE(table.AddShape(s));
    }
};

// A segment needs both numbers to lead to a node; a zero, an unknown number or a plain point
// leaves it out. The arrow depends on the flag alone, so it can appear without a segment.
TEST(LaneDraw, SegmentOnlyBetweenTwoNodesArrowRegardless)
{
    struct Case
    {
        const char* name;
        // Indexes into the shapes array below: 0 and 1 are the nodes, 2 is the plain point. The
        // negative values are turned into numbers by the lambda, with -2 giving 0.
        int back, fwd;
        bool arrow;
        const char* expected;
    };
    // -1 stands for a number that names no shape
    const Case cases[] = {
        {"two nodes", 0, 1, false, "L2@10,20,30,255"},
        {"two nodes, arrow", 0, 1, true, "L2@10,20,30,255 T3l@10,20,30,255"},
        {"back number zero", -2, 1, true, "T3l@10,20,30,255"},
        {"back names nothing", -1, 1, true, "T3l@10,20,30,255"},
        {"forward names nothing", 0, -1, false, ""},
        {"back is not a node", 2, 1, true, "T3l@10,20,30,255"},
        {"forward is not a node", 0, 2, false, ""},
    };
    for (const Case& c : cases) {
        // A new net per case, so neither the arrow flag nor the node numbers carry over from the
        // previous one.
        LaneNet net;
        GLShape* shapes[] = {net.back, net.fwd, net.notNode};
        auto number = [&](int k) { return k == -2 ? 0u : k == -1 ? 9999u : shapes[k]->GetNo(); };
        net.lane->NoBNID() = number(c.back);
        net.lane->NoFNID() = number(c.fwd);
        if (c.arrow)
            net.lane->SetFlagEx(0x1000);
        Paint paint;
        net.lane->Draw(paint.draw);
        EXPECT_EQ(paint.Summary(), c.expected) << c.name;
        // Of the rows, the two that name both nodes in this order expect a segment, so its width
        // and ends are checked for those alone.
        if (c.back == 0 && c.fwd == 1) {
            auto prims = paint.Prims();
            // Stops before prims[0] is read, as the summary check above lets the test go on after
            // a mismatch.
            ASSERT_FALSE(prims.empty()) << c.name;
            EXPECT_EQ(prims[0].lineWidth, 3.0) << c.name;
            EXPECT_TRUE(VertexIs(prims[0].vertices[0], GPoint3d(0, 0, 0))) << c.name;
            EXPECT_TRUE(VertexIs(prims[0].vertices[1], GPoint3d(3, 4, 0))) << c.name;
        }
    }
}

} // namespace

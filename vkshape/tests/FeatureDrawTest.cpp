// Drawing of the feature elements, checked on the recorded GL calls.

#include <functional>
#include <memory>

#include "TestDraw.h"

namespace {

// Elements built here carry this colour, and the expected texts spell it out again through the
// macro C, so the two must change together. The channels differ from one another, so a swapped
// channel shows up in the comparison.
const BrushworkColorData kAttr = Rgba(10, 20, 30, 255);
// Flag bit for SetFlagEx. It adds a triangle right after a drawn line, but the filled white line
// band and the stripe polygon are expected without one.
constexpr unsigned kArrow = 0x1000;
// Flag bit for the filled or recoloured form of an element. Some elements have no such form: the
// road edge expects the same single line with it as without.
constexpr unsigned kPeculiar = 0x100000;

// Sets the colour on the feature itself, not on the line, area or pole it holds, yet the expected
// texts show the held parts drawn in it. The caller owns the result.
template <class T>
std::unique_ptr<T> Coloured()
{
    auto e = std::make_unique<T>();
    e->VkvAttribute().color = kAttr;
    return e;
}

// The line runs along x with length 1, so expected corners in the geometry tests can be read off
// directly: x is 0 at the start and 1 at the end.
template <class T>
std::unique_ptr<T> LineFeature()
{
    auto e = Coloured<T>();
    SetLine(e->LID(), GPoint3d(0, 0, 0), GPoint3d(1, 0, 0));
    return e;
}

// An outline of four lines is drawn as five segments, the fifth one closing it. With two lines the
// gutter row expects no drawing at all, arrow flag or not.
template <class T>
std::unique_ptr<T> AreaFeatureOf(int lines)
{
    auto e = Coloured<T>();
    FillOutline(e->AID(), lines);
    return e;
}

template <class T>
std::unique_ptr<T> AreaFeature()
{
    return AreaFeatureOf<T>(4);
}

// The 360 ring points fix the counts in the table: one line to the vector's tip plus 360 ring
// segments make "361*L2", and the filled form adds 360 triangles.
template <class T>
std::unique_ptr<T> VectorFeature()
{
    auto e = Coloured<T>();
    FillRing(e->VID().GetPoint3dCircle(), GPoint3d(0, 0, 1), 0.2, 360);
    return e;
}

// With 20 points in a ring the wire form has three lines per point, 60 in total. The filled side
// is one strip of 2 * (20 + 1) = 42 vertices, since the first pair is repeated to close it.
template <class T>
std::unique_ptr<T> PoleFeature()
{
    auto e = Coloured<T>();
    FillPole(e->PLID(), 20);
    return e;
}

// Curb stone over the line S(0,0,0)-E(1,0,0), 0.2 high and 0.3 wide:
//
//   Ws(0,0.3,0.2) ---- We(1,0.3,0.2)
//   Hs(0,0,0.2)   ---- He(1,0,0.2)
//   S(0,0,0)      ---- E(1,0,0)
std::unique_ptr<ElmRDXInstCurbStone> Curb()
{
    auto c = LineFeature<ElmRDXInstCurbStone>();
    c->Heigth() = 0.2;
    c->Width() = 0.3;
    // The first vector lifts S and E to Hs and He, and the second moves those across to Ws and We:
    // E(1,0,0) becomes (1,0,0.2) and then (1,0.3,0.2). The vectors repeat the two sizes set above,
    // so keep them in step.
    c->SetRise(GVector3d(0, 0, 0.2), GVector3d(0, 0.3, 0));
    return c;
}

// With the peculiar flag, types 0 and 1 give a filled band and type 2 draws nothing. The colour
// letter counts only in that form: 'Y' gives the yellow, while 'W' and a lower-case 'y' both give
// white.
std::unique_ptr<ElmRDXInstWhiteLine> WhiteLine(int type, char color)
{
    auto w = LineFeature<ElmRDXInstWhiteLine>();
    w->Type() = type;
    w->Color() = color;
    w->SetBand(GVector3d(0, -0.1, 0)); // right side at y -0.1, left at 0.1
    return w;
}

// Width 0: both side lines lie on the centre line.
std::unique_ptr<ElmRDXInstWhiteLine> ZeroWidthWhiteLine(char color)
{
    auto w = WhiteLine(0, color);
    // Replaces the band that WhiteLine has just set. With no width there is nothing to fill, so
    // the peculiar form becomes a single line in the band's colour instead of two triangles.
    w->SetBand(GVector3d(0, 0, 0));
    return w;
}

// Under the peculiar flag type 1 is one filled polygon and type 0 is the outline in white. Zero
// lines leave the polygon without vertices, and then nothing is sent.
std::unique_ptr<ElmRDXInstPedestrianCrossing> Crossing(int type, int lines)
{
    auto p = AreaFeatureOf<ElmRDXInstPedestrianCrossing>(lines);
    p->Type() = type;
    return p;
}

std::unique_ptr<ElmRDXInstTelegraphPole> GreyTelegraphPole()
{
    auto p = PoleFeature<ElmRDXInstTelegraphPole>();
    // Overwrites the colour given by PoleFeature, so the row shows that the translucent side takes
    // its red, green and blue from the element and changes just the alpha, from 255 to 200.
    p->VkvAttribute().color = Rgba(192, 192, 192, 255);
    return p;
}

// These are string literals, so the compiler joins them with their neighbours into one expected
// text. They are undefined again after the table.
#define C "10,20,30,255"
// The element's colour with alpha 200, expected on the filled faces of curb stones, signs, signal
// lamps and poles; their lines keep alpha 255.
#define C200 "10,20,30,200"
#define WHITE "255,255,255,255"
// an outline of four lines with an arrow on each
#define OUTLINE_ARROWS "L2@" C " T3l@" C " L2@" C " T3l@" C " L2@" C " T3l@" C " L2@" C " T3l@" C " L2@" C

// A row holds a name, a maker, the flags and the expected calls in drawing order. In the text,
// "4*T3f@colour" means four equal neighbours, each a triangle of 3 vertices in fill mode; the
// ending l stands for line mode. Equal neighbours are merged whichever part of the element sent
// them, so moving a call can change the counts as well as the order.
const DrawCase kCases[] = {
    // line features drawing their line
    {"road edge", LineFeature<ElmRDXInstRoadEdge>, 0, "L2@" C},
    {"road edge, arrow", LineFeature<ElmRDXInstRoadEdge>, kArrow, "L2@" C " T3l@" C},
    {"road edge, peculiar", LineFeature<ElmRDXInstRoadEdge>, kPeculiar, "L2@" C},
    {"shoulder concrete, arrow", LineFeature<ElmRDXInstShoulderConcrete>, kArrow, "L2@" C " T3l@" C},
    {"stop line, peculiar", LineFeature<ElmRDXInstStopLine>, kPeculiar | kArrow, "L2@" C " T3l@" C},
    {"street lamp",
     [] {
         // This feature has a line and a pole. The pole gets its rings here, yet one line is
         // expected even with the peculiar flag, so a pole that began to draw would fail the row.
         auto s = LineFeature<ElmRDXInstStreetLamp>();
         FillPole(s->PLID(), 20);
         return s;
     },
     kPeculiar, "L2@" C},

    // curb stone
    {"curb stone", Curb, 0, "7*L2@" C},
    {"curb stone, arrow", Curb, kArrow, "L2@" C " T3l@" C " 6*L2@" C},
    {"curb stone, peculiar", Curb, kPeculiar, "4*T3f@" C200 " 7*L2@" C},
    {"curb stone, peculiar and arrow", Curb, kPeculiar | kArrow, "4*T3f@" C200 " L2@" C " T3f@" C " 6*L2@" C},

    // white line
    {"white line", [] { return WhiteLine(0, 'W'); }, 0, "L2@" C},
    {"white line, arrow", [] { return WhiteLine(0, 'W'); }, kArrow, "L2@" C " T3l@" C},
    {"white line type 2", [] { return WhiteLine(2, 'W'); }, 0, "L2@" C},
    {"white line type 2, peculiar", [] { return WhiteLine(2, 'W'); }, kPeculiar | kArrow, ""},
    {"white line, peculiar", [] { return WhiteLine(0, 'W'); }, kPeculiar, "2*T3f@" WHITE},
    {"white line, peculiar and arrow", [] { return WhiteLine(1, 'W'); }, kPeculiar | kArrow, "2*T3f@" WHITE},
    {"yellow white line, peculiar", [] { return WhiteLine(0, 'Y'); }, kPeculiar, "2*T3f@255,192,32,255"},
    {"white line of width 0, peculiar", [] { return ZeroWidthWhiteLine('W'); }, kPeculiar, "L2@" WHITE},
    {"yellow white line of width 0, peculiar", [] { return ZeroWidthWhiteLine('Y'); }, kPeculiar | kArrow,
     "L2@255,192,32,255"},
    {"lower-case y white line, peculiar", [] { return WhiteLine(0, 'y'); }, kPeculiar, "2*T3f@" WHITE},

    // area features drawing their outline
    {"gutter", AreaFeature<ElmRDXInstGutter>, 0, "5*L2@" C},
    {"gutter, arrow", AreaFeature<ElmRDXInstGutter>, kArrow, OUTLINE_ARROWS},
    {"gutter of two lines, arrow", [] { return AreaFeatureOf<ElmRDXInstGutter>(2); }, kArrow, ""},
    {"zebra zone, peculiar", AreaFeature<ElmRDXInstZebraZone>, kPeculiar, "5*L2@" C},
    {"road mark", AreaFeature<ElmRDXInstRoadMark>, 0, "5*L2@" C},
    {"walker area", AreaFeature<ElmRDXInstWalkerArea>, 0, "5*L2@" C},
    {"guardrail, arrow", AreaFeature<ElmRDXInstGuardrail>, kArrow, OUTLINE_ARROWS},
    {"crossing area", AreaFeature<ElmRDXInstCrossingArea>, 0, "5*L2@" C},
    {"vehicle entry", AreaFeature<ElmRDXInstVehicleEntry>, kPeculiar, "5*L2@" C},
    {"wall surface", AreaFeature<ElmRDXInstWallSurface>, 0, "5*L2@" C},
    {"fence, arrow", AreaFeature<ElmRDXInstFence>, kArrow, OUTLINE_ARROWS},
    {"railroad crossing zone", AreaFeature<ElmRDXInstRailroadCrossingZone>, 0, "5*L2@" C},

    // pedestrian crossing
    {"crossing stripes", [] { return Crossing(1, 4); }, 0, "5*L2@" C},
    {"crossing stripes, arrow", [] { return Crossing(1, 4); }, kArrow, OUTLINE_ARROWS},
    {"crossing stripes, peculiar", [] { return Crossing(1, 4); }, kPeculiar, "G5f@" WHITE},
    {"crossing stripes, peculiar and arrow", [] { return Crossing(1, 4); }, kPeculiar | kArrow, "G5f@" WHITE},
    {"crossing stripes without outline, peculiar", [] { return Crossing(1, 0); }, kPeculiar, ""},
    {"crossing frame, peculiar", [] { return Crossing(0, 4); }, kPeculiar, "5*L2@" WHITE},

    // vector features
    {"sign", VectorFeature<ElmRDXInstSign>, 0, "P1@" C " 361*L2@" C},
    {"sign, arrow", VectorFeature<ElmRDXInstSign>, kArrow, "P1@" C " 361*L2@" C},
    {"sign, peculiar", VectorFeature<ElmRDXInstSign>, kPeculiar, "P1@" C " 361*L2@" C " 360*T3f@" C200},
    {"signal lamp", VectorFeature<ElmRDXInstSignalLamp>, 0, "P1@" C " 361*L2@" C},
    {"signal lamp, peculiar", VectorFeature<ElmRDXInstSignalLamp>, kPeculiar | kArrow,
     "P1@" C " 361*L2@" C " 360*T3f@" C200},
    {"road mirror, peculiar", VectorFeature<ElmRDXInstRoadMirror>, kPeculiar | kArrow, "P1@" C " 361*L2@" C},

    // pole features
    {"pole", PoleFeature<ElmRDXInstPole>, kArrow, "60*L2@" C},
    {"pole, peculiar", PoleFeature<ElmRDXInstPole>, kPeculiar, "60*L2@" C " S42f@" C200},
    {"telegraph pole, peculiar", GreyTelegraphPole, kPeculiar, "60*L2@192,192,192,255 S42f@192,192,192,200"},
};

#undef C
#undef C200
#undef WHITE
#undef OUTLINE_ARROWS

// Carries no state of its own; it exists so that GetParam can hand a table row to the test body.
class FeatureDraw : public ::testing::TestWithParam<DrawCase>
{};

TEST_P(FeatureDraw, SendsExpectedPrimitives) { ExpectDrawCase(GetParam()); }

// Makes one test per row of the table. gtest does not accept two tests of the same name in a
// suite, so row names must stay distinct.
INSTANTIATE_TEST_SUITE_P(Features, FeatureDraw, ::testing::ValuesIn(kCases), DrawCaseName);

// Both flags are set so that the faces, the held line, its arrow and the remaining edges appear in
// a single paint, and their positions in the list can be checked against each other.
TEST(FeatureDrawGeometry, CurbStoneFacesAndEdgesInOrder)
{
    auto curb = Curb();
    // The length is set on the held line, not on the curb stone, because the arrow belongs to that
    // line. 0.25 is exact in a float, so the base of the arrow lies at x = 1 - 0.25 = 0.75.
    curb->LID().VkvAttribute().arrowLength = 0.25f;
    curb->SetFlagEx(kPeculiar | kArrow);
    Paint paint;
    curb->Draw(paint.draw);
    auto prims = paint.Prims();
    // Four face triangles, the held line, its arrow and six edges. The count must be fatal when
    // wrong, since the checks below index up to prims[11].
    ASSERT_EQ(prims.size(), 4u + 1u + 1u + 6u);

    const GPoint3d S(0, 0, 0), E(1, 0, 0), Hs(0, 0, 0.2), He(1, 0, 0.2), Ws(0, 0.3, 0.2), We(1, 0.3, 0.2);
    // Two triangles share a diagonal on each face: S-He on the vertical one and Hs-We on the top
    // one. The two halves wind in opposite directions, so vertex order matters here and not just
    // the set of corners.
    const GPoint3d expected[][3] = {
        {S, E, He},
        {Hs, He, S}, // vertical face
        {Hs, He, We},
        {Ws, We, Hs}, // top face
    };
    for (int t = 0; t < 4; ++t)
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(VertexIs(prims[t].vertices[k], expected[t][k]))
                << "triangle " << t << " vertex " << k;
    EXPECT_TRUE(VertexIs(prims[4].vertices[0], S));
    EXPECT_TRUE(VertexIs(prims[4].vertices[1], E));
    // Tip first, then left and right of the base. The half width is half the arrow length: 0.25 /
    // 2 = 0.125.
    const GPoint3d arrow[3] = {E, GPoint3d(0.75, 0.125, 0), GPoint3d(0.75, -0.125, 0)};
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(VertexIs(prims[5].vertices[k], arrow[k])) << "the held line's arrow, point " << k;
    // Long edges first, then the two across the top, then the two uprights. S-E is absent because
    // the held line, checked above as prims[4], already draws it.
    const GPoint3d edges[][2] = {{Hs, He}, {Ws, We}, {Hs, Ws}, {He, We}, {S, Hs}, {E, He}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(VertexIs(prims[6 + i].vertices[0], edges[i][0])) << "edge " << i;
        EXPECT_TRUE(VertexIs(prims[6 + i].vertices[1], edges[i][1])) << "edge " << i;
        // The test sets no line width, so the edges have to come out at 4 by themselves.
        EXPECT_EQ(prims[6 + i].lineWidth, 4.0) << "edge " << i;
    }
}

// Checks the stored side lines as well as the drawn triangles, so a wrong band can be told apart
// from wrong drawing of a right band.
TEST(FeatureDrawGeometry, WhiteLineBandBetweenSideLines)
{
    auto w = WhiteLine(0, 'W');
    w->SetFlagEx(kPeculiar);
    Paint paint;
    w->Draw(paint.draw);
    auto prims = paint.Prims();
    ASSERT_EQ(prims.size(), 2u);
    // LineR from (0,-0.1,0) to (1,-0.1,0), LineL from (0,0.1,0) to (1,0.1,0)
    const GPoint3d r0(0, -0.1, 0), r1(1, -0.1, 0), l0(0, 0.1, 0), l1(1, 0.1, 0);
    EXPECT_EQ(w->LineR().P0(), r0);
    EXPECT_EQ(w->LineL().P1(), l1);
    // Both triangles share the diagonal r1-l0. The second starts on the left side line and ends on
    // the right one, so the two wind in opposite directions.
    const GPoint3d expected[2][3] = {{r0, r1, l0}, {l0, l1, r1}};
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(VertexIs(prims[t].vertices[k], expected[t][k]))
                << "triangle " << t << " vertex " << k;
}

TEST(FeatureDrawGeometry, CrossingStripePolygonThroughOutlineStartsAndLastEnd)
{
    auto p = Crossing(1, 4);
    p->SetFlagEx(kPeculiar);
    Paint paint;
    p->Draw(paint.draw);
    auto prims = paint.Prims();
    ASSERT_EQ(prims.size(), 1u);
    ASSERT_EQ(prims[0].vertices.size(), 5u);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(VertexIs(prims[0].vertices[i], p->AID().Get(i)->BPID().GetNPoint())) << "vertex " << i;
    EXPECT_TRUE(VertexIs(prims[0].vertices[4], p->AID().Get(3)->FPID().GetNPoint()));
    EXPECT_EQ(paint.draw.GetFrontPolygonMode(), Brushwork::ModeFill);
}

// Faces switched to fill stay so for the rest of the paint: an arrow drawn after
// a filled face is filled, one drawn before is an outline.
TEST(FeatureDrawGeometry, FillModeCarriesToLaterElementsOfThePaint)
{
    struct Case
    {
        const char* name;
        bool curbFirst;
        const char* expected;
    };
    // Seven curb lines and the road edge's own line are equal neighbours in the first case, so
    // they merge into "8*L2". In the second the edge comes first, its arrow is still an outline,
    // and the curb keeps its "7*L2".
    const Case cases[] = {
        {"arrow after curb faces", true, "4*T3f@10,20,30,200 8*L2@10,20,30,255 T3f@10,20,30,255"},
        {"arrow before curb faces", false,
         "L2@10,20,30,255 T3l@10,20,30,255 4*T3f@10,20,30,200 7*L2@10,20,30,255"},
    };
    for (const Case& c : cases) {
        ElementRDXDataBlock block(L"mixed", 1121, true, false, 0);
        auto curb = Curb();
        curb->SetFlagEx(kPeculiar);
        auto edge = LineFeature<ElmRDXInstRoadEdge>();
        edge->SetFlagEx(kArrow);
        if (c.curbFirst) {
            // The order of the two AddShape calls is the drawing order, which is what the cases
            // vary. release() ends the test's ownership, so the pointers must not be used through
            // curb or edge afterwards.
            ASSERT_TRUE(block.AddShape(curb.release(), true));
            ASSERT_TRUE(block.AddShape(edge.release(), true));
        } else {
            ASSERT_TRUE(block.AddShape(edge.release(), true));
            ASSERT_TRUE(block.AddShape(curb.release(), true));
        }
        // The polygon mode lives in the paint, so a new one per case keeps the fill of the first
        // case out of the second.
        Paint paint;
        block.Draw(paint.draw);
        EXPECT_EQ(paint.Summary(), c.expected) << c.name;
    }
}

TEST(FeatureDrawGeometry, BlockColourGivesTranslucentPoleSide)
{
    ElementRDXDataBlock block(L"電柱", 1134, true, false, 0);
    ASSERT_TRUE(block.AddShape(PoleFeature<ElmRDXInstTelegraphPole>().release(), true));
    // Set after the pole has joined the block, and it replaces the pole's own 10,20,30: both the
    // wires and the side are expected in the block's colour, the side with alpha 200.
    block.SetDataColor(Rgba(192, 192, 192, 255));
    // The pole's pointer was given away above, so the flag is set by walking the block's shapes up
    // to the null at the end. The cast to a reference throws if a shape is not a VKVFigura, which
    // fails the test instead of skipping the shape.
    for (GLShape* s = block.TopShape(); s; s = s->GetNextShape())
        dynamic_cast<VKVFigura&>(*s).SetFlagEx(kPeculiar);
    Paint paint;
    block.Draw(paint.draw);
    EXPECT_EQ(paint.Summary(), "60*L2@192,192,192,255 S42f@192,192,192,200");
    // the side is a filled face: the context is left filling
    EXPECT_EQ(paint.draw.GetFrontPolygonMode(), Brushwork::ModeFill);
    EXPECT_EQ(paint.draw.GetBackPolygonMode(), Brushwork::ModeFill);
}

} // namespace

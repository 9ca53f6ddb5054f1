/*
 * Implements the feature elements in three layers: a common base, one base for each kind of
 * geometry, and the concrete features. A geometry base holds the primitive and offers a helper
 * that sets colour and width from the feature's attribute before drawing it; most features just
 * call that helper from Draw. Curb stones, white lines and pedestrian crossings draw themselves
 * instead, and the peculiar flag switches them, like signs, signal lamps and poles, to a filled or
 * otherwise special look. Copying runs down the same layers, each CopyTo calling its base first
 * and then adding its own fields. Two functions at the end turn a plain shape into a line or area
 * feature by its class id.
 */
#include "ElmRDXInst.h"

#include "VKVColor.h"

// The copy constructor is defaulted, so Clone takes over a newly added field by itself. CopyTo
// does not: a new field has to be added there by hand, or the two ways of copying will differ.
#define VKV_SHAPE_COMMON(Cls, Id)                                                                            \
    Cls::Cls() = default;                                                                                    \
    Cls::Cls(const Cls& src) = default;                                                                      \
    Cls::~Cls() = default;                                                                                   \
    GLShape* Cls::Clone() const { return new Cls(*this); }                                                   \
    unsigned short Cls::GetID() const { return Id; }

// Expands inside a CopyTo body: it needs the parameter to be called target, leaves the cast
// pointer t in scope for the field copies that follow, and returns false from the enclosing
// function on a mismatch. The id test demands the same class on both sides, not merely a derived
// one. As GetID is virtual, the test gives the same answer at each level of the base chain. The
// base is copied before any field of Cls, so a refusal there leaves those fields of the target
// untouched.
#define VKV_COPY_BEGIN(Cls, Base)                                                                            \
    auto* t = dynamic_cast<Cls*>(&target);                                                                   \
    if (!t || target.GetID() != GetID() || !Base::CopyTo(target))                                            \
        return false;

// A class that adds no field: CopyTo is its base's behind the class check.
#define VKV_COPY_PLAIN(Cls, Base)                                                                            \
    bool Cls::CopyTo(GLShape& target) const                                                                  \
    {                                                                                                        \
        VKV_COPY_BEGIN(Cls, Base)                                                                            \
        (void)t;                                                                                             \
        return true;                                                                                         \
    }

namespace {

const BrushworkColorData kWhite = vkvColor(255, 255, 255, 255);
const BrushworkColorData kYellowLine = vkvColor(255, 255, 192, 32);

// Colour and width stay set on the brush until something changes them, so this has to come before
// the draw calls it is meant for, and again after a fill has switched to the translucent colour.
void applyAttribute(Brushwork& draw, const VKVGLShapeAttr& attr)
{
    draw.SetColor(attr.color);
    draw.SetLineWidth(attr.lineWidth);
}

} // namespace

// ----------------------------------------------------------- ElmRDXInstBase

VKV_SHAPE_COMMON(ElmRDXInstBase, VKV_ID_INSTBASE)

bool ElmRDXInstBase::CopyTo(GLShape& target) const
{
    VKV_COPY_BEGIN(ElmRDXInstBase, ElmRDXBase)
    t->m_noLinkId = m_noLinkId;
    return true;
}

// The geometry bases override this with 1 to 6 and the concrete features inherit the number, so a
// road edge and a white line both give 2.
int ElmRDXInstBase::GetInstanceBaseType() const { return 0; }

// ------------------------------------------------------------ geometry bases

VKV_SHAPE_COMMON(ElmRDXInstBasePoint, VKV_ID_INSTBASEPOINT)

bool ElmRDXInstBasePoint::CopyTo(GLShape& target) const
{
    VKV_COPY_BEGIN(ElmRDXInstBasePoint, ElmRDXInstBase)
    t->m_pid = m_pid;
    return true;
}

void ElmRDXInstBasePoint::Draw(Brushwork& draw) { m_pid.Draw(draw); }
int ElmRDXInstBasePoint::GetInstanceBaseType() const { return 1; }

VKV_SHAPE_COMMON(ElmRDXInstBaseLine, VKV_ID_INSTBASELINE)

bool ElmRDXInstBaseLine::CopyTo(GLShape& target) const
{
    VKV_COPY_BEGIN(ElmRDXInstBaseLine, ElmRDXInstBase)
    m_lid.CopyTo(t->m_lid);
    return true;
}

void ElmRDXInstBaseLine::Draw(Brushwork& draw) { m_lid.Draw(draw); }
int ElmRDXInstBaseLine::GetInstanceBaseType() const { return 2; }

void ElmRDXInstBaseLine::SetFlagEx(unsigned flag)
{
    // The held line is an element with flags of its own, so the flag goes to both. Set and clear
    // must stay a matching pair, or the line would keep a flag that its feature has lost.
    m_lid.SetFlagEx(flag);
    ElmRDXInstBase::SetFlagEx(flag);
}

void ElmRDXInstBaseLine::ClearFlagEx(unsigned flag)
{
    m_lid.ClearFlagEx(flag);
    ElmRDXInstBase::ClearFlagEx(flag);
}

void ElmRDXInstBaseLine::drawGeneric(Brushwork& draw)
{
    // The colour and width are those of the feature, not of the held line's own attribute.
    applyAttribute(draw, VkvAttribute());
    m_lid.Draw(draw);
}

VKV_SHAPE_COMMON(ElmRDXInstBaseArea, VKV_ID_INSTBASEAREA)

bool ElmRDXInstBaseArea::CopyTo(GLShape& target) const
{
    VKV_COPY_BEGIN(ElmRDXInstBaseArea, ElmRDXInstBase)
    m_aid.CopyTo(t->m_aid);
    return true;
}

void ElmRDXInstBaseArea::Draw(Brushwork& draw) { m_aid.Draw(draw); }
int ElmRDXInstBaseArea::GetInstanceBaseType() const { return 3; }

void ElmRDXInstBaseArea::SetFlagEx(unsigned flag)
{
    // As with lines, the held area gets the same flag change as the feature that owns it.
    m_aid.SetFlagEx(flag);
    ElmRDXInstBase::SetFlagEx(flag);
}

void ElmRDXInstBaseArea::ClearFlagEx(unsigned flag)
{
    m_aid.ClearFlagEx(flag);
    ElmRDXInstBase::ClearFlagEx(flag);
}

void ElmRDXInstBaseArea::drawGeneric(Brushwork& draw)
{
    applyAttribute(draw, VkvAttribute());
    m_aid.Draw(draw);
}

VKV_SHAPE_COMMON(ElmRDXInstBaseVector, VKV_ID_INSTBASEVECTOR)

bool ElmRDXInstBaseVector::CopyTo(GLShape& target) const
{
    VKV_COPY_BEGIN(ElmRDXInstBaseVector, ElmRDXInstBase)
    m_vid.CopyTo(t->m_vid);
    return true;
}

void ElmRDXInstBaseVector::Draw(Brushwork& draw) { m_vid.Draw(draw); }
int ElmRDXInstBaseVector::GetInstanceBaseType() const { return 4; }

void ElmRDXInstBaseVector::drawVector(Brushwork& draw, bool fill)
{
    // The outline parts come first, in the plain attribute colour. The fill changes the brush
    // colour, so moving it up would make the point, segment and ring translucent too. After a fill
    // the brush is left on the translucent colour.
    applyAttribute(draw, VkvAttribute());
    m_vid.Draw(draw);
    m_vid.DrawSupportVector(draw);
    m_vid.DrawSupportCircle(draw);
    if (fill) {
        draw.SetColor(vkvTranslucent(VkvAttribute().color));
        m_vid.DrawFillCircle(draw);
    }
}

VKV_SHAPE_COMMON(ElmRDXInstBasePole, VKV_ID_INSTBASEPOLE)

bool ElmRDXInstBasePole::CopyTo(GLShape& target) const
{
    VKV_COPY_BEGIN(ElmRDXInstBasePole, ElmRDXInstBase)
    m_plid.CopyTo(t->m_plid);
    return true;
}

void ElmRDXInstBasePole::Draw(Brushwork& draw) { m_plid.Draw(draw); }
int ElmRDXInstBasePole::GetInstanceBaseType() const { return 5; }

void ElmRDXInstBasePole::drawPole(Brushwork& draw)
{
    applyAttribute(draw, VkvAttribute());
    m_plid.DrawSupport(draw);
    // The wire cylinder is drawn in either case; the peculiar flag only adds the filled side. The
    // polygon mode is set explicitly because the brush may still be in another mode from an
    // earlier shape.
    if (IsPeculiarFlag()) {
        draw.SetColor(vkvTranslucent(VkvAttribute().color));
        draw.SetPolygonMode(Brushwork::FaceBoth, Brushwork::ModeFill);
        m_plid.DrawFill(draw);
    }
}

VKV_SHAPE_COMMON(ElmRDXInstBaseBox, VKV_ID_INSTBASEBOX)

bool ElmRDXInstBaseBox::CopyTo(GLShape& target) const
{
    VKV_COPY_BEGIN(ElmRDXInstBaseBox, ElmRDXInstBase)
    m_bid.CopyTo(t->m_bid);
    return true;
}

void ElmRDXInstBaseBox::Draw(Brushwork& draw) { m_bid.Draw(draw); }
int ElmRDXInstBaseBox::GetInstanceBaseType() const { return 6; }

// ------------------------------------------------------------ line features

VKV_SHAPE_COMMON(ElmRDXInstRoadEdge, VKV_ID_ROADEDGE)
VKV_COPY_PLAIN(ElmRDXInstRoadEdge, ElmRDXInstBaseLine)
void ElmRDXInstRoadEdge::Draw(Brushwork& draw) { drawGeneric(draw); }

VKV_SHAPE_COMMON(ElmRDXInstCurbStone, VKV_ID_CURBSTONE)

bool ElmRDXInstCurbStone::CopyTo(GLShape& target) const
{
    // The size fields and the two offset vectors are separate data, and both are copied: Draw
    // works from the vectors alone, so without them the copy would keep its numbers but lose its
    // shape.
    VKV_COPY_BEGIN(ElmRDXInstCurbStone, ElmRDXInstBaseLine)
    t->m_heigth = m_heigth;
    t->m_width = m_width;
    t->m_dir = m_dir;
    t->m_up = m_up;
    t->m_side = m_side;
    return true;
}

GLine3d ElmRDXInstCurbStone::LineH() const
{
    // Worked out from the held line at each call, so it follows the line when its points move.
    // With a line from (0,0,0) to (10,0,0) and m_up (0,0,0.2) the result runs from (0,0,0.2) to
    // (10,0,0.2).
    return GLine3d(m_up.Traver(LID().BPID().GetNPoint()), m_up.Traver(LID().FPID().GetNPoint()));
}

GLine3d ElmRDXInstCurbStone::LineW() const
{
    // The side offset is added to the rise, so this edge lies level with LineH when m_side has no
    // vertical part. Continuing the example there, m_side (0,0.5,0) gives a line from (0,0.5,0.2)
    // to (10,0.5,0.2).
    const GVector3d out = m_up + m_side;
    return GLine3d(out.Traver(LID().BPID().GetNPoint()), out.Traver(LID().FPID().GetNPoint()));
}

// Stores the offsets only. Heigth and Width are not changed or read here, so a caller that changes
// the size has to pass matching vectors as well.
void ElmRDXInstCurbStone::SetRise(const GVector3d& up, const GVector3d& side)
{
    m_up = up;
    m_side = side;
}

//      Ws ------- We      top face: Hs He We, Ws We Hs
//      |          |
//      Hs ------- He      vertical face: S E He, Hs He S
//      |          |
//      S  ------- E       held line
void ElmRDXInstCurbStone::Draw(Brushwork& draw)
{
    const GPoint3d& s = LID().BPID().GetNPoint();
    const GPoint3d& e = LID().FPID().GetNPoint();
    // Held in named locals because the corner references below are taken from them and are used
    // until the end of the function.
    const GLine3d lineH = LineH();
    const GLine3d lineW = LineW();
    const GPoint3d& hs = lineH.P0();
    const GPoint3d& he = lineH.P1();
    const GPoint3d& ws = lineW.P0();
    const GPoint3d& we = lineW.P1();
    // The faces are filled before the edges, and applyAttribute afterwards brings back the
    // feature's own colour for the lines. Each face is a quad split into two triangles that share
    // a diagonal: s to he on the vertical face, hs to we on the top.
    if (IsPeculiarFlag()) {
        draw.SetColor(vkvTranslucent(VkvAttribute().color));
        draw.SetPolygonMode(Brushwork::FaceBoth, Brushwork::ModeFill);
        draw.DrawTriangle(s, e, he);
        draw.DrawTriangle(hs, he, s);
        draw.DrawTriangle(hs, he, we);
        draw.DrawTriangle(ws, we, hs);
    }
    applyAttribute(draw, VkvAttribute());
    // Seven edges in all: the held line, its two parallels, two across the top face and two
    // uprights. The back and the underside get neither lines nor fill.
    LID().Draw(draw);
    draw.DrawLine(hs, he);
    draw.DrawLine(ws, we);
    draw.DrawLine(hs, ws);
    draw.DrawLine(he, we);
    draw.DrawLine(s, hs);
    draw.DrawLine(e, he);
}

VKV_SHAPE_COMMON(ElmRDXInstWhiteLine, VKV_ID_WHITELINE)

bool ElmRDXInstWhiteLine::CopyTo(GLShape& target) const
{
    VKV_COPY_BEGIN(ElmRDXInstWhiteLine, ElmRDXInstBaseLine)
    t->m_width = m_width;
    t->m_color = m_color;
    t->m_type = m_type;
    t->m_band = m_band;
    return true;
}

GLine3d ElmRDXInstWhiteLine::LineR() const
{
    // The right side is the held line moved by m_band as it stands; LineL uses the negated vector,
    // so the held line runs down the middle. For a band 0.2 wide m_band has length 0.1.
    return GLine3d(m_band.Traver(LID().BPID().GetNPoint()), m_band.Traver(LID().FPID().GetNPoint()));
}

GLine3d ElmRDXInstWhiteLine::LineL() const
{
    const GVector3d left = m_band * -1.0;
    return GLine3d(left.Traver(LID().BPID().GetNPoint()), left.Traver(LID().FPID().GetNPoint()));
}

void ElmRDXInstWhiteLine::SetBand(const GVector3d& toRight) { m_band = toRight; }

void ElmRDXInstWhiteLine::Draw(Brushwork& draw)
{
    // Without the peculiar flag every type, gaps included, is drawn as a plain line in the
    // attribute colour. With it, the colour comes from m_color and the attribute gives at most the
    // line width.
    if (!IsPeculiarFlag()) {
        drawGeneric(draw);
        return;
    }
    if (m_type == 2) // gap of a dashed line
        return;
    draw.SetPolygonMode(Brushwork::FaceBoth, Brushwork::ModeFill);
    // Only 'Y' gives yellow. Any other code, including the initial 0, is drawn white.
    draw.SetColor(m_color == 'Y' ? kYellowLine : kWhite);
    // An exact comparison is meant: only a true zero vector takes this path, and a very narrow
    // band is still filled as triangles.
    if (m_band.x == 0.0 && m_band.y == 0.0 && m_band.z == 0.0) {
        // A band of no width (a white line of width 0) would fill no pixel: its centre line.
        draw.SetLineWidth(VkvAttribute().lineWidth);
        draw.DrawLine(LID().BPID().GetNPoint(), LID().FPID().GetNPoint());
        return;
    }
    const GLine3d r = LineR();
    const GLine3d l = LineL();
    // The two triangles share the diagonal from r.P1 to l.P0 and together cover the band. With a
    // held line from (0,0,0) to (10,0,0) and m_band (0,-1,0), they fill x from 0 to 10 and y from
    // -1 to 1.
    draw.DrawTriangle(r.P0(), r.P1(), l.P0());
    draw.DrawTriangle(l.P0(), l.P1(), r.P1());
}

VKV_SHAPE_COMMON(ElmRDXInstStopLine, VKV_ID_STOPLINE)

bool ElmRDXInstStopLine::CopyTo(GLShape& target) const
{
    VKV_COPY_BEGIN(ElmRDXInstStopLine, ElmRDXInstBaseLine)
    m_tlid.CopyTo(t->m_tlid);
    // The two vectors are held by value, so the target gets contents of its own and shares nothing
    // with this stop line by pointer. Draw shows only the held line and uses neither of them.
    m_signId.CopyTo(t->m_signId);
    return true;
}

void ElmRDXInstStopLine::Draw(Brushwork& draw) { drawGeneric(draw); }

VKV_SHAPE_COMMON(ElmRDXInstStreetLamp, VKV_ID_STREETLAMP)

bool ElmRDXInstStreetLamp::CopyTo(GLShape& target) const
{
    // The pole is carried along in copies, but Draw shows only the held line.
    VKV_COPY_BEGIN(ElmRDXInstStreetLamp, ElmRDXInstBaseLine)
    m_plid.CopyTo(t->m_plid);
    return true;
}

void ElmRDXInstStreetLamp::Draw(Brushwork& draw) { drawGeneric(draw); }

VKV_SHAPE_COMMON(ElmRDXInstShoulderConcrete, VKV_ID_SHOULDERCONCRETE)
VKV_COPY_PLAIN(ElmRDXInstShoulderConcrete, ElmRDXInstBaseLine)
void ElmRDXInstShoulderConcrete::Draw(Brushwork& draw) { drawGeneric(draw); }

// ------------------------------------------------------------ area features

VKV_SHAPE_COMMON(ElmRDXInstGutter, VKV_ID_GUTTER)

bool ElmRDXInstGutter::CopyTo(GLShape& target) const
{
    VKV_COPY_BEGIN(ElmRDXInstGutter, ElmRDXInstBaseArea)
    t->m_type = m_type;
    return true;
}

void ElmRDXInstGutter::Draw(Brushwork& draw) { drawGeneric(draw); }

VKV_SHAPE_COMMON(ElmRDXInstPedestrianCrossing, VKV_ID_PEDESTRIANCROSSING)

bool ElmRDXInstPedestrianCrossing::CopyTo(GLShape& target) const
{
    VKV_COPY_BEGIN(ElmRDXInstPedestrianCrossing, ElmRDXInstBaseArea)
    t->m_type = m_type;
    t->m_noBdId = m_noBdId;
    return true;
}

void ElmRDXInstPedestrianCrossing::Draw(Brushwork& draw)
{
    // There are three looks: without the peculiar flag the outline in the attribute colour, with
    // it a white outline, and for type 1 with the flag a white filled polygon.
    if (!IsPeculiarFlag()) {
        drawGeneric(draw);
        return;
    }
    ElmRDXArea& area = AID();
    if (m_type != 1) {
        draw.SetColor(kWhite);
        draw.SetLineWidth(VkvAttribute().lineWidth);
        area.Draw(draw);
        return;
    }
    // stripes: one filled polygon through the outline's points
    const int n = area.GetCount();
    // An empty outline has no last line, and Get(n - 1) below would ask for index -1.
    if (n == 0)
        return;
    std::vector<GPoint3d> points;
    // An outline of n lines gives n + 1 points: the start of each line, then the end of the last.
    // Four lines forming a closed quad give five points, the fifth equal to the first. This relies
    // on the lines being in order, each starting where the one before it ends, as the other end
    // points are not read.
    points.reserve(static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i)
        points.push_back(area.Get(i)->BPID().GetNPoint());
    points.push_back(area.Get(n - 1)->FPID().GetNPoint());
    draw.SetColor(kWhite);
    draw.SetPolygonMode(Brushwork::FaceBoth, Brushwork::ModeFill);
    // DrawPolygon takes a plain array and a count, which the vector supplies as contiguous storage
    // that lives until the call returns.
    draw.DrawPolygon(points.data(), static_cast<int>(points.size()));
}

VKV_SHAPE_COMMON(ElmRDXInstZebraZone, VKV_ID_ZEBRAZONE)
VKV_COPY_PLAIN(ElmRDXInstZebraZone, ElmRDXInstBaseArea)
void ElmRDXInstZebraZone::Draw(Brushwork& draw) { drawGeneric(draw); }

VKV_SHAPE_COMMON(ElmRDXInstRoadMark, VKV_ID_ROADMARK)

bool ElmRDXInstRoadMark::CopyTo(GLShape& target) const
{
    VKV_COPY_BEGIN(ElmRDXInstRoadMark, ElmRDXInstBaseArea)
    t->m_type = m_type;
    return true;
}

void ElmRDXInstRoadMark::Draw(Brushwork& draw) { drawGeneric(draw); }

VKV_SHAPE_COMMON(ElmRDXInstWalkerArea, VKV_ID_WALKERAREA)
VKV_COPY_PLAIN(ElmRDXInstWalkerArea, ElmRDXInstBaseArea)
void ElmRDXInstWalkerArea::Draw(Brushwork& draw) { drawGeneric(draw); }

VKV_SHAPE_COMMON(ElmRDXInstGuardrail, VKV_ID_GUARDRAIL)

bool ElmRDXInstGuardrail::CopyTo(GLShape& target) const
{
    VKV_COPY_BEGIN(ElmRDXInstGuardrail, ElmRDXInstBaseArea)
    t->m_type = m_type;
    return true;
}

void ElmRDXInstGuardrail::Draw(Brushwork& draw) { drawGeneric(draw); }

VKV_SHAPE_COMMON(ElmRDXInstCrossingArea, VKV_ID_CROSSINGAREA)
VKV_COPY_PLAIN(ElmRDXInstCrossingArea, ElmRDXInstBaseArea)
void ElmRDXInstCrossingArea::Draw(Brushwork& draw) { drawGeneric(draw); }

VKV_SHAPE_COMMON(ElmRDXInstVehicleEntry, VKV_ID_VEHICLEENTRY)
VKV_COPY_PLAIN(ElmRDXInstVehicleEntry, ElmRDXInstBaseArea)
void ElmRDXInstVehicleEntry::Draw(Brushwork& draw) { drawGeneric(draw); }

VKV_SHAPE_COMMON(ElmRDXInstWallSurface, VKV_ID_WALLSURFACE)
VKV_COPY_PLAIN(ElmRDXInstWallSurface, ElmRDXInstBaseArea)
void ElmRDXInstWallSurface::Draw(Brushwork& draw) { drawGeneric(draw); }

VKV_SHAPE_COMMON(ElmRDXInstFence, VKV_ID_FENCE)
VKV_COPY_PLAIN(ElmRDXInstFence, ElmRDXInstBaseArea)
void ElmRDXInstFence::Draw(Brushwork& draw) { drawGeneric(draw); }

VKV_SHAPE_COMMON(ElmRDXInstRailroadCrossingZone, VKV_ID_RAILROADCROSSINGZONE)
VKV_COPY_PLAIN(ElmRDXInstRailroadCrossingZone, ElmRDXInstBaseArea)
void ElmRDXInstRailroadCrossingZone::Draw(Brushwork& draw) { drawGeneric(draw); }

// ---------------------------------------------------------- vector features

VKV_SHAPE_COMMON(ElmRDXInstSign, VKV_ID_SIGN)

bool ElmRDXInstSign::CopyTo(GLShape& target) const
{
    VKV_COPY_BEGIN(ElmRDXInstSign, ElmRDXInstBaseVector)
    t->m_type = m_type;
    m_plid.CopyTo(t->m_plid);
    return true;
}

// The peculiar flag decides whether the ring is filled; the outline is drawn either way. The pole
// in m_plid is not drawn here.
void ElmRDXInstSign::Draw(Brushwork& draw) { drawVector(draw, IsPeculiarFlag()); }

VKV_SHAPE_COMMON(ElmRDXInstSignalLamp, VKV_ID_SIGNALLAMP)

bool ElmRDXInstSignalLamp::CopyTo(GLShape& target) const
{
    VKV_COPY_BEGIN(ElmRDXInstSignalLamp, ElmRDXInstBaseVector)
    t->m_type = m_type;
    m_plid.CopyTo(t->m_plid);
    return true;
}

void ElmRDXInstSignalLamp::Draw(Brushwork& draw) { drawVector(draw, IsPeculiarFlag()); }

VKV_SHAPE_COMMON(ElmRDXInstRoadMirror, VKV_ID_ROADMIRROR)

bool ElmRDXInstRoadMirror::CopyTo(GLShape& target) const
{
    VKV_COPY_BEGIN(ElmRDXInstRoadMirror, ElmRDXInstBaseVector)
    t->m_type = m_type;
    m_plid.CopyTo(t->m_plid);
    return true;
}

// a mirror never fills its ring
void ElmRDXInstRoadMirror::Draw(Brushwork& draw) { drawVector(draw, false); }

// ------------------------------------------------------------ pole features

VKV_SHAPE_COMMON(ElmRDXInstPole, VKV_ID_POLEFEATURE)
VKV_COPY_PLAIN(ElmRDXInstPole, ElmRDXInstBasePole)
void ElmRDXInstPole::Draw(Brushwork& draw) { drawPole(draw); }

VKV_SHAPE_COMMON(ElmRDXInstTelegraphPole, VKV_ID_TELEGRAPHPOLE)
VKV_COPY_PLAIN(ElmRDXInstTelegraphPole, ElmRDXInstBasePole)
void ElmRDXInstTelegraphPole::Draw(Brushwork& draw) { drawPole(draw); }

ElmRDXInstBaseLine* VKVAsInstLine(GLShape* shape)
{
    // A null shape gives null, so callers can pass on the result of a lookup and test once.
    if (!shape)
        return nullptr;
    // For these ids the class is known to derive from ElmRDXInstBaseLine, so static_cast does
    // without the cost of a dynamic_cast. A class that is not a line feature must not return one
    // of them, or the cast would give an invalid pointer.
    switch (shape->GetID()) {
    case VKV_ID_INSTBASELINE:
    case VKV_ID_ROADEDGE:
    case VKV_ID_CURBSTONE:
    case VKV_ID_WHITELINE:
    case VKV_ID_STOPLINE:
    case VKV_ID_STREETLAMP:
    case VKV_ID_SHOULDERCONCRETE:
        return static_cast<ElmRDXInstBaseLine*>(shape);
    default:
        break;
    }
    const unsigned short id = shape->GetID();
    // Ids in this range that the switch did not list are answered with null at once. A new line
    // feature with an id inside the range therefore needs its own case above, or it will never be
    // recognised as a line.
    if (id >= VKV_ID_FIGURA && id <= VKV_ID_RAILROADCROSSINGZONE)
        return nullptr; // another element or block class
    // Reached only by classes with ids outside the range, where just the runtime type can tell;
    // the result is null if the shape is no line feature.
    return dynamic_cast<ElmRDXInstBaseLine*>(shape);
}

ElmRDXInstBaseArea* VKVAsInstArea(GLShape* shape)
{
    if (!shape)
        return nullptr;
    // Works like VKVAsInstLine, with the area classes listed. A new area feature whose id lies
    // within the range below has to be added here too.
    switch (shape->GetID()) {
    case VKV_ID_INSTBASEAREA:
    case VKV_ID_GUTTER:
    case VKV_ID_PEDESTRIANCROSSING:
    case VKV_ID_ZEBRAZONE:
    case VKV_ID_ROADMARK:
    case VKV_ID_WALKERAREA:
    case VKV_ID_GUARDRAIL:
    case VKV_ID_CROSSINGAREA:
    case VKV_ID_VEHICLEENTRY:
    case VKV_ID_WALLSURFACE:
    case VKV_ID_FENCE:
    case VKV_ID_RAILROADCROSSINGZONE:
        return static_cast<ElmRDXInstBaseArea*>(shape);
    default:
        break;
    }
    const unsigned short id = shape->GetID();
    // A line, vector or pole feature ends here with null, without a dynamic_cast.
    if (id >= VKV_ID_FIGURA && id <= VKV_ID_RAILROADCROSSINGZONE)
        return nullptr;
    return dynamic_cast<ElmRDXInstBaseArea*>(shape);
}

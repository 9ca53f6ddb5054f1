#include "VelkoraBuild.h"

#include "VelkoraBlocks.h"
#include "VelkoraIdTable.h"
#include "VelkoraKindTable.h"

#include <Figura.h>
#include <Nimbus.h>
#include <Ortho.h>
#include <Ortho3d.h>
#include <VKShape.h>
#include <VelkoraRoad.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <cstdio>
#include <memory>
#include <unordered_set>
#include <vector>

namespace {

// One row of the kind table while a build runs.
struct KindGroup
{
    ElementRDXDataBlock* block = nullptr;
    std::vector<std::pair<ElmRDXBase*, const VKBaseObj*>> elements; // table order
    VelkoraIdTable<ElmRDXBase*> elementById;
    VelkoraIdTable<const VKBaseObj*> objectById;
};

struct BuildContext
{
    ChangeParam param;
    VelkoraIdTable<const VKPointObj*> points;
    VelkoraIdTable<const VKLineObj*> lines;
    VelkoraIdTable<const VKAreaObj*> areas;
    VelkoraIdTable<const VKVectorObj*> vectors;
    VelkoraIdTable<const VKPoleObj*> poles;
    VelkoraIdTable<const VKBoxObj*> boxes;
    KindGroup groups[VelkoraKindRowCount];
    std::wstring lineFile; // the primitive tables' file names, for the extra blocks
    std::wstring areaFile;

    bool placed = false;

    ~BuildContext()
    {
        // Blocks and elements that never reached the tree.
        if (placed)
            return;
        for (KindGroup& g : groups) {
            for (auto& e : g.elements)
                delete e.first;
            delete g.block;
        }
    }

    KindGroup& group(int row) { return groups[row - 1]; }
};

const double kDeg90 = M_PI / 2.0;

// sin and cos of 0, 1, ..., 359 degrees.
struct DegreeTable
{
    double sine[360];
    double cosine[360];
    DegreeTable()
    {
        for (int u = 0; u < 360; ++u) {
            sine[u] = std::sin(Ortho::DegToRad(u));
            cosine[u] = std::cos(Ortho::DegToRad(u));
        }
    }
};

const DegreeTable& degrees()
{
    static const DegreeTable table;
    return table;
}

// ---- primitive tables ----------------------------------------------------------------

template <class Obj>
void fillPrimitiveTable(VelkoraIdTable<const Obj*>& table, const VelkoraFileData& data)
{
    table.Reserve(data.GetMaxId(), data.Count());
    for (int i = 0; i < data.Count(); ++i) {
        const Obj* obj = dynamic_cast<const Obj*>(data.Get(i));
        if (!obj)
            return;
        table.Set(obj->ID(), obj);
    }
}

// ---- fill steps ----------------------------------------------------------------------

bool pointFill(const BuildContext& ctx, int id, ElmRDXPoint& e)
{
    const VKPointObj* p = ctx.points.Get(id);
    if (!p)
        return false;
    e.RDXID() = p->ID();
    e.B() = p->B();
    e.L() = p->L();
    e.H() = p->H();
    e.Bx() = p->Bx();
    e.Ly() = p->Ly();
    e.Ref() = p->Ref();
    e.MCode1() = p->MCode1();
    e.MCode2() = p->MCode2();
    e.MCode3() = p->MCode3();
    e.GetNPoint() = ctx.param.Convert(p->Bx(), p->Ly(), p->H());
    return true;
}

// The map point (Bx, Ly, H) of a point id; false when it names no point.
bool mapPoint(const BuildContext& ctx, int id, GPoint3d& out)
{
    const VKPointObj* p = ctx.points.Get(id);
    if (!p)
        return false;
    out = GPoint3d(p->Bx(), p->Ly(), p->H());
    return true;
}

bool lineFill(const BuildContext& ctx, int id, ElmRDXLine& e)
{
    const VKLineObj* l = ctx.lines.Get(id);
    if (!l)
        return false;
    e.RDXID() = l->ID();
    pointFill(ctx, l->BPID(), e.BPID());
    pointFill(ctx, l->FPID(), e.FPID());
    return true;
}

bool areaFill(const BuildContext& ctx, int id, ElmRDXArea& e)
{
    const VKAreaObj* a = ctx.areas.Get(id);
    if (!a)
        return false;
    e.RDXID() = a->ID();
    // Walk the chain from SLID along FLID to ELID. A chain that comes back to a line it has
    // already taken ends there.
    std::vector<int> taken;
    std::unordered_set<int> takenSet;
    auto isTaken = [&](int lid) {
        if (takenSet.empty())
            return std::find(taken.begin(), taken.end(), lid) != taken.end();
        return takenSet.count(lid) != 0;
    };
    auto take = [&](int lid) {
        if (takenSet.empty() && taken.size() < 64) {
            taken.push_back(lid);
            return;
        }
        if (takenSet.empty())
            takenSet.insert(taken.begin(), taken.end());
        takenSet.insert(lid);
    };
    const VKLineObj* line = ctx.lines.Get(a->SLID());
    while (line) {
        if (isTaken(line->ID()))
            break;
        take(line->ID());
        ElmRDXLine tmp;
        lineFill(ctx, line->ID(), tmp);
        e.Add(tmp);
        if (line->ID() == a->ELID())
            break;
        line = ctx.lines.Get(line->FLID());
    }
    return true;
}

bool vectorFill(const BuildContext& ctx, int id, ElmRDXVector& e)
{
    const VKVectorObj* v = ctx.vectors.Get(id);
    if (!v)
        return false;
    e.RDXID() = v->ID();
    pointFill(ctx, v->PID(), e.PID());
    e.Hang() = v->Hang();
    e.Vang() = v->Vang();
    // Without its point the vector keeps zero end point and circle.
    GPoint3d P;
    if (!mapPoint(ctx, v->PID(), P))
        return true;
    const double h = Ortho::DmsToRad(v->Hang());
    const double va = Ortho::DmsToRad(v->Vang());
    e.GetVectorDistPoint() =
        ctx.param.Convert(P.x + 0.2 * std::sin(va) * std::cos(h), P.y + 0.2 * std::sin(va) * std::sin(h),
                          P.z + 0.2 * std::cos(va));
    Point3dCircle& circle = e.GetPoint3dCircle();
    circle.Reset();
    circle.Center() = e.PID().GetNPoint();
    circle.Points().reserve(360);
    const double ch = std::cos(h + kDeg90);
    const double sh = std::sin(h + kDeg90);
    const double sv = std::sin(va);
    const double cv = std::cos(va);
    const DegreeTable& deg = degrees();
    for (int u = 0; u < 360; ++u) {
        // sin and cos of (u degrees + v) by the angle sum
        const double s = deg.sine[u] * cv + deg.cosine[u] * sv;
        const double c = deg.cosine[u] * cv - deg.sine[u] * sv;
        circle.Add(ctx.param.Convert(P.x + 0.2 * ch * s, P.y + 0.2 * sh * s, P.z + 0.2 * c));
    }
    return true;
}

bool poleFill(const BuildContext& ctx, int id, ElmRDXPole& e)
{
    const VKPoleObj* p = ctx.poles.Get(id);
    if (!p)
        return false;
    e.RDXID() = p->ID();
    vectorFill(ctx, p->VID(), e.VID());
    e.Length() = p->Length();
    e.Dim() = p->Dim();

    // Without its vector or the vector's point the pole keeps empty rings.
    const VKVectorObj* v = ctx.vectors.Get(p->VID());
    GPoint3d P;
    if (!v || !mapPoint(ctx, v->PID(), P))
        return true;
    const double h = Ortho::DmsToRad(v->Hang());
    const double va = Ortho::DmsToRad(v->Vang());
    const double L = p->Length();
    const GPoint3d bottom = P;
    const GPoint3d top(P.x + std::cos(h) * std::sin(va) * L, P.y + std::sin(h) * std::sin(va) * L,
                       P.z + std::cos(va) * L);
    Point3dCircle& s = e.GetPoint3dCircleStart();
    Point3dCircle& t = e.GetPoint3dCircleEnd();
    s.Reset();
    t.Reset();
    s.Center() = ctx.param.Convert(bottom);
    t.Center() = ctx.param.Convert(top);
    const double r = p->Dim() / 2.0;
    for (int k = 0; k < 20; ++k) {
        const double u = Ortho::DegToRad(18.0 * k);
        const GPoint3d o(std::cos(u + h) * std::sin(kDeg90 + va) * r,
                         std::sin(u + h) * std::sin(kDeg90 + va) * r, std::cos(kDeg90 + va) * r);
        s.Add(ctx.param.Convert(bottom + o));
        t.Add(ctx.param.Convert(top + o));
    }
    return true;
}

// ---- computed points -----------------------------------------------------------------

void dtlaneSides(const BuildContext& ctx, const VKDtlaneObj& o, ElmRDXDtlane& e)
{
    GPoint3d P;
    if (!mapPoint(ctx, o.PID(), P))
        return;
    const double d = o.Dir();
    e.PointL() =
        ctx.param.Convert(P.x + std::sin(d + kDeg90) * o.LW(), P.y + std::cos(d + kDeg90) * o.LW(), P.z);
    e.PointR() =
        ctx.param.Convert(P.x + std::sin(d - kDeg90) * o.RW(), P.y + std::cos(d - kDeg90) * o.RW(), P.z);
}

// Start and end map points of a line id; false when the line or a point is missing.
bool lineEnds(const BuildContext& ctx, int lid, GPoint3d& p1, GPoint3d& p2)
{
    const VKLineObj* l = ctx.lines.Get(lid);
    if (!l)
        return false;
    const bool a = mapPoint(ctx, l->BPID(), p1);
    const bool b = mapPoint(ctx, l->FPID(), p2);
    return a && b;
}

void whiteLineSides(const BuildContext& ctx, const VKWhiteLineObj& o, ElmRDXInstWhiteLine& e)
{
    GPoint3d p1, p2;
    if (!lineEnds(ctx, o.LID(), p1, p2))
        return;
    const double theta = Ortho::GetAngle(GPoint(p1.x, p1.y), GPoint(p2.x, p2.y));
    const double w = o.Width() / 2.0;
    auto side = [&](double phi) {
        const GPoint3d off(w * std::cos(phi), w * std::sin(phi), 0.0);
        return GLine3d(ctx.param.Convert(p1 + off), ctx.param.Convert(p2 + off));
    };
    e.LineR() = side(theta + kDeg90);
    e.LineL() = side(theta - kDeg90);
}

void curbLines(const BuildContext& ctx, const VKCurbStoneObj& o, ElmRDXInstCurbStone& e)
{
    GPoint3d p1, p2;
    if (!lineEnds(ctx, o.LID(), p1, p2))
        return;
    const double theta = Ortho::GetAngle(GPoint(p1.x, p1.y), GPoint(p2.x, p2.y));
    const GPoint3d up(0.0, 0.0, o.Heigth());
    const GPoint3d h1 = p1 + up;
    const GPoint3d h2 = p2 + up;
    const double phi = o.Dir() == 1 ? theta - kDeg90 : theta + kDeg90;
    const GPoint3d side(o.Width() * std::cos(phi), o.Width() * std::sin(phi), 0.0);
    e.LineH() = GLine3d(ctx.param.Convert(h1), ctx.param.Convert(h2));
    e.LineW() = GLine3d(ctx.param.Convert(h1 + side), ctx.param.Convert(h2 + side));
}

// ---- the builders --------------------------------------------------------------------

// One element built from one object, before it is entered in its kind group.
struct Built
{
    int row;
    ElmRDXBase* element;
    const VKBaseObj* object;
};

// A run of objects of one table, built on its own (possibly on another thread).
struct Chunk
{
    const VelkoraFileData* data = nullptr;
    int begin = 0;
    int end = 0;
    std::vector<Built> built;
    bool failed = false;
};

// Builds the elements of the chunk's objects. `fill` fills an element from its object;
// `typeOf` gives the object's type value for typed kinds. A table object of another class
// marks the chunk failed (its table is then discarded).
template <class Obj, class Elm, class Fill, class TypeOf>
void buildKind(Chunk& chunk, int fileTypeId, Fill fill, TypeOf typeOf)
{
    chunk.built.reserve(static_cast<std::size_t>(chunk.end - chunk.begin));
    for (int i = chunk.begin; i < chunk.end; ++i) {
        const Obj* obj = dynamic_cast<const Obj*>(chunk.data->Get(i));
        if (!obj) {
            for (Built& b : chunk.built)
                delete b.element;
            chunk.built.clear();
            chunk.failed = true;
            return;
        }
        const int row = VelkoraKindRowIndexFor(fileTypeId, typeOf(*obj)) + 1;
        Elm* e = new Elm;
        e->RDXID() = obj->ID();
        fill(*obj, *e);
        chunk.built.push_back({row, e, obj});
    }
}

// Enters the built elements of one table (its chunks in order) in their kind groups and
// gives every group of the kind that has elements its data block. A failed chunk discards
// the whole table.
void commitTable(BuildContext& ctx, const VelkoraFileData& data, Chunk* chunks, int count)
{
    bool failed = false;
    for (int c = 0; c < count; ++c)
        failed = failed || chunks[c].failed;
    if (failed) {
        for (int c = 0; c < count; ++c) {
            for (Built& b : chunks[c].built)
                delete b.element;
            chunks[c].built.clear();
        }
        return;
    }
    const int fileTypeId = data.ID();
    const VelkoraKindRow* rows = VelkoraKindTable();
    for (int r = 0; r < VelkoraKindRowCount; ++r) {
        if (rows[r].fileTypeId != fileTypeId)
            continue;
        KindGroup& g = ctx.groups[r];
        g.elementById.Reserve(data.GetMaxId(), data.Count());
        g.objectById.Reserve(data.GetMaxId(), data.Count());
    }
    for (int c = 0; c < count; ++c) {
        for (Built& b : chunks[c].built) {
            KindGroup& g = ctx.group(b.row);
            g.elements.emplace_back(b.element, b.object);
            g.elementById.Set(b.object->ID(), b.element);
            g.objectById.Set(b.object->ID(), b.object);
        }
        chunks[c].built.clear();
    }
    for (int r = 0; r < VelkoraKindRowCount; ++r) {
        const VelkoraKindRow& row = rows[r];
        KindGroup& g = ctx.groups[r];
        if (row.fileTypeId != fileTypeId || g.block || g.elements.empty())
            continue;
        g.block = new ElementRDXDataBlock(row.name, row.dataId, true, row.typed, row.type);
        g.block->SetFileName(data.FileName());
    }
}

template <class Obj>
int noType(const Obj&)
{
    return 0;
}

template <class Obj>
int objType(const Obj& o)
{
    return o.Type();
}

template <class Obj, class Elm>
void buildLineKind(const BuildContext& ctx, Chunk& chunk, int fileTypeId)
{
    buildKind<Obj, Elm>(
        chunk, fileTypeId, [&](const Obj& o, Elm& e) { lineFill(ctx, o.LID(), e.LID()); }, noType<Obj>);
}

template <class Obj, class Elm>
void buildAreaKind(const BuildContext& ctx, Chunk& chunk, int fileTypeId)
{
    buildKind<Obj, Elm>(
        chunk, fileTypeId, [&](const Obj& o, Elm& e) { areaFill(ctx, o.AID(), e.AID()); }, noType<Obj>);
}

template <class Obj, class Elm>
void buildPoleKind(const BuildContext& ctx, Chunk& chunk, int fileTypeId)
{
    buildKind<Obj, Elm>(
        chunk, fileTypeId, [&](const Obj& o, Elm& e) { poleFill(ctx, o.PLID(), e.PLID()); }, noType<Obj>);
}

bool isPrimitiveTable(int id) { return id >= 1 && id <= 6; }

bool buildsElements(int id) { return (id >= 7 && id <= 9) || (id >= 11 && id <= 32); }

void fillPrimitive(BuildContext& ctx, const VelkoraFileData& data)
{
    switch (data.ID()) {
    case 1:
        fillPrimitiveTable(ctx.points, data);
        break;
    case 2:
        fillPrimitiveTable(ctx.lines, data);
        ctx.lineFile = data.FileName();
        break;
    case 3:
        fillPrimitiveTable(ctx.areas, data);
        ctx.areaFile = data.FileName();
        break;
    case 4:
        fillPrimitiveTable(ctx.vectors, data);
        break;
    case 5:
        fillPrimitiveTable(ctx.poles, data);
        break;
    case 6:
        fillPrimitiveTable(ctx.boxes, data);
        break;
    default:
        break;
    }
}

// Builds one chunk of a feature table; reads the build context only.
void buildChunk(const BuildContext& ctx, Chunk& chunk)
{
    const int id = chunk.data->ID();
    switch (id) {
    case 7:
        buildKind<VKDtlaneObj, ElmRDXDtlane>(
            chunk, id,
            [&](const VKDtlaneObj& o, ElmRDXDtlane& e) {
                e.Dist() = o.Dist();
                pointFill(ctx, o.PID(), e.PID());
                e.Dir() = o.Dir();
                e.Apara() = o.Apara();
                e.R() = o.R();
                e.Slope() = o.Slope();
                e.Cant() = o.Cant();
                e.LW() = o.LW();
                e.RW() = o.RW();
                dtlaneSides(ctx, o, e);
            },
            noType<VKDtlaneObj>);
        break;
    case 8:
        buildKind<VKNodeObj, ElmRDXNode>(
            chunk, id, [&](const VKNodeObj& o, ElmRDXNode& e) { pointFill(ctx, o.PID(), e.PID()); },
            noType<VKNodeObj>);
        break;
    case 9:
        buildKind<VKLaneObj, ElmRDXLane>(
            chunk, id,
            [&](const VKLaneObj& o, ElmRDXLane& e) {
                e.JCT() = o.JCT();
                e.Span() = o.Span();
                e.LCnt() = o.LCnt();
                e.Lno() = o.Lno();
            },
            noType<VKLaneObj>);
        break;
    case 11:
        buildLineKind<VKRoadEdgeObj, ElmRDXInstRoadEdge>(ctx, chunk, id);
        break;
    case 12:
        buildKind<VKGutterObj, ElmRDXInstGutter>(
            chunk, id,
            [&](const VKGutterObj& o, ElmRDXInstGutter& e) {
                areaFill(ctx, o.AID(), e.AID());
                e.Type() = o.Type();
            },
            objType<VKGutterObj>);
        break;
    case 13:
        buildKind<VKCurbStoneObj, ElmRDXInstCurbStone>(
            chunk, id,
            [&](const VKCurbStoneObj& o, ElmRDXInstCurbStone& e) {
                lineFill(ctx, o.LID(), e.LID());
                e.Heigth() = o.Heigth();
                e.Width() = o.Width();
                e.Dir() = o.Dir();
                curbLines(ctx, o, e);
            },
            noType<VKCurbStoneObj>);
        break;
    case 14:
        buildAreaKind<VKCrossingAreaObj, ElmRDXInstCrossingArea>(ctx, chunk, id);
        break;
    case 15:
        buildLineKind<VKShoulderConcreteObj, ElmRDXInstShoulderConcrete>(ctx, chunk, id);
        break;
    case 16:
        buildKind<VKWhiteLineObj, ElmRDXInstWhiteLine>(
            chunk, id,
            [&](const VKWhiteLineObj& o, ElmRDXInstWhiteLine& e) {
                lineFill(ctx, o.LID(), e.LID());
                e.Width() = o.Width();
                e.Color() = o.Color();
                e.Type() = o.Type();
                whiteLineSides(ctx, o, e);
            },
            objType<VKWhiteLineObj>);
        break;
    case 17:
        buildKind<VKStopLineObj, ElmRDXInstStopLine>(
            chunk, id,
            [&](const VKStopLineObj& o, ElmRDXInstStopLine& e) {
                lineFill(ctx, o.LID(), e.LID());
                vectorFill(ctx, o.TLID(), e.TLID());
                vectorFill(ctx, o.SignID(), e.SignID());
            },
            noType<VKStopLineObj>);
        break;
    case 18:
        buildAreaKind<VKZebraZoneObj, ElmRDXInstZebraZone>(ctx, chunk, id);
        break;
    case 19:
        buildKind<VKPedestrianCrossingObj, ElmRDXInstPedestrianCrossing>(
            chunk, id,
            [&](const VKPedestrianCrossingObj& o, ElmRDXInstPedestrianCrossing& e) {
                areaFill(ctx, o.AID(), e.AID());
                e.Type() = o.Type();
            },
            objType<VKPedestrianCrossingObj>);
        break;
    case 20:
        buildKind<VKRoadMarkObj, ElmRDXInstRoadMark>(
            chunk, id,
            [&](const VKRoadMarkObj& o, ElmRDXInstRoadMark& e) {
                areaFill(ctx, o.AID(), e.AID());
                e.Type() = o.Type();
            },
            noType<VKRoadMarkObj>);
        break;
    case 21:
        buildKind<VKGuardrailObj, ElmRDXInstGuardrail>(
            chunk, id,
            [&](const VKGuardrailObj& o, ElmRDXInstGuardrail& e) {
                areaFill(ctx, o.AID(), e.AID());
                e.Type() = o.Type();
            },
            objType<VKGuardrailObj>);
        break;
    case 22:
        buildAreaKind<VKWalkerAreaObj, ElmRDXInstWalkerArea>(ctx, chunk, id);
        break;
    case 23:
        buildAreaKind<VKVehicleEntryObj, ElmRDXInstVehicleEntry>(ctx, chunk, id);
        break;
    case 24:
        buildPoleKind<VKPoleDataObj, ElmRDXInstPole>(ctx, chunk, id);
        break;
    case 25:
        buildPoleKind<VKTelegraphPoleObj, ElmRDXInstTelegraphPole>(ctx, chunk, id);
        break;
    case 26:
        buildKind<VKSignObj, ElmRDXInstSign>(
            chunk, id,
            [&](const VKSignObj& o, ElmRDXInstSign& e) {
                vectorFill(ctx, o.VID(), e.VID());
                e.Type() = o.Type();
                if (o.PLID() > 0)
                    poleFill(ctx, o.PLID(), e.PLID());
            },
            noType<VKSignObj>);
        break;
    case 27:
        buildKind<VKSignalLampObj, ElmRDXInstSignalLamp>(
            chunk, id,
            [&](const VKSignalLampObj& o, ElmRDXInstSignalLamp& e) {
                vectorFill(ctx, o.VID(), e.VID());
                e.Type() = o.Type();
                if (o.PLID() > 0)
                    poleFill(ctx, o.PLID(), e.PLID());
            },
            objType<VKSignalLampObj>);
        break;
    case 28:
        buildKind<VKStreetLampObj, ElmRDXInstStreetLamp>(
            chunk, id,
            [&](const VKStreetLampObj& o, ElmRDXInstStreetLamp& e) {
                lineFill(ctx, o.LID(), e.LID());
                if (o.PLID() > 0)
                    poleFill(ctx, o.PLID(), e.PLID());
            },
            noType<VKStreetLampObj>);
        break;
    case 29:
        buildKind<VKRoadMirrorObj, ElmRDXInstRoadMirror>(
            chunk, id,
            [&](const VKRoadMirrorObj& o, ElmRDXInstRoadMirror& e) {
                e.Type() = o.Type();
                vectorFill(ctx, o.VID(), e.VID());
                if (o.PLID() > 0)
                    poleFill(ctx, o.PLID(), e.PLID());
            },
            noType<VKRoadMirrorObj>);
        break;
    case 30:
        buildAreaKind<VKWallSurfaceObj, ElmRDXInstWallSurface>(ctx, chunk, id);
        break;
    case 31:
        buildAreaKind<VKFenceObj, ElmRDXInstFence>(ctx, chunk, id);
        break;
    case 32:
        buildAreaKind<VKRailroadCrossingZoneObj, ElmRDXInstRailroadCrossingZone>(ctx, chunk, id);
        break;
    default:
        break;
    }
}

// ---- links ---------------------------------------------------------------------------

unsigned resolve(const KindGroup& g, int id)
{
    if (id <= 0 || id >= g.elementById.Length())
        return 0;
    const ElmRDXBase* e = g.elementById.Get(id);
    return e ? e->GetNo() : 0;
}

// The records the "エリア" and "ライン" blocks are built from, kept until both are shown.
struct PrimitiveSource
{
    ChangeParam param;
    std::vector<VKPointObj> points;
    std::vector<VKLineObj> lines;
    std::vector<VKAreaObj> areas;
};

// A block of the rows after the 41: it holds its elements only once it has been filled.
class PrimitiveBlock : public ElementRDXDataBlock
{
public:
    PrimitiveBlock(const VelkoraKindRow& row, std::shared_ptr<PrimitiveSource> source, bool areas)
        : ElementRDXDataBlock(row.name, row.dataId, true, row.typed, row.type), source(std::move(source)),
          areas(areas)
    {}
    std::shared_ptr<PrimitiveSource> source; // null once filled
    bool areas;
};

// The rows after the 41: every area and every line of the primitive tables in blocks of their
// own, hidden at first and filled when first shown (most maps are never looked at that way,
// and the elements cost several times the records). They take no part in the links.
void addPrimitiveBlocks(const BuildContext& ctx, ElmRDXFolderBlock& folder)
{
    auto source = std::make_shared<PrimitiveSource>();
    ctx.lines.ForEachAscending([&](int, const VKLineObj* l) { source->lines.push_back(*l); });
    ctx.areas.ForEachAscending([&](int, const VKAreaObj* a) { source->areas.push_back(*a); });
    if (source->lines.empty() && source->areas.empty())
        return;
    source->param = ctx.param;
    ctx.points.ForEachAscending([&](int, const VKPointObj* p) { source->points.push_back(*p); });
    const VelkoraKindRow* rows = VelkoraExtraKindTable();
    auto place = [&](const VelkoraKindRow& row, const std::wstring& fileName, bool areas) {
        auto* block = new PrimitiveBlock(row, source, areas);
        block->SetFileName(fileName);
        block->SetDraw(false);
        folder.AddShape(block, true);
    };
    if (!source->areas.empty())
        place(rows[0], ctx.areaFile, true);
    if (!source->lines.empty())
        place(rows[1], ctx.lineFile, false);
}

void resolveLinks(BuildContext& ctx)
{
    KindGroup& lanes = ctx.group(3);
    // Instance links, section by section (rows 4-41) and id by id from 1 up.
    for (int row = 4; row <= VelkoraKindRowCount; ++row) {
        KindGroup& g = ctx.group(row);
        g.elementById.ForEachAscending([&](int id, ElmRDXBase* element) {
            const VKInstBaseObj* obj = dynamic_cast<const VKInstBaseObj*>(g.objectById.Get(id));
            ElmRDXInstBase* inst = dynamic_cast<ElmRDXInstBase*>(element);
            if (id < 1 || !obj || !inst || obj->LinkID() <= 0)
                return;
            inst->NoLinkID() = resolve(lanes, obj->LinkID());
            if (inst->NoLinkID() != 0) {
                if (ElmRDXLane* lane = dynamic_cast<ElmRDXLane*>(lanes.elementById.Get(obj->LinkID())))
                    lane->AddNoDereEB(inst->GetNo());
            }
        });
    }

    // Stripes and bicycle lanes point at their outer frame.
    const KindGroup& frames = ctx.group(18);
    for (int row : {19, 20}) {
        for (auto& [element, object] : ctx.group(row).elements) {
            const VKPedestrianCrossingObj* obj = dynamic_cast<const VKPedestrianCrossingObj*>(object);
            ElmRDXInstPedestrianCrossing* e = dynamic_cast<ElmRDXInstPedestrianCrossing*>(element);
            if (obj && e && obj->BdID() > 0)
                e->NoBdID() = resolve(frames, obj->BdID());
        }
    }

    const KindGroup& dtlanes = ctx.group(1);
    const KindGroup& nodes = ctx.group(2);
    const KindGroup& crossings = ctx.group(10);
    for (auto& [element, object] : lanes.elements) {
        const VKLaneObj* o = dynamic_cast<const VKLaneObj*>(object);
        ElmRDXLane* e = dynamic_cast<ElmRDXLane*>(element);
        if (!o || !e)
            continue;
        e->NoDtlane() = resolve(dtlanes, o->DID());
        e->NoBNID() = resolve(nodes, o->BNID());
        e->NoFNID() = resolve(nodes, o->FNID());
        e->NoBLID() = resolve(lanes, o->BLID());
        e->NoFLID() = resolve(lanes, o->FLID());
        e->NoBLID2() = resolve(lanes, o->BLID2());
        e->NoBLID3() = resolve(lanes, o->BLID3());
        e->NoBLID4() = resolve(lanes, o->BLID4());
        e->NoFLID2() = resolve(lanes, o->FLID2());
        e->NoFLID3() = resolve(lanes, o->FLID3());
        e->NoFLID4() = resolve(lanes, o->FLID4());
        e->NoClossID() = resolve(crossings, o->ClossID());
    }
}

} // namespace

namespace {

constexpr int kChunkObjects = 4096;

// Builds the feature tables `batch` (indices into tables) on up to `threads` threads, then
// enters their elements in table order.
void buildBatch(BuildContext& ctx, VelkoraFileData* tables, const std::vector<int>& batch, int threads)
{
    if (batch.empty())
        return;
    std::vector<Chunk> chunks;
    std::vector<std::pair<std::size_t, int>> spans; // first chunk and chunk count per table
    for (int t : batch) {
        const VelkoraFileData& data = tables[t];
        const std::size_t first = chunks.size();
        for (int b = 0; b < data.Count(); b += kChunkObjects) {
            Chunk c;
            c.data = &data;
            c.begin = b;
            c.end = std::min(data.Count(), b + kChunkObjects);
            chunks.push_back(std::move(c));
        }
        spans.emplace_back(first, static_cast<int>(chunks.size() - first));
    }
    const int n = static_cast<int>(chunks.size());
    if (threads <= 0)
        threads = static_cast<int>(std::thread::hardware_concurrency());
    threads = std::max(1, std::min(threads, n));
    const BuildContext& readOnly = ctx;
    if (threads == 1) {
        for (Chunk& c : chunks)
            buildChunk(readOnly, c);
    } else {
        std::atomic<int> next{0};
        std::vector<std::thread> pool;
        for (int k = 0; k < threads; ++k) {
            pool.emplace_back([&] {
                for (int i = next.fetch_add(1); i < n; i = next.fetch_add(1))
                    buildChunk(readOnly, chunks[static_cast<std::size_t>(i)]);
            });
        }
        for (std::thread& th : pool)
            th.join();
    }
    for (std::size_t k = 0; k < batch.size(); ++k)
        commitTable(ctx, tables[batch[k]], chunks.data() + spans[k].first, spans[k].second);
}

} // namespace

bool VelkoraBuildElements(GLShapeTable& table, const ChangeParam& param, VelkoraFileData* tables, int count,
                          int threads)
{
    if (!tables)
        return false;
    BuildContext ctx;
    ctx.param = param;
    // Feature tables see the primitive tables listed before them: consecutive feature tables
    // are built together, and a primitive table waits for those before it.
    std::vector<int> batch;
    for (int i = 0; i < count; ++i) {
        const int id = tables[i].ID();
        if (isPrimitiveTable(id)) {
            buildBatch(ctx, tables, batch, threads);
            batch.clear();
            fillPrimitive(ctx, tables[i]);
        } else if (buildsElements(id)) {
            batch.push_back(i);
        }
    }
    buildBatch(ctx, tables, batch, threads);

    ElmRDXFolderBlock* folder = new ElmRDXFolderBlock;
    wchar_t name[32];
    std::swprintf(name, 32, L"LoadData%02d", table.GetGroup()->GetCount() + 1);
    folder->SetName(name);
    if (!table.AddShape(folder)) {
        delete folder;
        return false;
    }
    ctx.placed = true;
    for (KindGroup& g : ctx.groups) {
        if (!g.block)
            continue;
        folder->AddShape(g.block, true);
        for (auto& e : g.elements) {
            if (e.first)
                g.block->AddShape(e.first, true);
        }
    }
    resolveLinks(ctx);
    addPrimitiveBlocks(ctx, *folder);
    return true;
}

void VelkoraComputeArrow(const GPoint3d& p, const GPoint3d& q, double s, GPoint3d out[3])
{
    const double d = Ortho::GetDistance(p, q);
    GVector3d u(q.x - p.x, q.y - p.y, q.z - p.z);
    u.ToUnit();
    const double len = s <= d / 2.0 ? s : d / 2.0;
    u *= len;
    const GPoint3d base(q.x - u.x, q.y - u.y, q.z - u.z);
    GVector3d v = u / 2.0;
    v.RotateAxis(M_PI / 2.0, 2);
    out[0] = q;
    out[1] = GPoint3d(base.x + v.x, base.y + v.y, base.z + v.z);
    out[2] = GPoint3d(base.x - v.x, base.y - v.y, base.z - v.z);
}

bool VelkoraMakeChangeParam(const NormalizedPointArray& points, ChangeParam* out)
{
    if (!out || !points.isNormalized())
        return false;
    GPoint3d mn, mx;
    points.GetMinMax(mn, mx);
    out->origin = GPoint3d((mn.x + mx.x) / 2.0, (mn.y + mx.y) / 2.0, (mn.z + mx.z) / 2.0);
    out->scale = points.GetScale();
    out->axisChanged = points.IsAxisChanged();
    return true;
}

namespace {

ElmRDXFolderBlock* firstFolder(GLShapeTable& table)
{
    return dynamic_cast<ElmRDXFolderBlock*>(table.TopShape());
}

} // namespace

bool VelkoraApplyShapeFlag(GLShapeTable& table, unsigned int flag, bool set)
{
    ElmRDXFolderBlock* folder = firstFolder(table);
    if (!folder)
        return false;
    const unsigned high = flag & ~0xFFFu;
    set ? folder->SetFlag(high) : folder->ClearFlag(high);
    ForEachDataBlock(*folder, [&](ElementRDXDataBlock& block) {
        set ? block.SetFlag(high) : block.ClearFlag(high);
        for (GLShape* e = block.TopShape(); e; e = e->GetNextShape()) {
            if (VKVFigura* f = dynamic_cast<VKVFigura*>(e))
                set ? f->SetFlagEx(flag) : f->ClearFlagEx(flag);
        }
    });
    return true;
}

bool VelkoraSetArrowPoints(GLShapeTable& table, double s)
{
    ElmRDXFolderBlock* folder = firstFolder(table);
    if (!folder)
        return false;
    ForEachDataBlock(*folder, [&](ElementRDXDataBlock& block) {
        block.Touch(); // its arrow heads move
        if (block.GetBlockDataId() == 1113) {
            for (GLShape* e = block.TopShape(); e; e = e->GetNextShape()) {
                ElmRDXLane* lane = dynamic_cast<ElmRDXLane*>(e);
                if (!lane)
                    continue;
                const ElmRDXNode* b = dynamic_cast<const ElmRDXNode*>(table.GetShape(lane->NoBNID()));
                const ElmRDXNode* f = dynamic_cast<const ElmRDXNode*>(table.GetShape(lane->NoFNID()));
                if (b && f)
                    VelkoraComputeArrow(b->PID().GetNPoint(), f->PID().GetNPoint(), s,
                                        lane->VkvAttribute().arrowPoint);
            }
            return;
        }
        for (GLShape* e = block.TopShape(); e; e = e->GetNextShape()) {
            if (ElmRDXLine* line = dynamic_cast<ElmRDXLine*>(e)) {
                VelkoraComputeArrow(line->BPID().GetNPoint(), line->FPID().GetNPoint(), s,
                                    line->VkvAttribute().arrowPoint);
            } else if (ElmRDXArea* area = dynamic_cast<ElmRDXArea*>(e)) {
                for (int i = 0; i < area->GetCount(); ++i) {
                    ElmRDXLine* l = area->Get(i);
                    VelkoraComputeArrow(l->BPID().GetNPoint(), l->FPID().GetNPoint(), s,
                                        l->VkvAttribute().arrowPoint);
                }
            } else if (ElmRDXInstBaseLine* l = dynamic_cast<ElmRDXInstBaseLine*>(e)) {
                ElmRDXLine& line = l->LID();
                VelkoraComputeArrow(line.BPID().GetNPoint(), line.FPID().GetNPoint(), s,
                                    line.VkvAttribute().arrowPoint);
            } else if (ElmRDXInstBaseArea* a = dynamic_cast<ElmRDXInstBaseArea*>(e)) {
                ElmRDXArea& area = a->AID();
                for (int i = 0; i < area.GetCount(); ++i) {
                    ElmRDXLine* line = area.Get(i);
                    VelkoraComputeArrow(line->BPID().GetNPoint(), line->FPID().GetNPoint(), s,
                                        line->VkvAttribute().arrowPoint);
                }
            }
        }
    });
    return true;
}

bool VelkoraSetDataColor(ElmRDXFolderBlock* folder, const GLColorTable& colors)
{
    if (!folder)
        return false;
    ForEachDataBlock(*folder, [&colors](ElementRDXDataBlock& block) {
        const int index = VelkoraKindColorIndex(block.GetBlockDataId(), block.GetBlockDataType());
        if (index < 0)
            return;
        const GLColorInfo* entry = colors.Get(static_cast<short>(index));
        if (!entry)
            return;
        block.Attribute().color = static_cast<short>(index);
        block.VkvAttribute().colorIndex = index;
        const unsigned long value = entry->Get();
        BrushworkColorData& c = block.VkvAttribute().color;
        c.alpha = entry->GetAlpha();
        c.red = static_cast<unsigned char>(value & 0xFF);
        c.green = static_cast<unsigned char>((value >> 8) & 0xFF);
        c.blue = static_cast<unsigned char>((value >> 16) & 0xFF);
        block.SetDataColor(c);
    });
    return true;
}

ElmRDXFolderBlock* VelkoraLastFolder(GLShapeTable& table)
{
    ElmRDXFolderBlock* last = nullptr;
    ForEachFolder(table, [&last](ElmRDXFolderBlock& folder) { last = &folder; });
    return last;
}

bool VelkoraIsPendingPrimitiveBlock(const ElementRDXDataBlock& block)
{
    const auto* p = dynamic_cast<const PrimitiveBlock*>(&block);
    return p && p->source;
}

bool VelkoraFillPrimitiveBlock(ElementRDXDataBlock& block)
{
    auto* p = dynamic_cast<PrimitiveBlock*>(&block);
    if (!p || !p->source)
        return false;
    const PrimitiveSource& src = *p->source;
    BuildContext ctx;
    ctx.param = src.param;
    auto index = [](auto& table, const auto& objects) {
        int maxId = 0;
        for (const auto& o : objects)
            maxId = std::max(maxId, o.ID());
        table.Reserve(maxId + 1, static_cast<int>(objects.size()));
        for (const auto& o : objects)
            table.Set(o.ID(), &o);
    };
    index(ctx.points, src.points);
    index(ctx.lines, src.lines);
    index(ctx.areas, src.areas);
    // The block's colour and display flags go to its new elements.
    const unsigned flags = p->GetFlag() & (0x1000u | 0x100000u);
    auto add = [&](ElmRDXBase* e) {
        e->VkvAttribute().color = p->VkvAttribute().color;
        if (flags)
            e->SetFlagEx(flags);
        p->AddShape(e, true);
    };
    if (p->areas) {
        for (const VKAreaObj& a : src.areas) {
            auto* area = new ElmRDXArea;
            areaFill(ctx, a.ID(), *area);
            add(area);
        }
    } else {
        for (const VKLineObj& l : src.lines) {
            auto* line = new ElmRDXLine;
            lineFill(ctx, l.ID(), *line);
            add(line);
        }
    }
    p->source.reset();
    return true;
}

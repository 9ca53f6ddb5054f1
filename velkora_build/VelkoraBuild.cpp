#include "VelkoraBuild.h"

#include "VelkoraBlocks.h"
#include "VelkoraBuildCount.h"
#include "VelkoraIdTable.h"
#include "VelkoraKindTable.h"
#include "VelkoraReaper.h"
#include "VelkoraThreads.h"

#include <Figura.h>
#include <Nimbus.h>
#include <Ortho.h>
#include <Ortho3d.h>
#include <VKShape.h>
#include <VelkoraRoad.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <type_traits>
#include <typeinfo>
#include <cmath>
#include <thread>
#include <cstdio>
#include <memory>
#include <unordered_set>
#include <vector>

namespace {

// One row of the kind table while a build runs.
// The elements keep the ids they refer to (a feature's LinkID in NoLinkID, a crossing's BdID
// in NoBdID, a lane's ids in its No... fields) until the links are resolved, so that the read
// objects are not needed after their elements are built.
struct KindGroup
{
    ElementRDXDataBlock* block = nullptr;
    std::vector<ElmRDXBase*> elements; // table order
    VelkoraIdTable<ElmRDXBase*> elementById;
    long long counted = 0; // elements a counting build would have made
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
            for (ElmRDXBase* e : g.elements)
                delete e;
            delete g.block;
        }
    }

    KindGroup& group(int row) { return groups[row - 1]; }
};

const double kDeg90 = M_PI / 2.0;

// The object as Obj, or null. Objects are nearly always of exactly their table's class,
// which typeid tells at once; anything else goes through dynamic_cast.
template <class Obj>
const Obj* asObject(const VKBaseObj* o)
{
    if (!o)
        return nullptr;
    if (typeid(*o) == typeid(Obj))
        return static_cast<const Obj*>(o);
    return dynamic_cast<const Obj*>(o);
}

// An id kept in an unsigned link field until the links are resolved; 0 for none.
unsigned rawId(int id) { return id > 0 ? static_cast<unsigned>(id) : 0u; }

// ---- primitive tables ----------------------------------------------------------------

template <class Obj>
void fillPrimitiveTable(VelkoraIdTable<const Obj*>& table, const VelkoraFileData& data)
{
    table.Reserve(data.GetMaxId(), data.Count());
    for (int i = 0; i < data.Count(); ++i) {
        const Obj* obj = asObject<Obj>(data.Get(i));
        if (!obj)
            return;
        table.Set(obj->ID(), obj);
    }
}

// ---- fill steps ----------------------------------------------------------------------

bool pointFill(const BuildContext& ctx, int id, VKVPointValue& e)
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
    std::vector<int> chain;
    const VKLineObj* line = ctx.lines.Get(a->SLID());
    while (line) {
        if (isTaken(line->ID()))
            break;
        take(line->ID());
        chain.push_back(line->ID());
        if (line->ID() == a->ELID())
            break;
        line = ctx.lines.Get(line->FLID());
    }
    // The outline is made once at its size (lines are large, a grown array keeps up to twice).
    e.Reserve(static_cast<int>(chain.size()));
    for (const int lid : chain) {
        ElmRDXLine tmp;
        lineFill(ctx, lid, tmp);
        e.Add(tmp);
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
    // The circle of radius 0.2 map units across the direction h: at angle u the point
    // P + 0.2 (cos(h + 90°) sin(u + v), sin(h + 90°) sin(u + v), cos(u + v)), which is
    // P + cos u A + sin u B.
    const double ch = std::cos(h + kDeg90);
    const double sh = std::sin(h + kDeg90);
    const double sv = std::sin(va);
    const double cv = std::cos(va);
    Point3dCircle& circle = e.GetPoint3dCircle();
    circle.Center() = e.PID().GetNPoint();
    circle.SetRing(e.PID().GetNPoint(), ctx.param.ConvertVector(0.2 * ch * sv, 0.2 * sh * sv, 0.2 * cv),
                   ctx.param.ConvertVector(0.2 * ch * cv, 0.2 * sh * cv, -0.2 * sv), 360);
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
    s.Center() = ctx.param.Convert(bottom);
    t.Center() = ctx.param.Convert(top);
    // Ring offsets (cos(u + h) sin(90° + v) r, sin(u + h) sin(90° + v) r, cos(90° + v) r) for
    // u = 0°, 18°, ...: cos u A + sin u B plus a fixed height.
    const double r = p->Dim() / 2.0;
    const double k = std::sin(kDeg90 + va) * r;
    const GVector3d lift = ctx.param.ConvertVector(0.0, 0.0, std::cos(kDeg90 + va) * r);
    const GVector3d a = ctx.param.ConvertVector(std::cos(h) * k, std::sin(h) * k, 0.0);
    const GVector3d b = ctx.param.ConvertVector(-std::sin(h) * k, std::cos(h) * k, 0.0);
    s.SetRing(lift.Traver(s.Center()), a, b, 20);
    t.SetRing(lift.Traver(t.Center()), a, b, 20);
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

// The band's offset to its right side: the map offset w (cos(θ + 90°), sin(θ + 90°), 0) as a
// drawing offset; the left side lies as far the other way (θ - 90°).
void whiteLineSides(const BuildContext& ctx, const VKWhiteLineObj& o, ElmRDXInstWhiteLine& e)
{
    GPoint3d p1, p2;
    if (!lineEnds(ctx, o.LID(), p1, p2))
        return;
    const double theta = Ortho::GetAngle(GPoint(p1.x, p1.y), GPoint(p2.x, p2.y));
    const double w = o.Width() / 2.0;
    e.SetBand(ctx.param.ConvertVector(w * std::cos(theta + kDeg90), w * std::sin(theta + kDeg90), 0.0));
}

// The top edge lies Heigth above the line; the outer edge Width beside it, to the side Dir
// selects.
void curbLines(const BuildContext& ctx, const VKCurbStoneObj& o, ElmRDXInstCurbStone& e)
{
    GPoint3d p1, p2;
    if (!lineEnds(ctx, o.LID(), p1, p2))
        return;
    const double theta = Ortho::GetAngle(GPoint(p1.x, p1.y), GPoint(p2.x, p2.y));
    const double phi = o.Dir() == 1 ? theta - kDeg90 : theta + kDeg90;
    e.SetRise(ctx.param.ConvertVector(0.0, 0.0, o.Heigth()),
              ctx.param.ConvertVector(o.Width() * std::cos(phi), o.Width() * std::sin(phi), 0.0));
}

// ---- the builders --------------------------------------------------------------------

// One element built from one object, before it is entered in its kind group.
struct Built
{
    int row;
    int id;
    ElmRDXBase* element;
};

// A run of objects of one table, built on its own (possibly on another thread).
struct Chunk
{
    const VelkoraFileData* data = nullptr;
    int begin = 0;
    int end = 0;
    std::vector<Built> built;
    bool failed = false;      // an object of another class: the table is discarded
    bool outOfMemory = false; // the chunk could not be built
    bool skipped = false;     // cancelled before it started
    bool countOnly = false;   // count the elements per kind row instead of making them
    int counted[VelkoraKindRowCount + 1] = {};
};

// Keeps the ids a new element refers to until the links are resolved (see KindGroup).
template <class Obj>
void keepLinkIds(const Obj& o, int row, ElmRDXBase& e)
{
    if constexpr (std::is_base_of_v<VKInstBaseObj, Obj>) {
        static_cast<ElmRDXInstBase&>(e).NoLinkID() = rawId(o.LinkID());
        if constexpr (std::is_same_v<Obj, VKPedestrianCrossingObj>) {
            if (row == 19 || row == 20) // stripes and bicycle lanes
                static_cast<ElmRDXInstPedestrianCrossing&>(e).NoBdID() = rawId(o.BdID());
        }
    } else if constexpr (std::is_same_v<Obj, VKLaneObj>) {
        ElmRDXLane& l = static_cast<ElmRDXLane&>(e);
        l.NoDtlane() = rawId(o.DID());
        l.NoBNID() = rawId(o.BNID());
        l.NoFNID() = rawId(o.FNID());
        l.NoBLID() = rawId(o.BLID());
        l.NoFLID() = rawId(o.FLID());
        l.NoBLID2() = rawId(o.BLID2());
        l.NoBLID3() = rawId(o.BLID3());
        l.NoBLID4() = rawId(o.BLID4());
        l.NoFLID2() = rawId(o.FLID2());
        l.NoFLID3() = rawId(o.FLID3());
        l.NoFLID4() = rawId(o.FLID4());
        l.NoClossID() = rawId(o.ClossID());
    }
}

// Builds the elements of the chunk's objects. `fill` fills an element from its object;
// `typeOf` gives the object's type value for typed kinds. A table object of another class
// marks the chunk failed (its table is then discarded).
template <class Obj, class Elm, class Fill, class TypeOf>
void buildKind(Chunk& chunk, int fileTypeId, Fill fill, TypeOf typeOf)
{
    chunk.built.reserve(static_cast<std::size_t>(chunk.end - chunk.begin));
    for (int i = chunk.begin; i < chunk.end; ++i) {
        const Obj* obj = asObject<Obj>(chunk.data->Get(i));
        if (!obj) {
            for (Built& b : chunk.built)
                delete b.element;
            chunk.built.clear();
            chunk.failed = true;
            return;
        }
        const int row = VelkoraKindRowIndexFor(fileTypeId, typeOf(*obj)) + 1;
        if (chunk.countOnly) {
            ++chunk.counted[row];
            continue;
        }
        Elm* e = new Elm;
        chunk.built.push_back({row, obj->ID(), e});
        e->RDXID() = obj->ID();
        fill(*obj, *e);
        keepLinkIds(*obj, row, *e);
    }
}

void discard(Chunk& chunk)
{
    for (Built& b : chunk.built)
        delete b.element;
    chunk.built.clear();
    chunk.built.shrink_to_fit();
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
        for (int c = 0; c < count; ++c)
            discard(chunks[c]);
        return;
    }
    const int fileTypeId = data.ID();
    const VelkoraKindRow* rows = VelkoraKindTable();
    for (int r = 0; r < VelkoraKindRowCount; ++r) {
        if (rows[r].fileTypeId != fileTypeId)
            continue;
        ctx.groups[r].elementById.Reserve(data.GetMaxId(), data.Count());
    }
    // Room first, so that nothing below allocates: an element is in a group or in its chunk,
    // never in both, whatever runs out.
    std::size_t perRow[VelkoraKindRowCount + 1] = {};
    for (int c = 0; c < count; ++c)
        for (const Built& b : chunks[c].built)
            ++perRow[b.row];
    for (int r = 1; r <= VelkoraKindRowCount; ++r) {
        if (perRow[r] > 0)
            ctx.group(r).elements.reserve(ctx.group(r).elements.size() + perRow[r]);
    }
    for (int c = 0; c < count; ++c) {
        for (Built& b : chunks[c].built) {
            KindGroup& g = ctx.group(b.row);
            g.elements.push_back(b.element);
            // A later object of the same id takes the id's links; the earlier one links nothing.
            if (b.row >= 4) {
                if (ElmRDXBase* shadowed = g.elementById.Get(b.id))
                    static_cast<ElmRDXInstBase*>(shadowed)->NoLinkID() = 0;
            }
            g.elementById.Set(b.id, b.element);
        }
        chunks[c].built.clear();
        chunks[c].built.shrink_to_fit();
        for (int r = 1; r <= VelkoraKindRowCount; ++r)
            ctx.group(r).counted += chunks[c].counted[r];
    }
    for (int r = 0; r < VelkoraKindRowCount; ++r) {
        const VelkoraKindRow& row = rows[r];
        KindGroup& g = ctx.groups[r];
        if (row.fileTypeId != fileTypeId || g.block || (g.elements.empty() && g.counted == 0))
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

// The records the "エリア" and "ライン" blocks are built from, kept until both are shown: the
// read tables themselves when the build may take them, else copies of their records.
struct PrimitiveSource
{
    ChangeParam param;
    std::shared_ptr<const void> owner; // of the tables read in place
    std::vector<VelkoraFileData> tables;
    std::vector<VKPointObj> pointCopies;
    std::vector<VKLineObj> lineCopies;
    std::vector<VKAreaObj> areaCopies;
    // by id, ascending
    std::vector<const VKPointObj*> points;
    std::vector<const VKLineObj*> lines;
    std::vector<const VKAreaObj*> areas;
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

// False when `cancelled` said so on the way.
template <class Obj, class Cancelled>
bool copyRecords(std::vector<const Obj*>& refs, std::vector<Obj>& copies, Cancelled cancelled)
{
    copies.reserve(refs.size());
    for (const Obj* o : refs) {
        if ((copies.size() & 4095) == 0 && cancelled())
            return false;
        copies.push_back(*o);
    }
    for (std::size_t i = 0; i < refs.size(); ++i)
        refs[i] = &copies[i];
    return true;
}

// The rows after the 41: every area and every line of the primitive tables in blocks of their
// own, hidden at first and filled when first shown (most maps are never looked at that way,
// and the elements cost several times the records). They take no part in the links. With
// `take` the point, line and area tables move into the blocks' source instead of being copied;
// with an `owner` of the tables the records are read where they are. False (and no block
// added) when `cancelled` said so while the records were copied.
template <class Cancelled>
bool addPrimitiveBlocks(const BuildContext& ctx, ElmRDXFolderBlock& folder, VelkoraFileData* tables,
                        int count, bool take, const std::shared_ptr<const void>& owner, Cancelled cancelled)
{
    auto source = std::make_shared<PrimitiveSource>();
    ctx.lines.ForEachAscending([&](int, const VKLineObj* l) { source->lines.push_back(l); });
    ctx.areas.ForEachAscending([&](int, const VKAreaObj* a) { source->areas.push_back(a); });
    if (source->lines.empty() && source->areas.empty())
        return true;
    source->param = ctx.param;
    ctx.points.ForEachAscending([&](int, const VKPointObj* p) { source->points.push_back(p); });
    if (take) {
        source->tables.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const int id = tables[i].ID();
            if (id >= 1 && id <= 3)
                source->tables.push_back(std::move(tables[i])); // the objects stay where they are
        }
    } else if (owner) {
        source->owner = owner;
    } else if (!copyRecords(source->points, source->pointCopies, cancelled) ||
               !copyRecords(source->lines, source->lineCopies, cancelled) ||
               !copyRecords(source->areas, source->areaCopies, cancelled)) {
        return false;
    }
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
    return true;
}

// Calls f(i) for i in [0, n) on up to `threads` threads, a range of `step` at a time.
template <class F>
void forEachRange(std::size_t n, std::size_t step, int threads, F&& f)
{
    const std::size_t ranges = (n + step - 1) / step;
    VelkoraForEachOnThreads(ranges, std::max(1, std::min<int>(threads, static_cast<int>(ranges))),
                            [&](std::size_t r) {
                                for (std::size_t i = r * step, end = std::min(n, i + step); i < end; ++i)
                                    f(i);
                            });
}

// The elements hold the ids they refer to (KindGroup); each becomes a shape number. False when
// `cancelled` said so on the way (the links are then half made).
template <class Cancelled>
bool resolveLinks(BuildContext& ctx, int threads, Cancelled cancelled)
{
    KindGroup& lanes = ctx.group(3);
    std::atomic<bool> stop{false};
    auto stopNow = [&](std::size_t& visited) {
        if (stop.load(std::memory_order_relaxed))
            return true;
        if ((++visited & 4095) == 0 && cancelled())
            stop = true;
        return stop.load(std::memory_order_relaxed);
    };
    // Instance links, section by section (rows 4-41) and id by id from 1 up. The sections
    // resolve on all cores; then each lane is given its instances by one thread, in that
    // order.
    struct LinkRef
    {
        ElmRDXLane* lane;
        unsigned no;
    };
    constexpr int kFirstRow = 4;
    const std::size_t rows = static_cast<std::size_t>(VelkoraKindRowCount - kFirstRow + 1);
    std::vector<std::vector<LinkRef>> linksOf(rows);
    VelkoraForEachOnThreads(rows, threads, [&](std::size_t r) {
        KindGroup& g = ctx.group(kFirstRow + static_cast<int>(r));
        std::size_t visited = 0;
        g.elementById.ForEachAscending([&](int id, ElmRDXBase* element) {
            if (stopNow(visited))
                return;
            ElmRDXInstBase* inst = static_cast<ElmRDXInstBase*>(element);
            const int linkId = static_cast<int>(inst->NoLinkID());
            inst->NoLinkID() = 0;
            if (id < 1 || linkId <= 0)
                return;
            inst->NoLinkID() = resolve(lanes, linkId);
            if (inst->NoLinkID() != 0) {
                if (ElmRDXLane* lane = static_cast<ElmRDXLane*>(lanes.elementById.Get(linkId)))
                    linksOf[r].push_back({lane, inst->GetNo()});
            }
        });
    });
    if (stop || cancelled())
        return false;
    const int laneThreads = std::max(1, threads);
    VelkoraForEachOnThreads(static_cast<std::size_t>(laneThreads), laneThreads, [&](std::size_t t) {
        for (const std::vector<LinkRef>& links : linksOf)
            for (const LinkRef& l : links)
                if ((reinterpret_cast<std::uintptr_t>(l.lane) / alignof(ElmRDXLane)) % laneThreads == t)
                    l.lane->AddNoDereEB(l.no);
    });

    if (cancelled())
        return false;
    // Stripes and bicycle lanes point at their outer frame.
    const KindGroup& frames = ctx.group(18);
    for (int row : {19, 20}) {
        for (ElmRDXBase* element : ctx.group(row).elements) {
            auto* e = static_cast<ElmRDXInstPedestrianCrossing*>(element);
            e->NoBdID() = resolve(frames, static_cast<int>(e->NoBdID()));
        }
    }

    const KindGroup& dtlanes = ctx.group(1);
    const KindGroup& nodes = ctx.group(2);
    const KindGroup& crossings = ctx.group(10);
    auto id = [](unsigned raw) { return static_cast<int>(raw); };
    constexpr std::size_t kLaneStep = 4096;
    forEachRange(lanes.elements.size(), kLaneStep, threads, [&](std::size_t i) {
        if (i % kLaneStep == 0 && !stop && cancelled())
            stop = true;
        if (stop.load(std::memory_order_relaxed))
            return;
        ElmRDXLane* e = static_cast<ElmRDXLane*>(lanes.elements[i]);
        e->NoDtlane() = resolve(dtlanes, id(e->NoDtlane()));
        e->NoBNID() = resolve(nodes, id(e->NoBNID()));
        e->NoFNID() = resolve(nodes, id(e->NoFNID()));
        e->NoBLID() = resolve(lanes, id(e->NoBLID()));
        e->NoFLID() = resolve(lanes, id(e->NoFLID()));
        e->NoBLID2() = resolve(lanes, id(e->NoBLID2()));
        e->NoBLID3() = resolve(lanes, id(e->NoBLID3()));
        e->NoBLID4() = resolve(lanes, id(e->NoBLID4()));
        e->NoFLID2() = resolve(lanes, id(e->NoFLID2()));
        e->NoFLID3() = resolve(lanes, id(e->NoFLID3()));
        e->NoFLID4() = resolve(lanes, id(e->NoFLID4()));
        e->NoClossID() = resolve(crossings, id(e->NoClossID()));
    });
    return !stop;
}

} // namespace

namespace {

constexpr int kChunkObjects = 4096;

// What one build shares between its threads.
struct BuildRun
{
    explicit BuildRun(const VelkoraBuildOptions& o) : options(o) {}
    const VelkoraBuildOptions& options;
    long long total = 0; // records of the tables that make elements
    std::atomic<long long> done{0};
    std::mutex progressMutex;
    std::atomic<bool> outOfMemory{false};
    std::wstring outOfMemoryFile;

    bool cancelled() const { return options.cancel && options.cancel->load(std::memory_order_relaxed); }
    bool stopped() const { return outOfMemory.load(std::memory_order_relaxed) || cancelled(); }
    void report(long long records)
    {
        const long long now = done.fetch_add(records) + records;
        if (options.progress) {
            std::lock_guard<std::mutex> lock(progressMutex);
            options.progress(now, total);
        }
    }
};

void buildOne(const BuildContext& ctx, BuildRun& run, Chunk& chunk)
{
    if (run.stopped()) {
        chunk.skipped = true;
        return;
    }
    try {
        buildChunk(ctx, chunk);
        run.report(chunk.end - chunk.begin);
    } catch (const std::bad_alloc&) {
        discard(chunk);
        chunk.outOfMemory = true;
        run.outOfMemory = true;
    }
}

// Builds the feature tables `batch` (indices into tables) on up to `threads` threads, then
// enters their elements in table order. False when the run stopped (cancel, out of memory).
bool buildBatch(BuildContext& ctx, BuildRun& run, VelkoraFileData* tables, const std::vector<int>& batch)
{
    if (batch.empty())
        return true;
    std::vector<Chunk> chunks;
    std::vector<std::pair<std::size_t, int>> spans; // first chunk and chunk count per table
    std::vector<int> tableOf;                       // batch position of each chunk's table
    for (std::size_t k = 0; k < batch.size(); ++k) {
        const VelkoraFileData& data = tables[batch[k]];
        const std::size_t first = chunks.size();
        for (int b = 0; b < data.Count(); b += kChunkObjects) {
            Chunk c;
            c.data = &data;
            c.countOnly = run.options.counts != nullptr;
            c.begin = b;
            c.end = std::min(data.Count(), b + kChunkObjects);
            chunks.push_back(std::move(c));
            tableOf.push_back(static_cast<int>(k));
        }
        spans.emplace_back(first, static_cast<int>(chunks.size() - first));
    }
    // Tables are entered in their order as soon as all their chunks are built, and then
    // emptied (with releaseTables), so that the read objects of the whole batch and all its
    // elements are not held at once.
    std::unique_ptr<std::atomic<int>[]> remaining(new std::atomic<int>[batch.size()]);
    for (std::size_t k = 0; k < batch.size(); ++k)
        remaining[k] = spans[k].second;
    std::mutex commitMutex;
    std::size_t committed = 0;
    auto advance = [&] {
        std::lock_guard<std::mutex> lock(commitMutex);
        while (committed < batch.size() && remaining[committed].load() == 0 && !run.stopped()) {
            const std::size_t k = committed;
            try {
                commitTable(ctx, tables[batch[k]], chunks.data() + spans[k].first, spans[k].second);
            } catch (const std::bad_alloc&) {
                run.outOfMemoryFile = tables[batch[k]].FileName();
                run.outOfMemory = true;
                return;
            }
            if (run.options.releaseTables)
                tables[batch[k]].Clear();
            ++committed;
        }
    };
    auto buildAt = [&](const BuildContext& readOnly, int i) {
        Chunk& c = chunks[static_cast<std::size_t>(i)];
        buildOne(readOnly, run, c);
        if (!c.skipped && !c.outOfMemory && --remaining[tableOf[static_cast<std::size_t>(i)]] == 0)
            advance();
    };
    const int n = static_cast<int>(chunks.size());
    int threads = run.options.threads;
    if (threads <= 0)
        threads = static_cast<int>(std::thread::hardware_concurrency());
    threads = std::max(1, std::min(threads, n));
    const BuildContext& readOnly = ctx;
    if (threads == 1) {
        for (int i = 0; i < n; ++i)
            buildAt(readOnly, i);
    } else {
        VelkoraForEachOnThreads(static_cast<std::size_t>(n), threads,
                                [&](std::size_t i) { buildAt(readOnly, static_cast<int>(i)); });
    }
    advance(); // tables without records
    if (run.stopped()) {
        for (std::size_t k = 0; k < chunks.size(); ++k) {
            if (chunks[k].outOfMemory && run.outOfMemoryFile.empty())
                run.outOfMemoryFile = chunks[k].data->FileName();
        }
        if (run.outOfMemory) {
            for (Chunk& c : chunks)
                discard(c);
        } else {
            // A cancel ends now; the elements made so far are freed behind it.
            VelkoraFreeLater([chunks = std::move(chunks)]() mutable {
                for (Chunk& c : chunks)
                    discard(c);
            });
        }
        return false;
    }
    return true;
}

// Frees what of the context never reached the tree (the rest goes with the tree).
void freeUnplaced(BuildContext& ctx)
{
    for (KindGroup& g : ctx.groups) {
        for (ElmRDXBase* e : g.elements) {
            if (e && !e->GetParentBlock())
                delete e;
        }
        if (g.block && !g.block->GetParentBlock())
            delete g.block;
    }
    ctx.placed = true;
}

// Hands the context's elements and blocks to the reaper (none of them is in the tree).
void freeContextLater(BuildContext& ctx)
{
    std::size_t n = 0;
    for (const KindGroup& g : ctx.groups)
        n += g.elements.size() + 1;
    std::vector<GLShape*> shapes;
    shapes.reserve(n); // the only allocation: nothing is moved until it succeeded
    for (KindGroup& g : ctx.groups) {
        shapes.insert(shapes.end(), g.elements.begin(), g.elements.end());
        if (g.block)
            shapes.push_back(g.block);
        g.elements.clear();
        g.block = nullptr;
    }
    VelkoraFreeLater([shapes = std::move(shapes)] {
        for (GLShape* s : shapes)
            delete s;
    });
}

bool buildElements(GLShapeTable& table, const ChangeParam& param, VelkoraFileData* tables, int count,
                   BuildRun& run)
{
    BuildContext ctx;
    ctx.param = param;
    struct CancelCleanup
    {
        BuildContext& ctx;
        BuildRun& run;
        ~CancelCleanup()
        {
            if (ctx.placed || run.outOfMemory || !run.cancelled())
                return;
            try {
                freeContextLater(ctx);
            } catch (...) {
                // Left to the context, which frees what it still holds at once.
            }
        }
    } cancelCleanup{ctx, run};
    for (int i = 0; i < count; ++i) {
        if (buildsElements(tables[i].ID()))
            run.total += tables[i].Count();
    }
    ElmRDXFolderBlock* folder = nullptr;
    try {
        // Feature tables see the primitive tables listed before them: consecutive feature
        // tables are built together, and a primitive table waits for those before it.
        std::vector<int> batch;
        for (int i = 0; i < count; ++i) {
            const int id = tables[i].ID();
            if (isPrimitiveTable(id)) {
                if (!buildBatch(ctx, run, tables, batch))
                    return false;
                batch.clear();
                run.outOfMemoryFile = tables[i].FileName();
                fillPrimitive(ctx, tables[i]);
                run.outOfMemoryFile.clear();
            } else if (buildsElements(id)) {
                batch.push_back(i);
            }
        }
        if (!buildBatch(ctx, run, tables, batch) || run.cancelled())
            return false;

        folder = new ElmRDXFolderBlock;
        wchar_t name[32];
        std::swprintf(name, 32, L"LoadData%02d", table.GetGroup()->GetCount() + 1);
        folder->SetName(name);
        if (!table.AddShape(folder)) {
            delete folder;
            return false;
        }
        // Each block takes its elements before it joins the folder (the blocks on all cores),
        // so that joining numbers them in one walk, in the order they were made.
        const int threads = run.options.threads > 0 ? run.options.threads
                                                    : static_cast<int>(std::thread::hardware_concurrency());
        std::vector<KindGroup*> filled;
        for (KindGroup& g : ctx.groups)
            if (g.block)
                filled.push_back(&g);
        std::sort(filled.begin(), filled.end(), [](const KindGroup* a, const KindGroup* b) {
            return a->elements.size() > b->elements.size();
        });
        std::atomic<bool> stopped{false};
        VelkoraForEachOnThreads(filled.size(), std::max(1, threads), [&](std::size_t k) {
            KindGroup& g = *filled[k];
            std::size_t placed = 0;
            for (ElmRDXBase* e : g.elements) {
                if (stopped.load(std::memory_order_relaxed) || ((++placed & 4095) == 0 && run.cancelled())) {
                    stopped = true;
                    return;
                }
                if (e)
                    g.block->AddShape(e, true);
            }
        });
        if (!stopped) {
            for (KindGroup& g : ctx.groups)
                if (g.block)
                    folder->AddShape(g.block, true);
        }
        const auto cancelled = [&run] { return run.cancelled(); };
        if (stopped || !resolveLinks(ctx, std::max(1, threads), cancelled) ||
            (run.options.extraRows &&
             !addPrimitiveBlocks(ctx, *folder, tables, count, run.options.releaseTables,
                                 run.options.tablesOwner, cancelled))) {
            // Cancelled: the folder and whatever did not reach it go behind the build's end.
            std::vector<GLShape*> shapes;
            for (KindGroup& g : ctx.groups) {
                for (ElmRDXBase* e : g.elements) {
                    if (e && !e->GetParentBlock())
                        shapes.push_back(e);
                }
                if (g.block && !g.block->GetParentBlock())
                    shapes.push_back(g.block);
            }
            // Alone in the table, the folder lets go of its elements' numbers at once.
            if (table.TopShape() == folder && !folder->GetNextShape())
                table.DetachAll();
            else
                table.DetachShape(folder);
            shapes.push_back(folder);
            ctx.placed = true;
            VelkoraFreeLater([shapes = std::move(shapes)] {
                for (GLShape* shape : shapes)
                    delete shape;
            });
            return false;
        }
        ctx.placed = true;
        if (run.options.counts) {
            for (int r = 0; r < VelkoraKindRowCount; ++r)
                run.options.counts->rows[r] = ctx.groups[r].counted;
        }
    } catch (const std::bad_alloc&) {
        run.outOfMemory = true;
        if (run.outOfMemoryFile.empty())
            run.outOfMemoryFile = L"the map's elements";
        if (folder && folder->GetParentBlock()) {
            if (!ctx.placed)
                freeUnplaced(ctx);
            table.RemoveShape(folder);
        }
        return false;
    }
    // The primitive tables were needed up to here (the line and area rows copy what they use).
    if (run.options.releaseTables) {
        for (int i = 0; i < count; ++i)
            tables[i].Clear();
    }
    return true;
}

} // namespace

bool VelkoraBuildElements(GLShapeTable& table, const ChangeParam& param, VelkoraFileData* tables, int count,
                          int threads)
{
    VelkoraBuildOptions options;
    options.threads = threads;
    return VelkoraBuildElements(table, param, tables, count, options);
}

bool VelkoraBuildElements(GLShapeTable& table, const ChangeParam& param, VelkoraFileData* tables, int count,
                          const VelkoraBuildOptions& options, VelkoraBuildStatus* status)
{
    if (status)
        *status = VelkoraBuildStatus();
    if (!tables)
        return false;
    BuildRun run(options);
    const bool ok = buildElements(table, param, tables, count, run);
    if (status) {
        status->cancelled = !ok && !run.outOfMemory && run.cancelled();
        status->outOfMemory = run.outOfMemory;
        status->outOfMemoryFile = run.outOfMemoryFile;
    }
    return ok;
}

void VelkoraComputeArrow(const GPoint3d& p, const GPoint3d& q, double s, GPoint3d out[3])
{
    VKVComputeArrow(p, q, s, out);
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

// f(block) for each data block of `folder` on every core, the largest blocks first; one thread
// when the folder is small. Each block is visited by one thread.
template <class F>
void forEachDataBlockOnAllCores(ElmRDXFolderBlock& folder, F&& f)
{
    std::vector<ElementRDXDataBlock*> blocks;
    long long elements = 0;
    ForEachDataBlock(folder, [&](ElementRDXDataBlock& b) {
        blocks.push_back(&b);
        elements += b.GetCount();
    });
    const int threads = std::min<int>(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())),
                                      static_cast<int>(blocks.size()));
    if (threads <= 1 || elements < 65536) {
        for (ElementRDXDataBlock* b : blocks)
            f(*b);
        return;
    }
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const ElementRDXDataBlock* a, const ElementRDXDataBlock* b) {
                         return a->GetCount() > b->GetCount();
                     });
    VelkoraForEachOnThreads(blocks.size(), threads, [&](std::size_t k) { f(*blocks[k]); });
}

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

bool VelkoraSetArrowPoints(GLShapeTable& table, double s, const std::atomic<bool>* cancel)
{
    ElmRDXFolderBlock* folder = firstFolder(table);
    if (!folder)
        return false;
    std::atomic<bool> stop{false};
    // Lines and lanes make their arrow heads from their ends when they draw them; they keep
    // the length only.
    forEachDataBlockOnAllCores(*folder, [&](ElementRDXDataBlock& block) {
        std::size_t visited = 0;
        auto stopNow = [&] {
            if (stop.load(std::memory_order_relaxed))
                return true;
            if ((visited++ & 4095) == 0 && cancel && cancel->load(std::memory_order_relaxed)) {
                stop = true;
                return true;
            }
            return false;
        };
        if (stop.load(std::memory_order_relaxed))
            return;
        block.Touch(); // its arrow heads move
        if (block.GetBlockDataId() == 1113) {
            for (GLShape* e = block.TopShape(); e && !stopNow(); e = e->GetNextShape()) {
                if (ElmRDXLane* lane = e->GetID() == VKV_ID_LANE ? static_cast<ElmRDXLane*>(e)
                                                                 : dynamic_cast<ElmRDXLane*>(e))
                    lane->VkvAttribute().arrowLength = s;
            }
            return;
        }
        for (GLShape* e = block.TopShape(); e && !stopNow(); e = e->GetNextShape()) {
            if (e->GetID() == VKV_ID_LINE) { // the line rows' plain lines
                static_cast<ElmRDXLine*>(e)->VkvAttribute().arrowLength = s;
            } else if (e->GetID() == VKV_ID_AREA) {
                ElmRDXArea& area = *static_cast<ElmRDXArea*>(e);
                for (int i = 0; i < area.GetCount(); ++i)
                    area.Get(i)->VkvAttribute().arrowLength = s;
            } else if (ElmRDXInstBaseLine* l = VKVAsInstLine(e)) {
                l->LID().VkvAttribute().arrowLength = s;
            } else if (ElmRDXInstBaseArea* a = VKVAsInstArea(e)) {
                ElmRDXArea& area = a->AID();
                for (int i = 0; i < area.GetCount(); ++i)
                    area.Get(i)->VkvAttribute().arrowLength = s;
            }
        }
    });
    return !stop;
}

bool VelkoraSetDataColor(ElmRDXFolderBlock* folder, const GLColorTable& colors,
                         const std::atomic<bool>* cancel)
{
    if (!folder)
        return false;
    std::atomic<bool> stop{false};
    forEachDataBlockOnAllCores(*folder, [&](ElementRDXDataBlock& block) {
        if (stop.load(std::memory_order_relaxed))
            return;
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            stop = true;
            return;
        }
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
    return !stop;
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

int VelkoraBlockElementCount(const ElementRDXDataBlock& block)
{
    const auto* p = dynamic_cast<const PrimitiveBlock*>(&block);
    if (p && p->source)
        return static_cast<int>(p->areas ? p->source->areas.size() : p->source->lines.size());
    return block.GetCount();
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
        for (const auto* o : objects)
            maxId = std::max(maxId, o->ID());
        table.Reserve(maxId + 1, static_cast<int>(objects.size()));
        for (const auto* o : objects)
            table.Set(o->ID(), o);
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
        for (const VKAreaObj* a : src.areas) {
            auto* area = new ElmRDXArea;
            areaFill(ctx, a->ID(), *area);
            add(area);
        }
    } else {
        for (const VKLineObj* l : src.lines) {
            auto* line = new ElmRDXLine;
            lineFill(ctx, l->ID(), *line);
            add(line);
        }
    }
    p->source.reset();
    return true;
}

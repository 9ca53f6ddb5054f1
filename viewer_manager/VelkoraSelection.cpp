/*
 * Holds the selected record and draws it, the elements it names and the measured points on top of
 * the picture. Select resolves the record and stores either its element index or, when it has
 * none, primitives made from its points. Draw then fetches element primitives from the index on
 * every call. Element numbers are positions in the pick index, so Draw must get the index that
 * Select used.
 */
#include "VelkoraSelection.h"

#include "VelkoraLoadedMap.h"

#include <BrushworkGL.h>
#include <Figura.h>
#include <VKShape.h>
#include <VelkoraQuery.h>

namespace {

// Block flag bit that decides which of the two captured renderings Primitives returns.
constexpr unsigned kPeculiarFlag = 0x100000;

// Faces go first, then lines, then points, because with the depth test off later drawing covers
// earlier. A faceAlpha of 0 leaves the faces out.
void drawPass(const BrushworkGL& gl, const std::vector<VelkoraPickIndex::Primitive>& prims, double r,
              double g, double b, double faceAlpha, float width)
{
    // OpenGL keeps the polygon mode between draws, so both sides are set to filled here.
    gl.PolygonMode(GL_FRONT, GL_FILL);
    gl.PolygonMode(GL_BACK, GL_FILL);
    if (faceAlpha > 0) {
        gl.Begin(GL_TRIANGLES);
        gl.Color4d(r, g, b, faceAlpha);
        for (const auto& p : prims)
            if (p.kind == 3)
                for (int k = 0; k < 3; ++k)
                    gl.Vertex3d(p.v[k].x, p.v[k].y, p.v[k].z);
        gl.End();
    }
    gl.LineWidth(width);
    gl.Begin(GL_LINES);
    gl.Color4d(r, g, b, 1.0);
    for (const auto& p : prims)
        if (p.kind == 2)
            for (int k = 0; k < 2; ++k)
                gl.Vertex3d(p.v[k].x, p.v[k].y, p.v[k].z);
    gl.End();
    // Points are 4 pixels wider than the lines so that vertices stay visible on them: width 7
    // gives points of 11. Sizes must be set outside Begin and End.
    gl.PointSize(width + 4.0f);
    gl.Begin(GL_POINTS);
    gl.Color4d(r, g, b, 1.0);
    for (const auto& p : prims)
        if (p.kind == 1)
            gl.Vertex3d(p.v[0].x, p.v[0].y, p.v[0].z);
    gl.End();
}

// A dark rim first, then the colour: it stands out on any kind colour and on the ground.
void drawPrimitives(const BrushworkGL& gl, const std::vector<VelkoraPickIndex::Primitive>& prims,
                    unsigned long rgb, float width)
{
    // The rim pass is 4 pixels wider, leaving 2 dark pixels on each side of a line, and draws no
    // faces, so areas are not darkened.
    drawPass(gl, prims, 0.1, 0.1, 0.1, 0.0, width + 4.0f);
    // Red is in the lowest byte: 0x00FF80 gives red 128/255, green 1 and blue 0.
    drawPass(gl, prims, (rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, ((rgb >> 16) & 0xFF) / 255.0, 0.6,
             width);
}

// The highlight has to use the rendering its block is shown in, or it would not lie on what is
// drawn. A missing index or an element out of range counts as the normal rendering.
bool peculiarOf(const VelkoraPickIndex* index, int element)
{
    if (!index || element < 0 || element >= index->ElementCount())
        return false;
    const ElementRDXDataBlock* b = index->GetElement(element).block;
    return b && (b->GetFlag() & kPeculiarFlag) != 0;
}

// Elements a record's element names directly: nodes, dtlane, neighbouring lanes and crossing
// area of a lane, the lane of a feature, the outer frame of a crossing.
std::vector<int> referencedElements(const VelkoraPickIndex& pick, int element)
{
    std::vector<int> out;
    if (element < 0)
        return out;
    GLShape* shape = pick.GetElement(element).shape;
    GLShapeTable* table = shape ? shape->GetBelongingTable() : nullptr;
    if (!table)
        return out;
    auto add = [&](unsigned no) {
        // Number 0 means no reference. Shapes without an element, and the element itself, are
        // dropped too; an element named twice is listed twice.
        if (no == 0)
            return;
        const int e = pick.FindShape(table->GetShape(no));
        if (e >= 0 && e != element)
            out.push_back(e);
    };
    if (auto* lane = dynamic_cast<ElmRDXLane*>(shape)) {
        for (unsigned no : {lane->NoDtlane(), lane->NoBNID(), lane->NoFNID(), lane->NoBLID(), lane->NoFLID(),
                            lane->NoBLID2(), lane->NoBLID3(), lane->NoBLID4(), lane->NoFLID2(),
                            lane->NoFLID3(), lane->NoFLID4(), lane->NoClossID()})
            add(no);
    }
    // The type tests are independent, so a shape matching more than one adds the references of
    // each.
    if (auto* inst = dynamic_cast<ElmRDXInstBase*>(shape))
        add(inst->NoLinkID());
    if (auto* pc = dynamic_cast<ElmRDXInstPedestrianCrossing*>(shape))
        add(pc->NoBdID());
    return out;
}

// Primitives of a record that has no element: its points and the lines between them.
std::vector<VelkoraPickIndex::Primitive> recordPrimitives(const VelkoraLoadedMap& map,
                                                          const std::wstring& file, int id)
{
    std::vector<VelkoraPickIndex::Primitive> out;
    const int table = map.FindTable(file);
    if (!map.graph || table < 0)
        return out;
    const VelkoraRecordGeometry g = VelkoraGeometry(*map.graph, map.graph->Find(table, id));
    std::vector<GPoint3d> pts;
    // Map coordinates must pass through the map's own conversion to land where the elements are
    // drawn.
    for (const VelkoraMapPoint& p : g.Points)
        pts.push_back(map.param.Convert(p.Bx, p.Ly, p.H));
    for (std::size_t i = 0; i < pts.size(); ++i) {
        VelkoraPickIndex::Primitive pr;
        pr.kind = 1;
        pr.v[0] = pts[i];
        out.push_back(pr);
        // Each point gets a segment to the next, and the last one closes the ring only for an area
        // of at least three points. Three points give 0-1, 1-2 and 2-0 with an area, but 0-1 and
        // 1-2 without; a single point stays a point.
        const bool closing = i + 1 == pts.size();
        if (pts.size() < 2 || (closing && (!g.HasArea || pts.size() < 3)))
            continue;
        pr.kind = 2;
        pr.v[1] = pts[closing ? 0 : i + 1];
        out.push_back(pr);
    }
    return out;
}

} // namespace

// The measured points are not part of the selection and survive this.
void VelkoraSelection::Clear()
{
    m_fileName.clear();
    m_id = 0;
    m_element = -1;
    m_recordPrims.clear();
    m_referenced.clear();
}

void VelkoraSelection::Set(const std::wstring& fileName, int id, int element,
                           std::vector<VelkoraPickIndex::Primitive> recordPrimitives)
{
    m_fileName = fileName;
    m_id = id;
    m_element = element;
    m_recordPrims = std::move(recordPrimitives);
    // References belong to the previous element, so they must be set again after this call, as
    // Select does.
    m_referenced.clear();
}

bool VelkoraSelection::Select(const VelkoraLoadedMap& map, const std::wstring& fileName, int id)
{
    const int table = map.FindTable(fileName);
    // Returns before anything is stored, so a failed Select keeps the previous selection.
    if (!map.graph || table < 0 || !map.graph->Find(table, id).Valid())
        return false;
    const VelkoraPickIndex* pick = map.pick.get();
    const int element = pick ? pick->FindElement(fileName, id) : -1;
    // Points are converted now because Draw gets no map to look the record up in.
    Set(fileName, id, element,
        element >= 0 ? std::vector<VelkoraPickIndex::Primitive>{} : recordPrimitives(map, fileName, id));
    if (pick)
        SetReferenced(referencedElements(*pick, element));
    return true;
}

void VelkoraSelection::Draw(const VelkoraPickIndex* index) const
{
    if (IsEmpty() && m_measure.empty())
        return;
    const BrushworkGL& gl = BrushworkGL::Current();
    // Without this, parts of the highlight behind other elements would be hidden.
    gl.Disable(GL_DEPTH_TEST);
    if (!IsEmpty()) {
        // References come before the selection itself, which therefore wins where they overlap.
        if (index)
            for (int e : m_referenced)
                drawPrimitives(gl, index->Primitives(e, peculiarOf(index, e)), kReferenced, 5.0f);
        std::vector<VelkoraPickIndex::Primitive> own = m_recordPrims;
        if (index && m_element >= 0) {
            const auto prims = index->Primitives(m_element, peculiarOf(index, m_element));
            own.insert(own.end(), prims.begin(), prims.end());
        }
        drawPrimitives(gl, own, kHighlight, 7.0f);
    }
    if (!m_measure.empty()) {
        std::vector<VelkoraPickIndex::Primitive> prims;
        for (const GPoint3d& p : m_measure) {
            VelkoraPickIndex::Primitive q;
            q.kind = 1;
            q.v[0] = p;
            prims.push_back(q);
        }
        // Only a pair of measured points is joined by a line; any other number shows as points
        // alone.
        if (m_measure.size() == 2) {
            VelkoraPickIndex::Primitive q;
            q.kind = 2;
            q.v[0] = m_measure[0];
            q.v[1] = m_measure[1];
            prims.push_back(q);
        }
        drawPrimitives(gl, prims, kHighlight, 3.0f);
    }
    // Turned on regardless of its state before the call, so later drawing finds the depth test
    // enabled.
    gl.Enable(GL_DEPTH_TEST);
}

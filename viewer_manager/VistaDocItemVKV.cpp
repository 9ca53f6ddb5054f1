#include "VistaDocItemVKV.h"

#include "VelkoraBuild.h"
#include "VelkoraKindTable.h"
#include "VelkoraLoad.h"
#include "VelkoraLoadedMap.h"
#include "VistaVKV.h"
#include "VistaViewItemVKV.h"

#include <Figura.h>
#include <Nimbus.h>
#include <VKShape.h>

#include <filesystem>

struct VistaDocItemVKV::Holder
{
    NormalizedPointArray points;
    GLShapeDrawing elements;
    VelkoraTaskRunner runner;
    std::function<void()> folderLoaded;
    mutable std::shared_mutex mutex;
    std::vector<VelkoraDiagnostic> diagnostics;
    std::shared_ptr<VelkoraLoadedMap> loaded;
};

VistaDocItemVKV::VistaDocItemVKV() : m_holder(new Holder)
{
    // The element table starts with the default colours, as the manager sets them at start-up.
    GLColorTable& dst = m_holder->elements.Property().ColorTable();
    const GLColorTable& src = VistaVKV::Instance().Property().ColorTable();
    for (short i = 0; i < src.Count(); ++i) {
        if (const GLColorInfo* c = src.Get(i))
            dst.Add(c->GetName(), c->Get(), c->GetAlpha());
    }
}

VistaDocItemVKV::~VistaDocItemVKV() { delete m_holder; }

NormalizedPointArray& VistaDocItemVKV::GetNPoints() { return m_holder->points; }

const NormalizedPointArray& VistaDocItemVKV::GetNPoints() const { return m_holder->points; }

GLShapeDrawing& VistaDocItemVKV::GetRDXElmDB() { return m_holder->elements; }

const GLShapeDrawing& VistaDocItemVKV::GetRDXElmDB() const { return m_holder->elements; }

VistaVKV& VistaDocItemVKV::GetAppVKV() const
{
    if (VistaVKV* app = dynamic_cast<VistaVKV*>(GetApp()))
        return *app;
    return VistaVKV::Instance();
}

AppConfig& VistaDocItemVKV::GetAppConfig() const { return GetAppVKV().GetAppConfig(); }

Manager* VistaDocItemVKV::GetManager() const { return GetAppVKV().GetManager(); }

VistaViewItemVKV* VistaDocItemVKV::GetViewVKV() const
{
    return dynamic_cast<VistaViewItemVKV*>(GetViewItem(0));
}

std::shared_mutex& VistaDocItemVKV::DataMutex() const { return m_holder->mutex; }

std::vector<VelkoraDiagnostic>& VistaDocItemVKV::LoadDiagnostics() { return m_holder->diagnostics; }

const std::vector<VelkoraDiagnostic>& VistaDocItemVKV::LoadDiagnostics() const
{
    return m_holder->diagnostics;
}

std::shared_ptr<VelkoraLoadedMap> VistaDocItemVKV::LoadedMap() const { return m_holder->loaded; }

void VistaDocItemVKV::SetLoadedMap(std::shared_ptr<VelkoraLoadedMap> map)
{
    m_holder->loaded = std::move(map);
}

void VistaDocItemVKV::SetTaskRunner(VelkoraTaskRunner runner) { m_holder->runner = std::move(runner); }

void VistaDocItemVKV::SetFolderLoadedHook(std::function<void()> hook)
{
    m_holder->folderLoaded = std::move(hook);
}

namespace {

bool runTask(const VelkoraTaskRunner& runner, VelkoraLoadTask& task)
{
    if (runner)
        return runner(task);
    VelkoraLoadMonitor monitor;
    return task.Loop(monitor);
}

} // namespace

bool VistaDocItemVKV::LoadFilePoint(const std::wstring& path)
{
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(std::filesystem::path(path), ec))
        return false;
    RemovePoints();
    VelkoraPointTask task(*this, path);
    return runTask(m_holder->runner, task);
}

bool VistaDocItemVKV::LoadVelkoraFolder(const std::wstring& folder, VelkoraFormatVersion version)
{
    VelkoraFolderTask task(*this, folder, version);
    if (runTask(m_holder->runner, task)) {
        VelkoraInspectTask inspect(*this);
        runTask(m_holder->runner, inspect);
        if (m_holder->folderLoaded)
            m_holder->folderLoaded();
        if (VistaViewItemVKV* view = GetViewVKV())
            view->UpdateView();
    }
    return true;
}

bool VistaDocItemVKV::MakeChangeParam(ChangeParam* out) const
{
    if (!out || !m_holder->points.isNormalized())
        return false;
    GPoint3d mn, mx;
    m_holder->points.GetMinMax(mn, mx);
    out->origin = GPoint3d((mn.x + mx.x) / 2.0, (mn.y + mx.y) / 2.0, (mn.z + mx.z) / 2.0);
    out->scale = m_holder->points.GetScale();
    out->axisChanged = m_holder->points.IsAxisChanged();
    return true;
}

bool VistaDocItemVKV::AddVelkoraData(VelkoraFileData* tables, int count)
{
    if (!tables)
        return false;
    ChangeParam param;
    if (!MakeChangeParam(&param))
        return false;
    return VelkoraBuildElements(m_holder->elements, param, tables, count);
}

namespace {

ElmRDXFolderBlock* firstFolder(GLShapeDrawing& table)
{
    return dynamic_cast<ElmRDXFolderBlock*>(table.TopShape());
}

// The high bits of `flag` go to the first folder and its blocks, the full value to the elements
// of its data blocks; set or cleared. False when the table's first shape is not a folder.
bool ApplyShapeFlag(GLShapeDrawing& table, unsigned int flag, bool set)
{
    ElmRDXFolderBlock* folder = firstFolder(table);
    if (!folder)
        return false;
    const unsigned high = flag & ~0xFFFu;
    set ? folder->SetFlag(high) : folder->ClearFlag(high);
    for (GLShape* child = folder->TopShape(); child; child = child->GetNextShape()) {
        set ? child->SetFlag(high) : child->ClearFlag(high);
        if (child->GetID() != 1103)
            continue;
        ElementRDXDataBlock* block = dynamic_cast<ElementRDXDataBlock*>(child);
        if (!block)
            continue;
        for (GLShape* e = block->TopShape(); e; e = e->GetNextShape()) {
            if (VKVFigura* f = dynamic_cast<VKVFigura*>(e))
                set ? f->SetFlagEx(flag) : f->ClearFlagEx(flag);
        }
    }
    return true;
}

} // namespace

bool VistaDocItemVKV::SetShapeFlagRDXElmDB(unsigned int flag)
{
    return ApplyShapeFlag(m_holder->elements, flag, true);
}

bool VistaDocItemVKV::ClearShapeFlagRDXElmDB(unsigned int flag)
{
    return ApplyShapeFlag(m_holder->elements, flag, false);
}

bool VistaDocItemVKV::SetRDXArrowPoint(double size)
{
    double s = 0.0;
    if (!m_holder->points.ToNormalValue(size, s))
        return false;
    GLShapeDrawing& table = m_holder->elements;
    ElmRDXFolderBlock* folder = firstFolder(table);
    if (!folder)
        return false;
    for (GLShape* child = folder->TopShape(); child; child = child->GetNextShape()) {
        if (child->GetID() != 1103)
            continue;
        ElementRDXDataBlock* block = dynamic_cast<ElementRDXDataBlock*>(child);
        if (!block)
            continue;
        if (block->GetBlockDataId() == 1113) {
            for (GLShape* e = block->TopShape(); e; e = e->GetNextShape()) {
                ElmRDXLane* lane = dynamic_cast<ElmRDXLane*>(e);
                if (!lane)
                    continue;
                const ElmRDXNode* b = dynamic_cast<const ElmRDXNode*>(table.GetShape(lane->NoBNID()));
                const ElmRDXNode* f = dynamic_cast<const ElmRDXNode*>(table.GetShape(lane->NoFNID()));
                if (b && f)
                    VelkoraComputeArrow(b->PID().GetNPoint(), f->PID().GetNPoint(), s,
                                        lane->VkvAttribute().arrowPoint);
            }
            continue;
        }
        for (GLShape* e = block->TopShape(); e; e = e->GetNextShape()) {
            if (ElmRDXInstBaseLine* l = dynamic_cast<ElmRDXInstBaseLine*>(e)) {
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
    }
    return true;
}

bool VistaDocItemVKV::SetRDXDataColor(ElmRDXFolderBlock* folder)
{
    if (!folder)
        return false;
    const GLColorTable& colors = m_holder->elements.Property().ColorTable();
    for (GLShape* child = folder->TopShape(); child; child = child->GetNextShape()) {
        if (child->GetID() != 1103)
            continue;
        ElementRDXDataBlock* block = dynamic_cast<ElementRDXDataBlock*>(child);
        if (!block)
            continue;
        const int index = VelkoraKindColorIndex(block->GetBlockDataId(), block->GetBlockDataType());
        if (index < 0)
            continue;
        const GLColorInfo* entry = colors.Get(static_cast<short>(index));
        if (!entry)
            continue;
        block->Attribute().color = static_cast<short>(index);
        block->VkvAttribute().colorIndex = index;
        const unsigned long value = entry->Get();
        BrushworkColorData& c = block->VkvAttribute().color;
        c.alpha = entry->GetAlpha();
        c.red = static_cast<unsigned char>(value & 0xFF);
        c.green = static_cast<unsigned char>((value >> 8) & 0xFF);
        c.blue = static_cast<unsigned char>((value >> 16) & 0xFF);
        block->SetDataColor(c);
    }
    return true;
}

ElmRDXFolderBlock* VistaDocItemVKV::GetLastFolder()
{
    ElmRDXFolderBlock* last = nullptr;
    for (GLShape* s = m_holder->elements.TopShape(); s; s = s->GetNextShape()) {
        ElmRDXFolderBlock* f = dynamic_cast<ElmRDXFolderBlock*>(s);
        if (!f)
            break;
        last = f;
    }
    return last;
}

void VistaDocItemVKV::RemoveAll()
{
    RemovePoints();
    RemoveVelkora();
}

void VistaDocItemVKV::RemovePoints() { m_holder->points.RemoveAll(); }

void VistaDocItemVKV::RemoveVelkora()
{
    m_holder->loaded.reset();
    m_holder->elements.RemoveAll();
}

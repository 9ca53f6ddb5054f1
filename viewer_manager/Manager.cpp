#include "Manager.h"

#include "VelkoraFollowUp.h"

#include "BaseViewPane.h"
#include "TabulaCtrlOperationRDX.h"
#include "VelkoraLoad.h"
#include "VelkoraLoadedMap.h"
#include "VistaDocItemVKV.h"
#include "VistaVKV.h"
#include "VistaViewItemVKV.h"
#include "WaitEventRDX.h"

#include <Figura.h>
#include <Lumen.h>
#include <Nimbus.h>
#include <Utensil.h>
#include <VKShape.h>
#include <VelkoraBlocks.h>

#include <VelkoraBuild.h>
#include <VelkoraRoad.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QClipboard>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace {
constexpr unsigned kPeculiarFlag = 0x100000;
constexpr unsigned kArrowFlag = 0x1000;
} // namespace

struct Manager::Data
{
    Manager* owner = nullptr;
    VistaVKV* app = nullptr;
    VistaDocItemVKV* doc = nullptr;
    VistaViewItemVKV* view = nullptr;
    QPointer<QMainWindow> frame;
    QPointer<QWidget> bar;
    QPointer<QAbstractButton> button;
    QPointer<BaseViewPane> pane;
    TabulaCtrlOperationRDX operation;
    ManagerLoadReport report;
    bool reportProblems = true;
    bool lastTaskCancelled = false;
    bool lastTaskOutOfMemory = false;
    bool paneSized = false;
    std::function<std::wstring()> selectionText;
    std::function<void(bool, bool)> loadFinished;
    std::wstring loadedFolder;
    VelkoraFormatVersion loadedVersion = VelkoraFormatDetect;
    std::wstring startFolder;
    Manager::LoadSummary summary;
};

// What a reload keeps: in map coordinates where the new map may be placed differently.
struct Manager::KeptView
{
    bool valid = false;
    ChangeParam param;
    GMatrix3d eye;
    GPoint3d eyeMap, targetMap, up;
    bool twoD = false;
    GRect area2d;
    bool hasModelPoint = false;
    GPoint3d modelMap;
    bool peculiar = false;
    bool arrows = false;
    struct Block
    {
        bool draw = true;
        short colorIndex = 0;
        BrushworkColorData color;
    };
    std::map<std::pair<int, int>, Block> blocks;
};

Manager::Manager() : m_data(new Data), m_inspect(nullptr)
{
    m_data->owner = this;
    m_data->app = &VistaVKV::Instance();
    m_data->app->SetManager(this);
    m_data->pane = new BaseViewPane;
}

Manager::~Manager()
{
    if (m_data->doc) {
        m_data->doc->SetFolderLoadedHook({});
        m_data->doc->SetTaskRunner({});
    }
    if (m_data->app->GetManager() == this)
        m_data->app->SetManager(nullptr);
    destroyInspection();
    BaseViewPane* pane = m_data->pane.data();
    if (pane)
        pane->SetOperation(nullptr);
    delete m_data; // the operation goes first, then the pane
    delete pane;
}

bool Manager::Init(QMainWindow* frame, QWidget* bar, QAbstractButton* button)
{
    if (!frame || !bar)
        return false;
    m_data->frame = frame;
    m_data->bar = bar;
    m_data->button = button;

    Vista* app = Vista::GetApp();
    m_data->doc = app ? dynamic_cast<VistaDocItemVKV*>(app->GetDocItem(0)) : nullptr;
    m_data->view = app ? dynamic_cast<VistaViewItemVKV*>(app->GetActiveViewItem()) : nullptr;
    if (!m_data->doc || !m_data->view)
        return false;

    // The ribbon lives above this library: its print preview is switched off by name.
    QMetaObject::invokeMethod(bar, "EnablePrintPreview", Qt::DirectConnection, Q_ARG(bool, false));

    double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
    Lumen& lumen = m_data->view->GetGLView();
    lumen.getPerspectiveParam(fovy, aspect, zNear, zFar);
    lumen.setPerspectiveParam(fovy, aspect, zNear / 2.0, zFar);

    // Both loading stages run behind a wait dialog owned by the frame.
    m_data->doc->SetTaskRunner([this](VelkoraLoadTask& task) {
        bool cancelled = false, outOfMemory = false;
        const bool ok = RunLoadTaskInWaitDialog(task, m_data->frame.data(), &cancelled, &outOfMemory);
        m_data->lastTaskCancelled = m_data->lastTaskCancelled || cancelled;
        m_data->lastTaskOutOfMemory = m_data->lastTaskOutOfMemory || outOfMemory;
        return ok;
    });

    SetDefault();
    CreateDockablePane(frame);
    initInspection(frame);
    return true;
}

void Manager::SetDefault()
{
    if (!m_data->doc)
        return;
    GLColorTable& dst = m_data->doc->GetRDXElmDB().Property().ColorTable();
    const GLColorTable& src = m_data->app->Property().ColorTable();
    dst.Clear();
    for (short i = 0; i < src.Count(); ++i) {
        const GLColorInfo* info = src.Get(i);
        if (info)
            dst.Add(info->GetName(), info->Get(), info->GetAlpha());
    }
}

bool Manager::CreateDockablePane(QMainWindow* frame)
{
    if (!frame || !m_data->doc)
        return false;
    BaseViewPane* pane = m_data->pane.data();
    if (!pane)
        return false;
    if (!pane->Create(L"Velkora一覧", frame))
        return false;
    pane->SetFrame(frame);
    pane->SetOperation(&m_data->operation);
    m_data->operation.SetTabulaCtrl(&pane->GetTabulaCtrl());
    m_data->operation.SetMessageParent(frame);
    // The list tells of its changes; the manager repaints and relabels the ribbon button.
    QObject::connect(&m_data->operation, &TabulaCtrlOperationRDX::BlocksChanged, &m_data->operation, [this] {
        FillShownBlocks();
        UpdateView();
    });
    QObject::connect(&m_data->operation, &TabulaCtrlOperationRDX::PaneHidden, &m_data->operation,
                     [this] { SetRibbonButtonText(L"データ一覧 OFF"); });
    m_data->operation.Bind(&m_data->doc->GetRDXElmDB());
    m_data->doc->SetFolderLoadedHook([this] { m_data->operation.Refresh(); });

    pane->setAllowedAreas(Qt::AllDockWidgetAreas);
    frame->addDockWidget(Qt::LeftDockWidgetArea, pane);
    pane->hide();
    return true;
}

// ---------------------------------------------------------------------------------------------

bool Manager::LoadVelkoraData(VelkoraFormatVersion version)
{
    if (IsLoadData()) {
        const int answer = UtensilPrompt::MessageBox(
            m_data->frame.data(), L"現在のデータを破棄して別のファイルを読み込みますか？\n", L"確認",
            UTENSIL_MB_YESNO);
        if (answer != UTENSIL_IDYES)
            return false;
    }
    std::wstring prompt = L"Velkoraデータのフォルダを選択してください\n";
    if (version == VelkoraFormat100)
        prompt += L"VelkoraFormat version 1.00";
    else if (version == VelkoraFormat110)
        prompt += L"VelkoraFormat version 1.10";
    // The dialog starts in the folder of the last load.
    const std::wstring& start = m_data->startFolder;
    CFolderDialog dialog(start, CFolderDialog::BIF_RETURNONLYFSDIRS, nullptr);
    dialog.SetTitle(prompt);
    if (dialog.DoModal() != 1)
        return false;
    return LoadVelkoraData(version, dialog.GetFolderPath(), false);
}

bool Manager::LoadVelkoraData(VelkoraFormatVersion version, const std::wstring& folder)
{
    // One spelling of a folder for the title, the status bar and the recent list.
    const QString path = QString::fromStdWString(folder);
    const std::wstring clean =
        path.isEmpty() ? folder : QDir::cleanPath(QDir(path).absolutePath()).toStdWString();
    return LoadVelkoraData(version, clean, true);
}

namespace {

// The point table exists and holds a line after its header: what a reload needs before it
// lets go of the map on screen.
bool pointTableHasRecords(const std::wstring& path)
{
    QFile f(QString::fromStdWString(path));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(1 << 16);
    int lines = 0;
    for (const QByteArray& line : head.split('\n'))
        if (!line.trimmed().isEmpty() && ++lines >= 2)
            return true;
    return false;
}

} // namespace

bool Manager::ReloadVelkoraData()
{
    const std::wstring folder = m_data->loadedFolder;
    ManagerLoadReport& report = m_data->report;
    if (folder.empty() || !IsLoadData()) {
        report = ManagerLoadReport();
        report.reason = L"再読込するデータがありません。";
        return false;
    }
    const std::wstring pointPath = Utensil::JoinPath(folder, L"point.csv");
    std::wstring reason;
    if (!Utensil::ExistsFolder(folder))
        reason = L"フォルダが見つかりません: " + folder;
    else if (!Utensil::ExistsFile(pointPath))
        reason = L"point.csv が見つかりません: " + pointPath;
    else if (!pointTableHasRecords(pointPath))
        reason = L"point.csv に点データがありません: " + pointPath;
    if (!reason.empty()) {
        report = ManagerLoadReport();
        report.shown = true; // the map on screen stays
        report.reason = reason;
        if (m_data->loadFinished)
            m_data->loadFinished(false, true);
        return false;
    }
    const bool quiet = m_data->reportProblems;
    m_data->reportProblems = false; // a reload tells the status bar only
    const bool ok = LoadVelkoraData(m_data->loadedVersion, folder, false, true);
    m_data->reportProblems = quiet;
    return ok;
}

VelkoraFormatVersion Manager::DetectVersion(const std::wstring& folder)
{
    return VelkoraDetectLayout(std::filesystem::path(VelkoraToUtf8(folder)));
}

const std::wstring& Manager::GetLoadedFolder() const { return m_data->loadedFolder; }

VelkoraFormatVersion Manager::GetLoadedVersion() const { return m_data->loadedVersion; }

const Manager::LoadSummary& Manager::GetLastLoadSummary() const { return m_data->summary; }

void Manager::SetLoadFinishedHook(std::function<void(bool, bool)> hook)
{
    m_data->loadFinished = std::move(hook);
}

void Manager::SetStartFolder(const std::wstring& folder) { m_data->startFolder = folder; }

void Manager::keepView(KeptView& kept) const
{
    VistaDocItemVKV* doc = m_data->doc;
    if (!doc || !m_data->view || !IsLoadData() || !doc->MakeChangeParam(&kept.param))
        return;
    kept.valid = true;
    Lumen& lumen = m_data->view->GetGLView();
    kept.twoD = lumen.Is2DMode();
    if (kept.twoD)
        lumen.GetViewArea2d(kept.area2d);
    kept.eye = lumen.getEyeMatrix();
    GPoint3d ev[3];
    lumen.getEyeVector(ev);
    ToMapCoordinates(ev[0], kept.eyeMap);
    ToMapCoordinates(ev[1], kept.targetMap);
    kept.up = ev[2];
    kept.hasModelPoint =
        m_data->view->IsModelPoint() && ToMapCoordinates(m_data->view->GetModelPoint(), kept.modelMap);
    kept.peculiar = IsRDXDataPeculiar();
    kept.arrows = IsRDXDataArrow();
    ForEachDataBlock(doc->GetRDXElmDB(), [&kept](ElementRDXDataBlock& block) {
        KeptView::Block& b = kept.blocks[{block.GetBlockDataId(), block.GetBlockDataType()}];
        b.draw = block.IsDrawFlag();
        b.colorIndex = block.Attribute().color;
        b.color = block.VkvAttribute().color;
    });
}

void Manager::restoreView(const KeptView& kept)
{
    VistaDocItemVKV* doc = m_data->doc;
    ChangeParam param;
    if (!kept.valid || !doc || !m_data->view || !doc->MakeChangeParam(&param))
        return;
    const bool samePlace = param.origin == kept.param.origin && param.scale == kept.param.scale &&
                           param.axisChanged == kept.param.axisChanged;
    Lumen& lumen = m_data->view->GetGLView();
    if (samePlace) {
        lumen.setEyeMatrix(kept.eye);
    } else {
        GPoint3d pts[3] = {param.Convert(kept.eyeMap), param.Convert(kept.targetMap), kept.up};
        lumen.setEyeMatrix(pts);
    }
    if (kept.twoD) {
        lumen.Set2DMode(true);
        GRect area = kept.area2d;
        if (!samePlace) {
            GPoint3d a, b;
            ToMapCoordinates(GPoint3d(area.P0().x, area.P0().y, 0), a);
            ToMapCoordinates(GPoint3d(area.P1().x, area.P1().y, 0), b);
            const GPoint3d p = param.Convert(a), q = param.Convert(b);
            area = GRect(std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y));
        }
        lumen.ZoomArea2d(area);
    }
    if (kept.hasModelPoint) {
        // Only where a point of the new map stands.
        const GPoint3d m = param.Convert(kept.modelMap);
        NormalizedPointArraySet set;
        set.Add(doc->GetNPoints());
        GPoint3d found, foundMap;
        int array = 0;
        if (set.FindXY(m, 0, found, array) >= 0 && ToMapCoordinates(found, foundMap) &&
            Ortho::GetDistance(foundMap, kept.modelMap) < 1e-3)
            m_data->view->SetModelPoint(found);
    }
    for (GLShape* top = doc->GetRDXElmDB().TopShape(); top; top = top->GetNextShape()) {
        auto* folder = dynamic_cast<ElmRDXFolderBlock*>(top);
        if (!folder)
            continue;
        for (GLShape* child = folder->TopShape(); child; child = child->GetNextShape()) {
            auto* block = dynamic_cast<ElementRDXDataBlock*>(child);
            if (!block)
                continue;
            auto it = kept.blocks.find({block->GetBlockDataId(), block->GetBlockDataType()});
            if (it == kept.blocks.end())
                continue;
            block->SetDraw(it->second.draw);
            block->Attribute().color = it->second.colorIndex;
            block->VkvAttribute().colorIndex = it->second.colorIndex;
            block->VkvAttribute().color = it->second.color;
            block->SetDataColor(it->second.color);
        }
    }
    SetRDXDataPeculiar(kept.peculiar);
    SetRDXDataArrow(kept.arrows);
}

bool Manager::FillShownBlocks()
{
    VistaDocItemVKV* doc = m_data->doc;
    if (!doc)
        return false;
    bool filled = false;
    std::vector<ElementRDXDataBlock*> blocks;
    ForEachDataBlock(doc->GetRDXElmDB(), [&](ElementRDXDataBlock& block) {
        if (block.IsDrawFlag() && VelkoraFillPrimitiveBlock(block)) {
            filled = true;
            blocks.push_back(&block);
        }
    });
    if (filled)
        doc->SetRDXArrowPoint(GetRDXDataArrowSize());
    // What they draw becomes pickable too.
    if (const std::shared_ptr<VelkoraLoadedMap> map = doc->LoadedMap(); map && map->pick)
        for (ElementRDXDataBlock* block : blocks)
            map->pick->Append(block);
    return filled;
}

long long Manager::countElements() const
{
    long long count = 0;
    if (!m_data->doc)
        return 0;
    for (GLShape* top = m_data->doc->GetRDXElmDB().TopShape(); top; top = top->GetNextShape()) {
        auto* folder = dynamic_cast<ElmRDXFolderBlock*>(top);
        if (!folder)
            continue;
        for (GLShape* child = folder->TopShape(); child; child = child->GetNextShape())
            if (auto* block = dynamic_cast<ElementRDXDataBlock*>(child))
                count += block->GetCount();
    }
    return count;
}

bool Manager::LoadVelkoraData(VelkoraFormatVersion version, const std::wstring& folder, bool confirm,
                              bool reload)
{
    if (confirm && IsLoadData()) {
        const int answer = UtensilPrompt::MessageBox(
            m_data->frame.data(), L"現在のデータを破棄して別のファイルを読み込みますか？\n", L"確認",
            UTENSIL_MB_YESNO);
        if (answer != UTENSIL_IDYES)
            return false;
    }
    VistaDocItemVKV* doc = m_data->doc;
    if (!doc)
        return false;
    ManagerLoadReport& report = m_data->report;
    report = ManagerLoadReport();
    m_data->lastTaskCancelled = false;
    m_data->lastTaskOutOfMemory = false;

    m_data->startFolder = folder;
    const bool peculiar = IsLoadData() && IsRDXDataPeculiar();
    KeptView kept;
    if (reload)
        keepView(kept);
    const auto started = std::chrono::steady_clock::now();

    doc->RemoveAll();
    DocPaneRDXViewUpdate();
    if (m_data->view) {
        m_data->view->RemoveAll();
        // The old map leaves the view now: sky and plane until the new one is there.
        Lumen& lumen = m_data->view->GetGLView();
        lumen.UpdateView();
        if (QWidget* pane = lumen.PaneWnd())
            pane->repaint();
    }
    ClearSelection();

    bool ok = loadStages(version, folder);
    // Reading or building that ran out of memory fails the load whatever it left.
    for (const VelkoraDiagnostic& d : doc->LoadDiagnostics())
        if (d.Code == VelkoraDiagnosticCode::OutOfMemory)
            m_data->lastTaskOutOfMemory = true;
    if (m_data->lastTaskOutOfMemory) {
        // What a stage left behind goes, and the program goes on without a map.
        ok = false;
        doc->RemoveAll();
        DocPaneRDXViewUpdate();
        report = ManagerLoadReport();
        report.reason = L"メモリが不足しているため読み込めませんでした。\n" + folder;
    }
    if (ok) {
        if (peculiar)
            SetRDXDataPeculiar(true);
        if (reload && kept.valid) {
            restoreView(kept);
            FillShownBlocks();
            DocPaneRDXViewUpdate();
        } else {
            SetGLViewHomePosition(2);
        }
        // A reload reads the layout that was read, whatever was asked for first.
        const VelkoraFormatVersion read = report.layout != VelkoraFormatDetect ? report.layout : version;
        m_data->loadedFolder = folder;
        m_data->loadedVersion = read;
        LoadSummary& sum = m_data->summary;
        sum.folder = folder;
        sum.version = read;
        sum.records = doc->LoadRecordCount();
        sum.elements = countElements();
        sum.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    UpdateView();
    showReport();
    if (m_data->loadFinished)
        m_data->loadFinished(ok, reload);
    return ok;
}

bool Manager::loadStages(VelkoraFormatVersion version, const std::wstring& folder)
{
    VistaDocItemVKV* doc = m_data->doc;
    ManagerLoadReport& report = m_data->report;
    if (!Utensil::ExistsFolder(folder)) {
        report.reason = L"フォルダが見つかりません。\n" + folder;
        return false;
    }
    const std::wstring pointPath = Utensil::JoinPath(folder, L"point.csv");
    if (!Utensil::ExistsFile(pointPath)) {
        report.reason = L"point.csv が見つかりません。\n" + pointPath;
        return false;
    }
    if (!doc->LoadFilePoint(pointPath)) {
        if (!m_data->lastTaskCancelled)
            report.reason = L"point.csv を読み込めませんでした。\n" + pointPath;
        return false;
    }
    if (doc->GetNPoints().GetPointCount() <= 0) {
        report.reason = L"point.csv に点データがありません。\n" + pointPath;
        return false;
    }

    // A folder that plainly holds another layout than asked for is read as what it holds.
    const VelkoraFormatVersion readVersion =
        VelkoraChooseLayout(std::filesystem::path(VelkoraToUtf8(folder)), version, true);
    report.layout = readVersion;
    if (version == VelkoraFormat110 && readVersion == VelkoraFormatNames)
        report.info = L"idx.csv がないため、英語名のテーブルを読み込みました。";
    else if (version == VelkoraFormat110 && readVersion == VelkoraFormat100)
        report.info = L"idx.csv がないため、1.00 形式のテーブルを読み込みました。";
    else if (version == VelkoraFormat100 && readVersion == VelkoraFormat110)
        report.info = L"idx.csv があるため、1.10 形式で読み込みました。";
    doc->LoadVelkoraFolder(folder, readVersion);

    if (m_data->lastTaskCancelled) {
        report.notes.clear();
        return true;
    }
    if (countDataBlocks() == 0) {
        // The points are there: the map is loaded as it is, with nothing to draw but the
        // plane, and the status bar tells so.
        if (version == VelkoraFormat110 && readVersion == VelkoraFormatNames)
            report.info = L"表示できるデータがありません（idx.csv も英語名の地物テーブルも見つかりません）。";
        else
            report.info = L"表示できるデータがありません。";
        report.notes.clear();
        report.shown = true;
        return true;
    }
    report.shown = true;
    // What the reader skipped or read in part: unknown or bad index lines, refused paths,
    // unreadable tables, short or broken lines. A missing table is no problem in a 1.00
    // folder, where every table is optional.
    for (const VelkoraDiagnostic& d : doc->LoadDiagnostics()) {
        if (d.Severity == VelkoraSeverity::Note)
            continue;
        if (d.Code == VelkoraDiagnosticCode::MissingTable) {
            if (readVersion != VelkoraFormat100)
                report.notes.push_back(d.FileName + L": テーブルがないため読み飛ばしました");
            continue;
        }
        std::wstring line = d.FileName;
        if (d.Line > 0)
            line += L" " + std::to_wstring(d.Line) + L"行目";
        report.notes.push_back(line + L": " + d.Reason);
    }
    return true;
}

int Manager::countDataBlocks() const
{
    if (!m_data->doc)
        return 0;
    int count = 0;
    ForEachDataBlock(m_data->doc->GetRDXElmDB(), [&count](ElementRDXDataBlock&) { ++count; });
    return count;
}

void Manager::showReport()
{
    const ManagerLoadReport& report = m_data->report;
    if (!report.info.empty() && report.shown && m_data->frame)
        m_data->frame->statusBar()->showMessage(QString::fromStdWString(report.info), 15000);
    std::wstring problems;
    // The pane follows every load: a load that shows nothing empties it.
    const bool checked = publishProblems(problems) && report.shown;
    if (!checked && report.shown && m_data->doc && m_data->doc->LoadedMap() &&
        m_data->doc->FollowUp().IsPending()) {
        // The check runs after the first picture: the pane fills when it ends.
        deferProblems(m_data->reportProblems);
        return;
    }
    if (!m_data->reportProblems)
        return;
    if (checked) {
        // What the reader skipped is in the pane "問題一覧" with the checker's findings.
        if (!problems.empty())
            UtensilPrompt::MessageBox(m_data->frame.data(), problems, L"Velkoraデータ読込", UTENSIL_MB_OK);
        return;
    }
    if (report.reason.empty() && report.notes.empty())
        return;
    std::wstring text;
    if (!report.reason.empty())
        text = L"データを表示できません。\n" + report.reason;
    if (!report.notes.empty()) {
        if (!text.empty())
            text += L"\n\n";
        size_t shown = 0;
        for (const std::wstring& note : report.notes) {
            if (shown == 20) {
                text += L"ほか " + std::to_wstring(report.notes.size() - shown) + L" 件\n";
                break;
            }
            text += note + L"\n";
            ++shown;
        }
    }
    UtensilPrompt::MessageBox(m_data->frame.data(), text, L"Velkoraデータ読込", UTENSIL_MB_OK);
}

const ManagerLoadReport& Manager::GetLastLoadReport() const { return m_data->report; }

void Manager::SetReportLoadProblems(bool on) { m_data->reportProblems = on; }

bool Manager::IsLoadData() const
{
    if (!m_data->doc)
        return false;
    // While a loading stage writes the map it is not there for the user interface.
    std::shared_lock<std::shared_mutex> lock(m_data->doc->DataMutex(), std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    return m_data->doc->GetNPoints().GetPointCount() > 0 && m_data->doc->GetRDXElmDB().TopShape() != nullptr;
}

// ---------------------------------------------------------------------------------------------

void Manager::UpdateView()
{
    if (m_data->view)
        m_data->view->GetGLView().UpdateView();
}

void Manager::InvalidateView()
{
    if (m_data->view)
        m_data->view->GetGLView().InvalidateView();
}

void Manager::RebbonUpdate()
{
    if (QWidget* bar = m_data->bar.data()) {
        // The ribbon re-evaluates its rules when it offers an update pass.
        QMetaObject::invokeMethod(bar, "UpdateCommandUI", Qt::DirectConnection);
        bar->repaint();
    }
}

void Manager::DocPaneRDXViewUpdate() { m_data->operation.Refresh(); }

void Manager::AllUpdate()
{
    UpdateView();
    RebbonUpdate();
    DocPaneRDXViewUpdate();
}

void Manager::SetGLViewHomePosition(int n)
{
    if (!m_data->view)
        return;
    m_data->view->SetHomePosition(n);
}

void Manager::Set2DMode(bool on)
{
    if (m_data->view)
        m_data->view->GetGLView().Set2DMode(on);
}

bool Manager::Is2DMode() const { return m_data->view && m_data->view->GetGLView().Is2DMode(); }

void Manager::MoveModelPosition()
{
    if (m_data->view)
        m_data->view->MoveModelPosition(30);
}

bool Manager::IsModelPoint() const { return m_data->view && m_data->view->IsModelPoint(); }

bool Manager::FindMapPointAt(QPoint pt, GPoint3d& drawing) const
{
    return m_data->view && IsLoadData() && m_data->view->FindMapPoint(pt, drawing);
}

bool Manager::SetModelPointAt(QPoint pt)
{
    GPoint3d p;
    if (!FindMapPointAt(pt, p))
        return false;
    m_data->view->SetModelPoint(p);
    RebbonUpdate();
    return true;
}

bool Manager::ViewFromAboveAt(QPoint pt)
{
    GPoint3d p;
    if (!FindMapPointAt(pt, p))
        return false;
    // As the jump to the model point: straight above, at the eye's height or 30 above.
    Lumen& lumen = m_data->view->GetGLView();
    GPoint3d eye;
    lumen.GetEyePosition(eye);
    double z = eye.z;
    if (eye.z < p.z) {
        double h = 0.0;
        if (!m_data->doc->GetNPoints().ToNormalValue(30.0, h))
            return false;
        z = p.z + h;
    }
    GPoint3d pts[3] = {GPoint3d(p.x, p.y, z), p, GPoint3d()};
    GPoint3d up;
    lumen.calcUpwardVector(pts, 0.0, up);
    pts[2] = up;
    lumen.setEyeMatrix(pts);
    lumen.UpdateView();
    return true;
}

bool Manager::ToMapCoordinates(const GPoint3d& drawing, GPoint3d& map) const
{
    ChangeParam param;
    if (!m_data->doc || !m_data->doc->MakeChangeParam(&param) || param.scale == 0.0)
        return false;
    GPoint3d d = drawing;
    if (param.axisChanged)
        std::swap(d.x, d.y);
    map = GPoint3d(d.x / param.scale + param.origin.x, d.y / param.scale + param.origin.y,
                   d.z / param.scale + param.origin.z);
    return true;
}

std::wstring Manager::CopyTextAt(QPoint pt) const
{
    if (m_data->selectionText) {
        const std::wstring text = m_data->selectionText();
        if (!text.empty())
            return text;
    }
    GPoint3d p, map;
    if (!FindMapPointAt(pt, p) || !ToMapCoordinates(p, map))
        return {};
    return QString::asprintf("%.3f, %.3f, %.3f", map.x, map.y, map.z).toStdWString();
}

bool Manager::CopyAt(QPoint pt)
{
    const std::wstring text = CopyTextAt(pt);
    if (text.empty())
        return false;
    QGuiApplication::clipboard()->setText(QString::fromStdWString(text));
    return true;
}

void Manager::SetSelectionTextProvider(std::function<std::wstring()> provider)
{
    m_data->selectionText = std::move(provider);
}

bool Manager::IsShowLayerRDXElm() const
{
    BaseViewPane* pane = m_data->pane.data();
    return pane && pane->IsCreated() && !pane->isHidden();
}

void Manager::SetShowLayerRDXElm(bool show)
{
    BaseViewPane* pane = m_data->pane.data();
    if (!pane || !pane->IsCreated())
        return;
    pane->setVisible(show);
    if (show) {
        // The pane opens at its initial width of 260 the first time.
        if (!m_data->paneSized && m_data->frame && !pane->isFloating()) {
            m_data->frame->resizeDocks({pane}, {260}, Qt::Horizontal);
            m_data->paneSized = true;
        }
        // The view takes its new size now, before it is painted: one render at the size it keeps.
        if (m_data->frame && m_data->frame->layout())
            m_data->frame->layout()->activate();
        pane->raise();
        pane->repaint();
    }
}

bool Manager::IsCompassView() const { return m_data->app->GetAppConfig().IsCompassView(); }

void Manager::SetCompassView(bool on) { m_data->app->GetAppConfig().SetCompassView(on); }

bool Manager::IsButtomView() const { return m_data->app->GetAppConfig().IsButtomView(); }

void Manager::SetButtomView(bool on) { m_data->app->GetAppConfig().SetButtomView(on); }

bool Manager::IsRDXDataPeculiar() const
{
    if (!m_data->doc)
        return false;
    std::shared_lock<std::shared_mutex> lock(m_data->doc->DataMutex(), std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    const GLShape* top = m_data->doc->GetRDXElmDB().TopShape();
    return top && (top->GetFlag() & kPeculiarFlag) != 0;
}

void Manager::SetRDXDataPeculiar(bool on)
{
    if (!m_data->doc || !m_data->doc->GetRDXElmDB().TopShape())
        return;
    if (on)
        m_data->doc->SetShapeFlagRDXElmDB(kPeculiarFlag);
    else
        m_data->doc->ClearShapeFlagRDXElmDB(kPeculiarFlag);
}

bool Manager::IsRDXDataArrow() const
{
    if (!m_data->doc)
        return false;
    std::shared_lock<std::shared_mutex> lock(m_data->doc->DataMutex(), std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    const GLShape* top = m_data->doc->GetRDXElmDB().TopShape();
    return top && (top->GetFlag() & kArrowFlag) != 0;
}

void Manager::SetRDXDataArrow(bool on)
{
    if (!m_data->doc || !m_data->doc->GetRDXElmDB().TopShape())
        return;
    if (on)
        m_data->doc->SetShapeFlagRDXElmDB(kArrowFlag);
    else
        m_data->doc->ClearShapeFlagRDXElmDB(kArrowFlag);
}

double Manager::GetRDXDataArrowSize() const { return m_data->app->GetAppConfig().RDQDataArrowSize(); }

void Manager::ConfigRDXDataArrowSize() {}

void Manager::SetRibbonButtonText(const std::wstring& text)
{
    if (QAbstractButton* b = m_data->button.data())
        b->setText(QString::fromStdWString(text));
}

VistaVKV& Manager::GetAppVKV() const { return *m_data->app; }

QMainWindow* Manager::GetFrameWndEx() const { return m_data->frame.data(); }

QWidget* Manager::GetRibbonBar() const { return m_data->bar.data(); }

VistaDocItemVKV* Manager::GetDocItem() const { return m_data->doc; }

VistaViewItemVKV* Manager::GetViewItem() const { return m_data->view; }

BaseViewPane* Manager::GetPane() const { return m_data->pane.data(); }

TabulaCtrlOperationRDX* Manager::GetOperation() const { return &m_data->operation; }

int Manager::PreTranslateMessage(QObject* receiver, QEvent* event)
{
    return m_data->app->PreTranslateMessage(receiver, event);
}

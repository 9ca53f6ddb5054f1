#include "Manager.h"

#include "BaseViewPane.h"
#include "TabulaCtrlOperationRDX.h"
#include "VelkoraLoad.h"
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

#include <VelkoraRoad.h>

#include <QAbstractButton>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>

#include <filesystem>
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
    bool paneSized = false;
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

    // There is no print preview to switch off here.
    double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
    Lumen& lumen = m_data->view->GetGLView();
    lumen.getPerspectiveParam(fovy, aspect, zNear, zFar);
    lumen.setPerspectiveParam(fovy, aspect, zNear / 2.0, zFar);

    // Both loading stages run behind a wait dialog owned by the frame.
    m_data->doc->SetTaskRunner([this](VelkoraLoadTask& task) {
        bool cancelled = false;
        const bool ok = RunLoadTaskInWaitDialog(task, m_data->frame.data(), &cancelled);
        m_data->lastTaskCancelled = m_data->lastTaskCancelled || cancelled;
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
    QObject::connect(&m_data->operation, &TabulaCtrlOperationRDX::BlocksChanged, &m_data->operation,
                     [this] { UpdateView(); });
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
    CFolderDialog dialog(L"", CFolderDialog::BIF_RETURNONLYFSDIRS, nullptr);
    dialog.SetTitle(prompt);
    if (dialog.DoModal() != 1)
        return false;
    return LoadVelkoraData(version, dialog.GetFolderPath(), false);
}

bool Manager::LoadVelkoraData(VelkoraFormatVersion version, const std::wstring& folder)
{
    return LoadVelkoraData(version, folder, true);
}

bool Manager::LoadVelkoraData(VelkoraFormatVersion version, const std::wstring& folder, bool confirm)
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

    const bool peculiar = IsLoadData() && IsRDXDataPeculiar();

    doc->RemoveAll();
    DocPaneRDXViewUpdate();
    if (m_data->view)
        m_data->view->RemoveAll();
    ClearSelection();

    const bool ok = loadStages(version, folder);
    if (ok) {
        if (peculiar)
            SetRDXDataPeculiar(true);
        SetGLViewHomePosition(2);
    }
    UpdateView();
    showReport();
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
        if (version == VelkoraFormat110 && readVersion == VelkoraFormatNames)
            report.reason = L"idx.csv も英語名の地物テーブルも見つかりません。\n" + folder;
        else
            report.reason = L"表示できるデータがありません。\n" + folder;
        report.notes.clear();
        // Nothing to show is no map: the commands stay as before any load.
        doc->RemoveAll();
        return false;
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
    const bool checked = report.shown && publishProblems(problems);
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

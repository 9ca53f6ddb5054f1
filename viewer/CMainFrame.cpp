#include "CMainFrame.h"

#include "CAboutDlg.h"
#include "CVelkoraViewerView.h"
#include "RibbonBar.h"
#include "RibbonIcons.h"
#include "ViewerCommands.h"
#include "ViewerOptions.h"

#include <Manager.h>
#include <Utensil.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>

namespace {

QSettings appSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromStdWString(Utensil::SettingsCompany()),
                     QString::fromStdWString(Utensil::GetProgramName()));
}

struct TipRow
{
    unsigned id;
    const wchar_t* title;
    const wchar_t* description;
};

const TipRow kTips[] = {
    {ID_EDIT_FIND, L"検索 (Ctrl+F)", L"テーブル名とIDで要素を探して表示します"},
    {ID_VIEW_MEASURE, L"距離計測", L"2点をクリックして距離と高低差を計ります"},
    {ID_VELKORA_LOAD110, L"Velkoraデータ読込 ver1.10", L"Velkoraデータを読込みます"},
    {ID_VELKORA_LOAD100, L"Velkoraデータ読込 ver1.00", L"Velkoraデータを読込みます"},
    {ID_VELKORA_LOAD, L"Velkoraデータ読込 ver1.10", L"Velkoraデータを読込みます"},
    {ID_VIEW_ABOVE, L"俯瞰表示(上空)", L"中心上空から表示します"},
    {ID_VIEW_WEST, L"俯瞰表示(西)", L"西側から表示します"},
    {ID_VIEW_NORTH, L"俯瞰表示(北)", L"北側から表示します"},
    {ID_VIEW_SOUTH, L"俯瞰表示(南)", L"南側から表示します"},
    {ID_VIEW_EAST, L"俯瞰表示(東)", L"東側から表示します"},
    {ID_VIEW_MODEL, L"俯瞰表示(回転軸)", L"回転軸の上空から表示します"},
    {ID_VIEW_DATALIST, L"データ一覧切替", L"データ一覧表示を切替えます"},
    {ID_VIEW_COMPASS, L"コンパス表示切替", L"コンパス表示を切替えます"},
    {ID_VIEW_PECULIAR, L"固定表現切替",
     L"VelkoraViewer特有の表示に\n切替えます\n※各地物ごとに固有の表現を\n行います"},
    {ID_VIEW_BOTTOM, L"底面表示切替", L"底面表示を切替えます"},
};

} // namespace

CMainFrame::CMainFrame() : m_manager(new Manager)
{
    setObjectName(QStringLiteral("MainFrame"));
    m_appLook = appSettings()
                    .value(QStringLiteral("Workspace/ApplicationLook"), unsigned(ID_VIEW_APPLOOK_VS_2008))
                    .toUInt();
    QSize size(1280, 800);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize() * 0.9);
    resize(size);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
}

CMainFrame::~CMainFrame()
{
    qApp->removeEventFilter(this);
    delete m_manager;
}

void CMainFrame::SetView(CVelkoraViewerView* view)
{
    m_view = view;
    setCentralWidget(view);
}

void CMainFrame::SetAboutHandler(std::function<void()> handler) { m_about = std::move(handler); }

bool CMainFrame::SetUpFrame()
{
    // Ribbon 308.
    m_ribbon = new RibbonBar(this);
    setMenuWidget(m_ribbon);
    for (const TipRow& t : kTips)
        m_ribbon->SetToolTip(t.id, t.title, t.description);

    m_ribbon->AddApplicationMenuItem(ID_VELKORA_LOAD, L"Velkoraデータ読込(ver1.10)")
        ->setIcon(RibbonIcons::Make(QStringLiteral("load"), 16));
    m_ribbon->AddApplicationMenuItem(ID_VELKORA_LOAD100, L"Velkoraデータ読込(ver1.00)")
        ->setIcon(RibbonIcons::Make(QStringLiteral("load"), 16));
    m_ribbon->AddApplicationMenuSeparator();
    m_ribbon->AddApplicationMenuItem(ID_APP_EXIT, L"アプリケーションの終了(&X)")
        ->setIcon(RibbonIcons::Make(QStringLiteral("exit"), 16));

    RibbonCategory* home = m_ribbon->AddCategory(L"ホーム");
    RibbonPanel* view = home->AddPanel(L"表示");
    view->AddLargeButton(ID_VIEW_ABOVE, L"上空全体", QStringLiteral("above"))->SetKeys(L"BB");
    const struct
    {
        unsigned id;
        const wchar_t* text;
        const char* icon;
    } block[] = {
        {ID_VIEW_CORNER_NW, L"", nullptr}, {ID_VIEW_WEST, L"西", "west"},  {ID_VIEW_CORNER_SW, L"", nullptr},
        {ID_VIEW_NORTH, L"北", "north"},   {ID_VIEW_MODEL, L"■", nullptr}, {ID_VIEW_SOUTH, L"南", "south"},
        {ID_VIEW_CORNER_NE, L"", nullptr}, {ID_VIEW_EAST, L"東", "east"},
    };
    for (const auto& b : block)
        view->AddSmallButton(b.id, b.text, b.icon ? QString::fromLatin1(b.icon) : QString());

    RibbonPanel* aux = home->AddPanel(L"補助表示");
    aux->AddLargeButton(ID_VIEW_DATALIST, L"データ一覧 OFF", QStringLiteral("list"));
    aux->AddLargeButton(ID_VIEW_COMPASS, L"コンパス OFF", QStringLiteral("compass"));
    aux->AddLargeButton(ID_VIEW_PECULIAR, L"固定表現 OFF", QStringLiteral("peculiar"));
    aux->AddLargeButton(ID_VIEW_BOTTOM, L"底面 ON", QStringLiteral("bottom"));

    RibbonPanel* inspect = home->AddPanel(L"調査");
    inspect->AddLargeButton(ID_EDIT_FIND, L"検索", QStringLiteral("find"));
    inspect->AddLargeButton(ID_VIEW_MEASURE, L"距離計測", QStringLiteral("measure"));

    m_ribbon->SetCommandHandler([this](unsigned id) { OnCmdMsg(id); });
    m_ribbon->SetUpdateHandler([this](RibbonCmdUI& ui) { OnUpdateCmdUI(ui); });

    // Loads without an element of their own: 1.10 and 1.00 by key.
    m_load110 = new QAction(this);
    m_load110->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_load110->setShortcutContext(Qt::ApplicationShortcut);
    m_load110->setToolTip(QStringLiteral("Velkoraデータ読込 ver1.10"));
    connect(m_load110, &QAction::triggered, this, [this] { m_ribbon->ExecuteCommand(ID_VELKORA_LOAD110); });
    addAction(m_load110);
    m_load100 = new QAction(this);
    m_load100->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    m_load100->setShortcutContext(Qt::ApplicationShortcut);
    m_load100->setToolTip(QStringLiteral("Velkoraデータ読込 ver1.00"));
    connect(m_load100, &QAction::triggered, this, [this] { m_ribbon->ExecuteCommand(ID_VELKORA_LOAD100); });
    addAction(m_load100);

    // "Ready" stays under the descriptions that pointing at a button shows for a while.
    auto* ready = new QLabel(QStringLiteral("準備完了"), statusBar());
    ready->setObjectName(QStringLiteral("statusReady"));
    statusBar()->addWidget(ready, 1);

    // "バージョン情報" in the tab row.
    m_ribbon->AddToTabs(ID_APP_ABOUT, L"バージョン情報");

    // One look: Office 2007 black.
    OnApplicationLook(ID_VIEW_APPLOOK_OFF_2007_BLACK);

    RibbonButton* listButton = m_ribbon->FindByID(ID_VIEW_DATALIST);
    if (!listButton)
        return false;
    m_manager->Init(this, m_ribbon, listButton);

    setWindowTitle(QStringLiteral("VelkoraViewer"));
    qApp->installEventFilter(this);
    m_ribbon->UpdateCommandUI();
    return true;
}

bool CMainFrame::StartFirstLoad(const ViewerOptions& options)
{
    bool ok;
    if (options.folder.empty())
        ok = m_manager->LoadVelkoraData(options.version == VelkoraFormatDetect ? VelkoraFormat110
                                                                               : options.version);
    else
        ok = m_manager->LoadVelkoraData(options.version, options.folder);
    if (ok) {
        m_manager->SetShowLayerRDXElm(true);
        setButtonText(ID_VIEW_DATALIST, L"データ一覧 ON");
    }
    if (m_ribbon)
        m_ribbon->UpdateCommandUI();
    return ok;
}

void CMainFrame::setButtonText(unsigned id, const std::wstring& text)
{
    if (RibbonButton* b = m_ribbon ? m_ribbon->FindByID(id) : nullptr)
        b->SetText(text);
}

void CMainFrame::toggleDataList()
{
    m_manager->SetShowLayerRDXElm(!m_manager->IsShowLayerRDXElm());
    setButtonText(ID_VIEW_DATALIST, m_manager->IsShowLayerRDXElm() ? L"データ一覧 ON" : L"データ一覧 OFF");
    m_manager->RebbonUpdate();
}

bool CMainFrame::OnCmdMsg(unsigned id)
{
    Manager& m = *m_manager;
    switch (id) {
    case ID_VELKORA_LOAD110:
    case ID_VELKORA_LOAD:
        m.LoadVelkoraData(VelkoraFormat110);
        return true;
    case ID_VELKORA_LOAD100:
        m.LoadVelkoraData(VelkoraFormat100);
        return true;
    case ID_VIEW_DATALIST:
        toggleDataList();
        return true;
    case ID_VIEW_COMPASS:
        m.SetCompassView(!m.IsCompassView());
        setButtonText(id, m.IsCompassView() ? L"コンパス ON" : L"コンパス OFF");
        m.RebbonUpdate();
        m.InvalidateView();
        return true;
    case ID_VIEW_ABOVE:
        m.SetGLViewHomePosition(4);
        m.UpdateView();
        return true;
    case ID_VIEW_WEST:
        m.SetGLViewHomePosition(1);
        m.UpdateView();
        return true;
    case ID_VIEW_NORTH:
        m.SetGLViewHomePosition(3);
        m.UpdateView();
        return true;
    case ID_VIEW_SOUTH:
        m.SetGLViewHomePosition(2);
        m.UpdateView();
        return true;
    case ID_VIEW_EAST:
        m.SetGLViewHomePosition(0);
        m.UpdateView();
        return true;
    case ID_VIEW_MODEL:
        m.MoveModelPosition();
        return true;
    case ID_VIEW_PECULIAR:
        m.SetRDXDataPeculiar(!m.IsRDXDataPeculiar());
        setButtonText(id, m.IsRDXDataPeculiar() ? L"固定表現 ON" : L"固定表現 OFF");
        m.RebbonUpdate();
        m.UpdateView();
        return true;
    case ID_VIEW_BOTTOM:
        m.SetButtomView(!m.IsButtomView());
        setButtonText(id, m.IsButtomView() ? L"底面 ON" : L"底面 OFF");
        m.RebbonUpdate();
        m.UpdateView();
        return true;
    case ID_EDIT_FIND:
        m.ShowGoTo();
        return true;
    case ID_VIEW_MEASURE:
        m.SetMeasuring(!m.IsMeasuring());
        m.RebbonUpdate();
        return true;
    case ID_APP_ABOUT:
        showAbout();
        return true;
    case ID_APP_EXIT:
        close();
        return true;
    default:
        if (id >= ID_VIEW_APPLOOK_FIRST && id <= ID_VIEW_APPLOOK_LAST) {
            OnApplicationLook(id);
            return true;
        }
        return false;
    }
}

void CMainFrame::OnUpdateCmdUI(RibbonCmdUI& ui) const
{
    const Manager& m = *m_manager;
    const bool loaded = m.IsLoadData();
    const bool view3d = loaded && !m.Is2DMode();
    switch (ui.id) {
    case ID_VELKORA_LOAD110:
    case ID_VELKORA_LOAD:
    case ID_VELKORA_LOAD100:
    case ID_APP_ABOUT:
    case ID_APP_EXIT:
        ui.Enable(true);
        break;
    case ID_VIEW_DATALIST:
        ui.Enable(loaded);
        ui.SetCheck(m.IsShowLayerRDXElm());
        break;
    case ID_VIEW_COMPASS:
        ui.Enable(loaded);
        ui.SetCheck(m.IsCompassView());
        break;
    case ID_VIEW_ABOVE:
    case ID_VIEW_WEST:
    case ID_VIEW_NORTH:
    case ID_VIEW_SOUTH:
    case ID_VIEW_EAST:
        ui.Enable(view3d);
        break;
    case ID_VIEW_MODEL:
        ui.Enable(view3d && m.IsModelPoint());
        break;
    case ID_VIEW_PECULIAR:
        ui.Enable(loaded);
        ui.SetCheck(m.IsRDXDataPeculiar());
        break;
    case ID_VIEW_BOTTOM:
        ui.Enable(loaded);
        ui.SetCheck(m.IsButtomView());
        break;
    case ID_EDIT_FIND:
        ui.Enable(loaded);
        break;
    case ID_VIEW_MEASURE:
        ui.Enable(loaded);
        ui.SetCheck(m.IsMeasuring());
        break;
    default:
        if (ui.id >= ID_VIEW_APPLOOK_FIRST && ui.id <= ID_VIEW_APPLOOK_LAST) {
            ui.Enable(true);
            ui.SetCheck(ui.id == m_appLook);
        } else {
            ui.Enable(false); // no command behind it
        }
        break;
    }
}

void CMainFrame::OnApplicationLook(unsigned id)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_appLook = id;
    applyLook();
    update();
    QSettings s = appSettings();
    s.setValue(QStringLiteral("Workspace/ApplicationLook"), id);
    QApplication::restoreOverrideCursor();
}

void CMainFrame::applyLook()
{
    // The looks are reduced to one: a dark frame around a light ribbon.
    setStyleSheet(QStringLiteral("QMainWindow { background: #2f3236; }"
                                 "QMainWindow::separator { background: #4a4d52; width: 4px; height: 4px; }"
                                 "QDockWidget { color: #e8e8e8; }"
                                 "QDockWidget::title { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, "
                                 "stop:0 #5b5f66, stop:1 #3b3e43);"
                                 "  padding: 3px; }"
                                 "QStatusBar { background: #3b3e43; color: #e8e8e8; }"
                                 "QStatusBar QLabel { color: #e8e8e8; padding-left: 4px; }"));
}

void CMainFrame::showAbout()
{
    if (m_about) {
        m_about();
        return;
    }
    CAboutDlg dlg(this);
    dlg.exec();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Every event is offered to the manager first (the wheel goes to the view under the
    // mouse); a re-sent event passes straight through.
    if (!m_inPreTranslate && event->type() == QEvent::Wheel && watched->isWidgetType() &&
        isAncestorOf(static_cast<QWidget*>(watched))) {
        m_inPreTranslate = true;
        const int handled = m_manager->PreTranslateMessage(watched, event);
        m_inPreTranslate = false;
        if (handled)
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

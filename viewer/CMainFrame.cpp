/*
 * Runs the main window: it builds the ribbon, menus and status bar, turns command ids into calls
 * on the Manager, and shows the outcome of loads. The frame expects its constructor, SetView,
 * SetUpFrame and StartFirstLoad in that order. Ribbon and shortcut commands pass through OnCmdMsg,
 * while OnUpdateCmdUI decides what is enabled or checked. Loads report back through a hook to
 * onLoadFinished, which updates the title, summary, recent folders and folder watcher. Mouse and
 * wheel input is observed by an application-wide event filter.
 */
#include "CMainFrame.h"

#include "CAboutDlg.h"
#include "CVelkoraViewerView.h"
#include "FolderWatcher.h"
#include "ImageDialog.h"
#include "RibbonBar.h"
#include "RibbonIcons.h"
#include "ViewerCommands.h"
#include "ViewerHelp.h"
#include "ViewerOptions.h"
#include "ViewSnapshot.h"

#include <Lumen.h>
#include <Manager.h>
#include <Utensil.h>
#include <VistaViewItemVKV.h>

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLocale>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>

#include <algorithm>

namespace {

// Each call makes a fresh object on the same per-user store. Qt shares the data between such
// objects within the process, so a value written through one is seen by the next without an
// explicit sync.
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

// The rows are handed to the ribbon by id before a button or menu item has been made, so their
// order here has no effect on the layout.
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
    {ID_VIEW_ARROW, L"矢印表示切替", L"レーンの進行方向の矢印表示を切替えます"},
    {ID_VIEW_2D, L"2D表示切替", L"上空から北を上にした平面の表示に切替えます"},
    {ID_HELP_OPERATION, L"操作方法", L"マウスとキーの操作を一覧で表示します"},
    {ID_VELKORA_RELOAD, L"再読込", L"表示中のフォルダを読み込み直します\n視点と表示設定はそのままです"},
    {ID_VELKORA_AUTORELOAD, L"自動再読込切替", L"フォルダのファイルが変わると自動で再読込します"},
    {ID_FILE_SAVE_IMAGE, L"画像保存", L"表示中の画像を PNG ファイルに保存します"},
};

// The list must fit the id range from ID_FILE_MRU_FIRST to ID_FILE_MRU_LAST, since entry i gets
// the id FIRST + i. Staying below 10 also keeps the menu's number keys to one digit.
constexpr int kRecentCount = 8;

// The layout names of the status bar.
QString layoutName(VelkoraFormatVersion version)
{
    switch (version) {
    case 0:
        return QStringLiteral("1.00");
    case 1:
        return QStringLiteral("1.10");
    case 2:
        return QStringLiteral("英語名");
    default:
        return QStringLiteral("-");
    }
}

} // namespace

// The frame owns the manager through a raw pointer and deletes it in the destructor. The ribbon,
// status labels and edit menu do not exist until SetUpFrame, which is why several methods test
// their pointers.
CMainFrame::CMainFrame() : m_manager(new Manager)
{
    setObjectName(QStringLiteral("MainFrame"));
    m_appLook = appSettings()
                    .value(QStringLiteral("Workspace/ApplicationLook"), unsigned(ID_VIEW_APPLOOK_VS_2008))
                    .toUInt();
    QSize size(1280, 800);
    // The window is limited to 90% of the usable screen in both directions. With 1366 x 728
    // usable, the limit is 1229 x 655, which is smaller than 1280 x 800 and so becomes the size.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize() * 0.9);
    resize(size);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    setAcceptDrops(true);

    // Kept between runs, outside the layout keys that every start deletes.
    QSettings settings = appSettings();
    m_autoReload = settings.value(QStringLiteral("Options/AutoReload"), false).toBool();
    const int n = settings.beginReadArray(QStringLiteral("RecentFolders"));
    // The limit counts the entries read, not those kept: an entry that is skipped for its layout
    // or empty path is not replaced by a ninth one.
    for (int i = 0; i < n && i < kRecentCount; ++i) {
        settings.setArrayIndex(i);
        RecentFolder r;
        r.folder = settings.value(QStringLiteral("path")).toString().toStdWString();
        VelkoraFormatVersion layout = VelkoraFormat110;
        if (!VelkoraParseLayout(settings.value(QStringLiteral("layout")).toString().toStdWString(), layout))
            continue;
        r.version = layout;
        if (!r.folder.empty())
            m_recent.push_back(r);
    }
    settings.endArray();
    // The watcher has no folder yet. It gets one from onLoadFinished after a successful load, or
    // from SetAutoReload when data is already loaded.
    m_watcher = new FolderWatcher(this);
    connect(m_watcher, &FolderWatcher::settled, this, &CMainFrame::autoReloadDue);
}

CMainFrame::~CMainFrame()
{
    // The filter goes first because eventFilter passes wheel events to the manager, which is
    // deleted next. The ribbon and the view are child widgets and are destroyed after this body,
    // so their destructors must not reach for the manager.
    qApp->removeEventFilter(this);
    delete m_manager;
}

// setCentralWidget takes ownership of the view. Call this before SetUpFrame, which asks the view
// for its drawing pane once and does not look again.
void CMainFrame::SetView(CVelkoraViewerView* view)
{
    m_view = view;
    setCentralWidget(view);
}

void CMainFrame::SetAboutHandler(std::function<void()> handler) { m_about = std::move(handler); }

// Returns false when the data list button cannot be found. In that case the manager has not been
// initialised, the load hook is not set and the event filter is not installed, so the caller must
// not go on to a load.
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
    QAction* reloadItem = m_ribbon->AddApplicationMenuItem(ID_VELKORA_RELOAD, L"再読込");
    reloadItem->setIcon(RibbonIcons::Make(QStringLiteral("reload"), 16));
    reloadItem->setShortcut(QKeySequence(Qt::Key_F5));
    QAction* saveItem = m_ribbon->AddApplicationMenuItem(ID_FILE_SAVE_IMAGE, L"画像保存");
    saveItem->setIcon(RibbonIcons::Make(QStringLiteral("save"), 16));
    saveItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_ribbon->AddApplicationMenuSeparator();
    // The recent folders stand before this separator.
    m_recentAnchor = m_ribbon->AddApplicationMenuSeparator();
    QAction* help = m_ribbon->AddApplicationMenuItem(ID_HELP_OPERATION, L"操作方法");
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setIcon(RibbonIcons::Make(QStringLiteral("help"), 16));
    m_ribbon->AddApplicationMenuSeparator();
    m_ribbon->AddApplicationMenuItem(ID_APP_EXIT, L"アプリケーションの終了(&X)")
        ->setIcon(RibbonIcons::Make(QStringLiteral("exit"), 16));

    // Key tips: Alt, B B opens the application menu; Alt, H leads to the tab's buttons.
    m_ribbon->SetApplicationKeys(L"BB");
    RibbonCategory* home = m_ribbon->AddCategory(L"ホーム", L"H");
    RibbonPanel* view = home->AddPanel(L"表示");
    view->AddLargeButton(ID_VIEW_ABOVE, L"上空全体", QStringLiteral("above"))->SetKeys(L"BB");
    // The entries run down the columns: north-west, west, south-west, then north, model point,
    // south, then north-east and east. The corner ids have no case of their own in OnUpdateCmdUI;
    // they are there as empty places that keep the compass shape.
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

    RibbonPanel* data = home->AddPanel(L"データ");
    data->AddLargeButton(ID_VELKORA_RELOAD, L"再読込", QStringLiteral("reload"));
    data->AddLargeButton(ID_VELKORA_AUTORELOAD, L"自動再読込", QStringLiteral("reload"));
    data->AddLargeButton(ID_FILE_SAVE_IMAGE, L"画像保存", QStringLiteral("save"));

    RibbonPanel* aux = home->AddPanel(L"補助表示");
    // The ON and OFF in these texts are just starting values. SyncToggleTexts replaces them with
    // the manager's real state after a load.
    aux->AddLargeButton(ID_VIEW_DATALIST, L"データ一覧 OFF", QStringLiteral("list"));
    aux->AddLargeButton(ID_VIEW_COMPASS, L"コンパス OFF", QStringLiteral("compass"));
    aux->AddLargeButton(ID_VIEW_PECULIAR, L"固定表現 OFF", QStringLiteral("peculiar"));
    aux->AddLargeButton(ID_VIEW_BOTTOM, L"底面 ON", QStringLiteral("bottom"));
    aux->AddLargeButton(ID_VIEW_ARROW, L"矢印 OFF", QStringLiteral("arrow"));
    aux->AddLargeButton(ID_VIEW_2D, L"2D表示", QStringLiteral("plan"));

    RibbonPanel* inspect = home->AddPanel(L"調査");
    inspect->AddLargeButton(ID_EDIT_FIND, L"検索", QStringLiteral("find"));
    inspect->AddLargeButton(ID_VIEW_MEASURE, L"距離計測", QStringLiteral("measure"));

    // The ribbon calls back into the frame for both jobs. The result of OnCmdMsg is dropped here,
    // so an unknown id simply does nothing.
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
    // The keys of the application menu's items work from anywhere in the window.
    for (unsigned id : {ID_HELP_OPERATION, ID_VELKORA_RELOAD, ID_FILE_SAVE_IMAGE}) {
        if (QAction* item = m_ribbon->FindMenuItem(id)) {
            item->setShortcutContext(Qt::ApplicationShortcut);
            addAction(item);
        }
    }
    // Needs m_recentAnchor from above; the folders themselves were read in the constructor.
    rebuildRecentMenu();

    // "Ready" stays under the descriptions that pointing at a button shows for a while.
    auto* ready = new QLabel(QStringLiteral("準備完了"), statusBar());
    ready->setObjectName(QStringLiteral("statusReady"));
    statusBar()->addWidget(ready, 1);
    // What the last load read stays on the right, under passing messages as well.
    m_summary = new QLabel(statusBar());
    m_summary->setObjectName(QStringLiteral("statusSummary"));
    statusBar()->addPermanentWidget(m_summary);

    // "バージョン情報" in the tab row.
    m_ribbon->AddToTabs(ID_APP_ABOUT, L"バージョン情報");

    // One look: Office 2007 black.
    OnApplicationLook(ID_VIEW_APPLOOK_OFF_2007_BLACK);

    RibbonButton* listButton = m_ribbon->FindByID(ID_VIEW_DATALIST);
    if (!listButton)
        return false;
    m_manager->Init(this, m_ribbon, listButton);
    // Set before the first load, as title, summary, recent list and watcher are filled from this
    // hook alone.
    m_manager->SetLoadFinishedHook([this](bool ok, bool reload) { onLoadFinished(ok, reload); });
    // The front entry is the folder loaded most recently.
    if (!m_recent.empty())
        m_manager->SetStartFolder(m_recent.front().folder);

    setWindowTitle(QStringLiteral("VelkoraViewer"));

    // Popup menu 119 of the view.
    m_editMenu = new QMenu(QString::fromWCharArray(L"編集"), this);
    m_editMenu->setObjectName(QStringLiteral("popup-119"));
    const struct
    {
        unsigned id;
        const wchar_t* text;
    } editItems[] = {
        {ID_EDIT_SET_MODEL, L"回転軸に設定"},
        {ID_EDIT_VIEW_ABOVE, L"上空から表示"},
        {ID_EDIT_COPY, L"コピー"},
    };
    for (const auto& item : editItems) {
        QAction* a = m_editMenu->addAction(QString::fromWCharArray(item.text));
        // The id is stored twice: as action data for ShowEditMenu, which decides what is enabled,
        // and as a copy in the lambda, which decides what runs. The point is read from m_menuPoint
        // when the item is chosen, so one menu serves every click.
        a->setData(item.id);
        const unsigned id = item.id;
        connect(a, &QAction::triggered, this, [this, id] {
            if (id == ID_EDIT_SET_MODEL)
                m_manager->SetModelPointAt(m_menuPoint);
            else if (id == ID_EDIT_VIEW_ABOVE)
                m_manager->ViewFromAboveAt(m_menuPoint);
            else
                m_manager->CopyAt(m_menuPoint);
            if (m_ribbon)
                m_ribbon->UpdateCommandUI();
        });
    }
    // Without a view the pane stays null. The frame still works, but ShowEditMenu returns at once
    // and eventFilter does not track the mouse.
    if (m_view) {
        m_viewPane = m_view->GetViewItem().GetGLView().PaneWnd();
        if (m_viewPane) {
            // The view's right button opens the menu above; the hint tells the gestures.
            m_viewPane->setContextMenuPolicy(Qt::PreventContextMenu);
            m_viewPane->setStatusTip(QString::fromWCharArray(ViewerGestureHint()));
        }
    }

    // Installed last, when the manager is initialised and the pane is known, because from here on
    // the filter sees the events of the whole application.
    qApp->installEventFilter(this);
    m_ribbon->UpdateCommandUI();
    return true;
}

bool CMainFrame::StartFirstLoad(const ViewerOptions& options)
{
    bool ok;
    // Without a folder, a request for detection becomes version 1.10. With a folder, the version
    // is passed on unchanged, detection included.
    if (options.folder.empty())
        ok = m_manager->LoadVelkoraData(options.version == VelkoraFormatDetect ? VelkoraFormat110
                                                                               : options.version);
    else
        ok = m_manager->LoadVelkoraData(options.version, options.folder);
    // A first load that succeeds opens the data list. After a failure the list keeps its state,
    // and the texts are still brought into line below.
    if (ok) {
        m_manager->SetShowLayerRDXElm(true);
        setButtonText(ID_VIEW_DATALIST, L"データ一覧 ON");
    }
    SyncToggleTexts();
    if (m_ribbon)
        m_ribbon->UpdateCommandUI();
    return ok;
}

// Takes the labels from the manager instead of from the last click, so they stay right when a load
// or another caller has changed a setting. The 2D, measuring and auto-reload buttons carry no ON
// or OFF text; OnUpdateCmdUI shows their state as a check mark.
void CMainFrame::SyncToggleTexts()
{
    const Manager& m = *m_manager;
    setButtonText(ID_VIEW_DATALIST, m.IsShowLayerRDXElm() ? L"データ一覧 ON" : L"データ一覧 OFF");
    setButtonText(ID_VIEW_COMPASS, m.IsCompassView() ? L"コンパス ON" : L"コンパス OFF");
    setButtonText(ID_VIEW_PECULIAR, m.IsRDXDataPeculiar() ? L"固定表現 ON" : L"固定表現 OFF");
    setButtonText(ID_VIEW_BOTTOM, m.IsButtomView() ? L"底面 ON" : L"底面 OFF");
    setButtonText(ID_VIEW_ARROW, m.IsRDXDataArrow() ? L"矢印 ON" : L"矢印 OFF");
}

// Does nothing without a view item. The eye matrix has to be saved before GeneralView2d sets the
// new camera, and on the way back 2D mode is left before the matrix is restored. onLoadFinished
// replaces the saved matrix when a new map arrives in 2D mode, as the old camera belongs to the
// old map.
void CMainFrame::toggle2D()
{
    Manager& m = *m_manager;
    VistaViewItemVKV* item = m.GetViewItem();
    if (!item)
        return;
    Lumen& lumen = item->GetGLView();
    if (!m.Is2DMode()) {
        // The 2D view replaces the camera: keep the 3D one for the way back.
        m_eye3d = lumen.getEyeMatrix();
        m.Set2DMode(true);
        lumen.GeneralView2d();
    } else {
        m.Set2DMode(false);
        lumen.setEyeMatrix(m_eye3d);
    }
    m.UpdateView();
}

void CMainFrame::showOperationHelp()
{
    // The window is made on first use and then reused, with the frame as its parent. raise brings
    // it forward when it is already open behind something.
    if (!m_help)
        m_help = CreateViewerHelpWindow(this);
    m_help->show();
    m_help->raise();
}

void CMainFrame::ShowEditMenu(QPoint viewPoint)
{
    if (!m_editMenu || !m_viewPane)
        return;
    // popup returns at once and the chosen action runs later, so the point has to be kept in a
    // member.
    m_menuPoint = viewPoint;
    GPoint3d p;
    const bool onMap = m_manager->FindMapPointAt(viewPoint, p);
    // Copy depends on there being text at the point; the other items need a point on the map. The
    // coordinates found in p are not used here, just whether there are any.
    for (QAction* a : m_editMenu->actions()) {
        const unsigned id = a->data().toUInt();
        a->setEnabled(id == ID_EDIT_COPY ? !m_manager->CopyTextAt(viewPoint).empty() : onMap);
    }
    m_editMenu->popup(m_viewPane->mapToGlobal(viewPoint));
}

// Follows the right button to tell a click from a drag, and does not consume the event: the view
// still gets it. The cast relies on eventFilter passing nothing but press, move and release
// events.
void CMainFrame::viewMouseEvent(QEvent* event)
{
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint pos = mouse->position().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::RightButton) {
            m_rightPress = pos;
            // Pressing right while left is already down counts as a drag from the start, so its
            // release will not open the menu.
            m_rightDrag = (mouse->buttons() & Qt::LeftButton) != 0;
        } else if (mouse->buttons() & Qt::RightButton) {
            m_rightDrag = true; // right + left turns the camera
        }
        break;
    // A small tremble still counts as a click. With a drag distance of 10, moving from (100,100)
    // to (105,105) gives 10 and stays a click, while (106,105) gives 11 and becomes a drag. Once
    // set, the mark holds even if the mouse returns to the start.
    case QEvent::MouseMove:
        if ((mouse->buttons() & Qt::RightButton) &&
            ((mouse->buttons() & Qt::LeftButton) ||
             (pos - m_rightPress).manhattanLength() > QApplication::startDragDistance()))
            m_rightDrag = true;
        break;
    // The position is copied into the queued call because the event no longer exists when that
    // call runs.
    case QEvent::MouseButtonRelease:
        // Control + right release clears the model point (the view item does that).
        if (mouse->button() == Qt::RightButton && !m_rightDrag && !(mouse->buttons() & Qt::LeftButton) &&
            !(mouse->modifiers() & Qt::ControlModifier)) {
            // After the view has seen the release.
            QMetaObject::invokeMethod(
                this, [this, pos] { ShowEditMenu(pos); }, Qt::QueuedConnection);
        }
        // Cleared on the right release alone. If left is released first during a two-button turn,
        // the mark survives, and the right release that follows does not open the menu.
        if (mouse->button() == Qt::RightButton)
            m_rightDrag = false;
        break;
    default:
        break;
    }
}

void CMainFrame::setButtonText(unsigned id, const std::wstring& text)
{
    // Does nothing before the ribbon exists or when no element has this id, so callers need not
    // check.
    if (RibbonButton* b = m_ribbon ? m_ribbon->FindByID(id) : nullptr)
        b->SetText(text);
}

void CMainFrame::toggleDataList()
{
    m_manager->SetShowLayerRDXElm(!m_manager->IsShowLayerRDXElm());
    setButtonText(ID_VIEW_DATALIST, m_manager->IsShowLayerRDXElm() ? L"データ一覧 ON" : L"データ一覧 OFF");
    m_manager->RebbonUpdate();
}

// Returns true when the id belongs to a command, even if that command had nothing to do. Enabled
// states are not checked again here, so a command that needs data or an existing folder has to
// test for that itself, as reload, saveImage and openRecent do.
bool CMainFrame::OnCmdMsg(unsigned id)
{
    Manager& m = *m_manager;
    switch (id) {
    case ID_VELKORA_LOAD110:
    case ID_VELKORA_LOAD:
        m.LoadVelkoraData(VelkoraFormat110);
        SyncToggleTexts();
        return true;
    case ID_VELKORA_LOAD100:
        m.LoadVelkoraData(VelkoraFormat100);
        SyncToggleTexts();
        return true;
    case ID_VELKORA_RELOAD:
        reload();
        return true;
    case ID_VELKORA_AUTORELOAD:
        SetAutoReload(!m_autoReload);
        return true;
    case ID_FILE_SAVE_IMAGE:
        saveImage();
        return true;
    case ID_VIEW_ARROW:
        // The toggles share this pattern: write the opposite value, then read it back for the
        // label, so the text shows what the manager accepted.
        m.SetRDXDataArrow(!m.IsRDXDataArrow());
        setButtonText(id, m.IsRDXDataArrow() ? L"矢印 ON" : L"矢印 OFF");
        m.RebbonUpdate();
        m.UpdateView();
        return true;
    case ID_VIEW_2D:
        toggle2D();
        m.RebbonUpdate();
        return true;
    case ID_HELP_OPERATION:
        showOperationHelp();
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
        // The argument selects the side to look from: 0 east, 1 west, 2 south, 3 north, 4 above.
        // These numbers must agree with what SetGLViewHomePosition expects.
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
        // The looks and the recent folders are ranges of ids, handled after the single commands.
        // An id outside both is reported as not handled.
        if (id >= ID_VIEW_APPLOOK_FIRST && id <= ID_VIEW_APPLOOK_LAST) {
            OnApplicationLook(id);
            return true;
        }
        if (id >= ID_FILE_MRU_FIRST && id <= ID_FILE_MRU_LAST) {
            openRecent(id);
            return true;
        }
        return false;
    }
}

// The counterpart of OnCmdMsg: a new command needs a case in both, since an id without one ends in
// the default branch and is disabled.
void CMainFrame::OnUpdateCmdUI(RibbonCmdUI& ui) const
{
    const Manager& m = *m_manager;
    const bool loaded = m.IsLoadData();
    // The fixed directions need a 3D camera, so they are off in 2D mode as well as without data.
    const bool view3d = loaded && !m.Is2DMode();
    switch (ui.id) {
    case ID_VELKORA_LOAD110:
    case ID_VELKORA_LOAD:
    case ID_VELKORA_LOAD100:
    case ID_HELP_OPERATION:
    case ID_APP_ABOUT:
    case ID_APP_EXIT:
        ui.Enable(true);
        break;
    case ID_VIEW_ARROW:
        ui.Enable(loaded);
        ui.SetCheck(m.IsRDXDataArrow());
        break;
    case ID_VELKORA_RELOAD:
    case ID_FILE_SAVE_IMAGE:
        ui.Enable(loaded);
        break;
    case ID_VELKORA_AUTORELOAD:
        ui.Enable(loaded);
        ui.SetCheck(m_autoReload);
        break;
    case ID_VIEW_2D:
        ui.Enable(loaded);
        ui.SetCheck(m.Is2DMode());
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
        } else if (ui.id >= ID_FILE_MRU_FIRST && ui.id <= ID_FILE_MRU_LAST) {
            // A folder that is gone stays in the list, disabled.
            const size_t i = ui.id - ID_FILE_MRU_FIRST;
            ui.Enable(i < m_recent.size() && Utensil::ExistsFolder(m_recent[i].folder));
        } else {
            ui.Enable(false); // no command behind it
        }
        break;
    }
}

// ---- loads: title, status bar, recent folders, reload, drops ---------------------------------

void CMainFrame::setSummary(const QString& text, bool problem)
{
    if (!m_summary)
        return;
    m_summary->setText(text);
    // The label's own style sheet overrides the status bar colour set in applyLook. Setting it
    // back to empty lets that colour return.
    m_summary->setStyleSheet(problem ? QStringLiteral("QLabel { color: #ffb0a0; }") : QString());
}

QString CMainFrame::GetStatusSummary() const { return m_summary ? m_summary->text() : QString(); }

// Handles three outcomes: a successful load or reload, a reload that failed while the old map is
// still loaded, and other failures. In each case the button texts and enabled states are refreshed
// at the end.
void CMainFrame::onLoadFinished(bool ok, bool reload)
{
    Manager& m = *m_manager;
    const ManagerLoadReport& report = m.GetLastLoadReport();
    if (ok) {
        const Manager::LoadSummary& sum = m.GetLastLoadSummary();
        const QString folder = QString::fromStdWString(sum.folder);
        // The title takes the last part of the path: a folder /maps/town gives "town -
        // VelkoraViewer".
        setWindowTitle(QStringLiteral("%1 - VelkoraViewer").arg(QFileInfo(folder).fileName()));
        // The C locale writes numbers the same way on every system and without group separators,
        // so 1234567 stays "1234567".
        const QLocale c = QLocale::c();
        // Passing the strings to one arg call replaces the places in a single pass. With chained
        // calls, a folder name containing "%2" would itself be filled in.
        QString text =
            QStringLiteral("%1　形式 %2　レコード %3　要素 %4　読込 %5 秒")
                .arg(QDir::toNativeSeparators(folder), layoutName(sum.version), c.toString(sum.records),
                     c.toString(sum.elements), QString::number(sum.seconds, 'f', 2));
        if (reload)
            text = QStringLiteral("再読込しました　") + text;
        // How the folder was read, or that it holds nothing to draw.
        if (!report.info.empty())
            text += QStringLiteral("　") + QString::fromStdWString(report.info);
        setSummary(text, false);
        addRecent(sum.folder, sum.version);
        // Watching is renewed after each successful load, so it follows the folder on screen. An
        // empty string stands for watching nothing.
        m_watcher->Watch(m_autoReload ? folder : QString());
        if (!reload && m.Is2DMode() && m.GetViewItem()) {
            // A new map in the 2D view: all of it, and the home view for the way back to 3D.
            Lumen& lumen = m.GetViewItem()->GetGLView();
            // Just the Lumen leaves 2D for a moment so that Home gives a 3D camera to save; the
            // manager's mode is not switched. A reload skips this block and keeps the camera as it
            // was.
            lumen.Set2DMode(false);
            lumen.Home();
            m_eye3d = lumen.getEyeMatrix();
            lumen.Set2DMode(true);
            lumen.GeneralView2d();
            m.UpdateView();
        }
    } else if (reload && m.IsLoadData()) {
        // The map on screen stays; tell why it was not read again.
        std::wstring why = report.reason;
        // The reason may span several lines, but the summary has room for one, so line breaks
        // become spaces. The watcher is left alone in this branch, and a later change in the
        // folder can start another try.
        for (wchar_t& ch : why)
            if (ch == L'\n')
                ch = L' ';
        setSummary(QStringLiteral("再読込できませんでした: %1").arg(QString::fromStdWString(why).trimmed()),
                   true);
    } else {
        setWindowTitle(QStringLiteral("VelkoraViewer"));
        std::wstring why = report.reason;
        for (wchar_t& ch : why)
            if (ch == L'\n')
                ch = L' ';
        // A failure without a reason clears the summary and does not use the warning colour.
        setSummary(why.empty() ? QString() : QString::fromStdWString(why).trimmed(), !why.empty());
        m_watcher->Watch(QString());
    }
    SyncToggleTexts();
    if (m_ribbon)
        m_ribbon->UpdateCommandUI();
}

std::vector<CMainFrame::RecentFolder> CMainFrame::GetRecentFolders() const { return m_recent; }

void CMainFrame::addRecent(const std::wstring& folder, VelkoraFormatVersion version)
{
    // Folders are compared and stored in normalised form, so two spellings of one path make one
    // entry. Loading C from the list A, B, C gives C, A, B, and the entry takes the version of the
    // latest load.
    const std::wstring key = Utensil::NormalizePath(folder);
    m_recent.erase(
        std::remove_if(m_recent.begin(), m_recent.end(),
                       [&](const RecentFolder& r) { return Utensil::NormalizePath(r.folder) == key; }),
        m_recent.end());
    m_recent.insert(m_recent.begin(), RecentFolder{key, version});
    if (m_recent.size() > kRecentCount)
        m_recent.resize(kRecentCount);
    QSettings settings = appSettings();
    // The group and key names must match those read in the constructor.
    settings.beginWriteArray(QStringLiteral("RecentFolders"), static_cast<int>(m_recent.size()));
    for (size_t i = 0; i < m_recent.size(); ++i) {
        settings.setArrayIndex(static_cast<int>(i));
        settings.setValue(QStringLiteral("path"), QString::fromStdWString(m_recent[i].folder));
        // Saves the name that VelkoraParseLayout reads back at the next start, not the display
        // text from layoutName.
        settings.setValue(QStringLiteral("layout"),
                          QString::fromLatin1(VelkoraLayoutName(m_recent[i].version)));
    }
    settings.endArray();
    rebuildRecentMenu();
}

// Can run before the ribbon or its separator exists, and then does nothing. The whole id range is
// removed first, as the list may have changed order and old items would otherwise remain beside
// the new ones.
void CMainFrame::rebuildRecentMenu()
{
    if (!m_ribbon || !m_recentAnchor)
        return;
    for (unsigned id = ID_FILE_MRU_FIRST; id <= ID_FILE_MRU_LAST; ++id)
        m_ribbon->RemoveApplicationMenuItem(id);
    for (size_t i = 0; i < m_recent.size(); ++i) {
        const QString folder = QString::fromStdWString(m_recent[i].folder);
        // The number gets the access key, and an ampersand in the name is doubled so that it is
        // shown as text. A first entry "R&D" in layout 1.10 becomes "&1 R&&D (1.10)".
        const QString text =
            QStringLiteral("&%1 %2 (%3)")
                .arg(i + 1)
                .arg(QFileInfo(folder).fileName().replace(QLatin1Char('&'), QLatin1String("&&")),
                     layoutName(m_recent[i].version));
        // Inserting before the same anchor each time keeps the order of the list, newest at the
        // top.
        QAction* a = m_ribbon->InsertApplicationMenuItem(
            m_recentAnchor, ID_FILE_MRU_FIRST + static_cast<unsigned>(i), text.toStdWString());
        a->setToolTip(QDir::toNativeSeparators(folder));
        a->setStatusTip(QDir::toNativeSeparators(folder));
    }
    m_ribbon->UpdateCommandUI();
}

void CMainFrame::openRecent(unsigned id)
{
    const size_t i = id - ID_FILE_MRU_FIRST;
    if (i >= m_recent.size())
        return;
    // A copy, not a reference: the load calls onLoadFinished, whose addRecent reorders m_recent
    // while this entry is still in use.
    const RecentFolder r = m_recent[i];
    // The folder may have disappeared since the menu was last updated.
    if (!Utensil::ExistsFolder(r.folder))
        return;
    m_manager->LoadVelkoraData(r.version, r.folder);
    SyncToggleTexts();
}

// Shared by the button, F5 and the watcher. Title, summary and labels are refreshed by
// onLoadFinished, so little is left to do here.
void CMainFrame::reload()
{
    if (!m_manager->IsLoadData())
        return;
    m_manager->ReloadVelkoraData();
    if (m_ribbon)
        m_ribbon->UpdateCommandUI();
}

// Stores the choice at once, for the next start. Without data there is no folder to watch yet;
// onLoadFinished then begins the watching after the next successful load.
void CMainFrame::SetAutoReload(bool on)
{
    m_autoReload = on;
    QSettings settings = appSettings();
    settings.setValue(QStringLiteral("Options/AutoReload"), on);
    const bool loaded = m_manager->IsLoadData();
    m_watcher->Watch(on && loaded ? QString::fromStdWString(m_manager->GetLoadedFolder()) : QString());
    if (m_ribbon)
        m_ribbon->UpdateCommandUI();
}

void CMainFrame::autoReloadDue()
{
    // Tested on each try, since the option may have been switched off while a retry was waiting.
    if (!m_autoReload || !m_manager->IsLoadData())
        return;
    // Not while a dialog or a load has the window: try again a little later.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        // Asks again every half second until the dialog or menu has closed.
        QTimer::singleShot(500, this, &CMainFrame::autoReloadDue);
        return;
    }
    reload();
}

// Accepts exactly one local item and returns an empty string for anything else. A file stands for
// the folder it lies in, so dropping /maps/town/a.csv gives /maps/town. The drag events and the
// drop share this test, so the cursor promises what the drop will do.
QString CMainFrame::droppedFolder(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls())
        return QString();
    const QList<QUrl> urls = mime->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return QString();
    const QFileInfo info(urls.front().toLocalFile());
    if (info.isDir())
        return info.absoluteFilePath();
    if (info.isFile())
        return info.absolutePath();
    return QString();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // An enter event that is not accepted tells Qt that the window does not take this drag.
    if (!droppedFolder(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CMainFrame::dragMoveEvent(QDragMoveEvent* event)
{
    if (!droppedFolder(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    const QString folder = droppedFolder(event->mimeData());
    if (folder.isEmpty())
        return;
    // The folder is captured by value below, because the event and its mime data do not outlast
    // this function.
    event->acceptProposedAction();
    // The load runs after the drop has ended, so that its dialogs do not stand inside it.
    QMetaObject::invokeMethod(
        this, [this, folder] { OpenDroppedPath(folder); }, Qt::QueuedConnection);
}

bool CMainFrame::OpenDroppedPath(const QString& path)
{
    QFileInfo info(path);
    // For a path that is not a folder, the parent is taken, without asking whether the path itself
    // exists. The next test then rejects it if the parent is missing too.
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    if (!QFileInfo(folder).isDir())
        return false;
    const bool ok =
        m_manager->LoadVelkoraData(m_manager->DetectVersion(folder.toStdWString()), folder.toStdWString());
    // Opens the data list after a successful drop, as StartFirstLoad does; a list that is already
    // open is left alone.
    if (ok && !m_manager->IsShowLayerRDXElm()) {
        m_manager->SetShowLayerRDXElm(true);
    }
    SyncToggleTexts();
    if (m_ribbon)
        m_ribbon->UpdateCommandUI();
    return ok;
}

// ---- picture of the view -------------------------------------------------------------------

bool CMainFrame::SaveViewImage(const QString& path, const QSize& size, QString* error)
{
    // Lets a check fail in one statement: it stores the reason if the caller passed a place for it
    // and returns false.
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!m_manager->IsLoadData() || !m_manager->GetViewItem())
        return fail(QStringLiteral("表示中のデータがありません。"));
    // Both sides may run from 1 up to and including kViewSnapshotMaxSide, tested before an image
    // is rendered.
    if (size.width() < 1 || size.height() < 1 || size.width() > kViewSnapshotMaxSide ||
        size.height() > kViewSnapshotMaxSide)
        return fail(
            QStringLiteral("画像の大きさは 1～%1 ピクセルで指定してください。").arg(kViewSnapshotMaxSide));
    // Override cursors form a stack, so the restore has to come before the early returns below;
    // otherwise the wait cursor would remain.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QImage image = RenderViewSnapshot(*m_manager->GetViewItem(), size);
    QApplication::restoreOverrideCursor();
    if (image.isNull())
        return fail(
            QStringLiteral("画像を作成できませんでした（%1 × %2）。").arg(size.width()).arg(size.height()));
    // The format is given explicitly, so the file is a PNG whatever extension the path has.
    if (!image.save(path, "PNG"))
        return fail(
            QStringLiteral("ファイルに書き込めませんでした。\n%1").arg(QDir::toNativeSeparators(path)));
    statusBar()->showMessage(QStringLiteral("画像を保存しました: %1（%2 × %3）")
                                 .arg(QDir::toNativeSeparators(path))
                                 .arg(size.width())
                                 .arg(size.height()),
                             10000);
    return true;
}

void CMainFrame::saveImage()
{
    if (!m_manager->IsLoadData())
        return;
    // Beside the map folder, named after it.
    const QFileInfo folder(QString::fromStdWString(m_manager->GetLoadedFolder()));
    ImageRequest request;
    // A map in /maps/town suggests /maps/town.png. Taking the full folder name keeps its dots, so
    // "v1.2" becomes "v1.2.png".
    request.path = QDir(folder.absolutePath()).filePath(folder.fileName() + QStringLiteral(".png"));
    QWidget* pane = m_viewPane ? m_viewPane : centralWidget();
    // Suggests the size now on screen, with 800 x 600 as a fallback when there is no widget to
    // measure.
    request.size = pane ? pane->size() : QSize(800, 600);
    // A chooser set in m_imageChooser takes the place of the dialog. If the choice is declined,
    // nothing is written.
    const bool chosen =
        m_imageChooser ? m_imageChooser(request) : ChooseImageFile(this, request.path, request.size);
    if (!chosen)
        return;
    QString error;
    if (!SaveViewImage(request.path, request.size, &error))
        UtensilPrompt::MessageBox(this, error.toStdWString(), L"画像保存", UTENSIL_MB_OK);
}

void CMainFrame::OnApplicationLook(unsigned id)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Kept for the check mark in OnUpdateCmdUI. The id does not change the appearance, since
    // applyLook sets the same style for each look.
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
    // A handler given through SetAboutHandler replaces the built-in dialog.
    if (m_about) {
        m_about();
        return;
    }
    CAboutDlg dlg(this);
    // exec blocks here with its own event loop. The dialog is modal, so an automatic reload that
    // falls due meanwhile is put off by autoReloadDue.
    dlg.exec();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The mouse events are observed here and still travel on to the view; viewMouseEvent returns
    // nothing that could stop them.
    if (watched == m_viewPane && m_viewPane &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
         event->type() == QEvent::MouseMove))
        viewMouseEvent(event);
    // Every event is offered to the manager first (the wheel goes to the view under the
    // mouse); a re-sent event passes straight through.
    if (!m_inPreTranslate && event->type() == QEvent::Wheel && watched->isWidgetType() &&
        isAncestorOf(static_cast<QWidget*>(watched))) {
        // The flag covers the whole call, because a wheel event the manager sends on comes back
        // through this same filter and would otherwise be offered to it again without end.
        // isAncestorOf keeps out widgets in separate windows, such as dialogs, even when the frame
        // is their parent.
        m_inPreTranslate = true;
        const int handled = m_manager->PreTranslateMessage(watched, event);
        m_inPreTranslate = false;
        // Returning true ends the event here, so the widget that first received the wheel does not
        // react as well.
        if (handled)
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

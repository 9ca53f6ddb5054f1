// The viewer as a whole, in-process: real widgets driven by Qt Test under a display.
#include <gtest/gtest.h>

#include "CMainFrame.h"
#include "CVelkoraViewerApp.h"
#include "CVelkoraViewerView.h"
#include "RibbonBar.h"
#include "ViewerCommands.h"
#include "ViewerHelp.h"
#include "ViewerOptions.h"

#include <BaseViewPane.h>
#include <CDlgWait.h>
#include <ColorButton.h>
#include <Figura.h>
#include <ImageCompare.h>
#include <Lumen.h>
#include <Manager.h>
#include <Nimbus.h>
#include <ProblemPane.h>
#include <TabulaCtrl.h>
#include <TabulaCtrlOperationRDX.h>
#include <Utensil.h>
#include <VKShape.h>
#include <VelkoraKindTable.h>
#include <VelkoraObjTesting.h>
#include <VelkoraFollowUp.h>
#include <VistaDocItemVKV.h>
#include <VistaVKV.h>
#include <VistaViewItemVKV.h>
#include <WaitEventRDX.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QMenu>
#include <QMouseEvent>
#include <QTableWidget>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QEnterEvent>
#include <QFile>
#include <QImage>
#include <QAction>
#include <QKeySequence>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The sample maps (another folder of samples can be given in VELKORA_VIEWER_SAMPLES).
std::wstring sample(const char* name)
{
    // Called for the two constants below during static initialisation, so the variable has to be
    // set before the program starts; an empty value counts as unset.
    QString dir = qEnvironmentVariable("VELKORA_VIEWER_SAMPLES");
    if (dir.isEmpty())
        dir = QStringLiteral(VELKORA_SAMPLES_DIR);
    return (dir + QLatin1Char('/') + QLatin1String(name)).toStdWString();
}
const std::wstring kSample110 = sample("town-1.10");
const std::wstring kSample100 = sample("town-1.00");

// gtest messages are narrow streams, so wide text goes through QString to UTF-8.
std::string narrow(const std::wstring& s) { return QString::fromStdWString(s).toStdString(); }

// Pixels that are neither the sky's (the top-left corner's) colour nor the bottom plane's.
int mapPixels(const QImage& image)
{
    // One pixel stands for the whole sky, so the count means something only for a picture with sky
    // in its top-left corner.
    const QRgb sky = image.pixel(0, 0);
    const QRgb plane = qRgb(0, 78, 229);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The alpha byte is forced to opaque on both sides, so that only red, green and blue
            // decide.
            const QRgb p = image.pixel(x, y) | 0xFF000000u;
            n += (p != (sky | 0xFF000000u) && p != plane) ? 1 : 0;
        }
    return n;
}

// Runs the whole viewer for each test with its ways of asking replaced: message boxes are recorded
// in prompts and answered with `answer`, folder dialogs are recorded in folderPrompts and return
// nextFolder. A test sets these two members before it runs the command that asks.
class ViewerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once. TearDown still runs and then finds app null.
        if (!Utensil::ExistsFile(Utensil::JoinPath(kSample110, L"point.csv")))
            GTEST_SKIP() << "no sample map at " << narrow(kSample110);
        ASSERT_TRUE(settingsDir.isValid());
        VistaVKV::Instance().GetAppConfig() = AppConfig(); // the switches of a fresh run
        // setPath holds for QSettings objects made later, so it comes before the app is built; the
        // viewer then reads and writes in the test's own folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        // The member is read when the prompt comes, so a test can switch between Yes and No from
        // one load to the next.
        UtensilPrompt::SetHandler([this](const UtensilPromptRequest& r) {
            prompts.push_back(r);
            return answer;
        });
        // An empty nextFolder stands for a cancelled dialog. The second argument, the folder to
        // start in, is ignored here.
        CFolderDialog::SetChooser([this](const std::wstring& prompt, const std::wstring&) {
            folderPrompts.push_back(prompt);
            return nextFolder;
        });
    }

    void TearDown() override
    {
        // The app goes while the handlers still stand. They capture this fixture and so must be
        // removed before it is destroyed; the loop hook is cleared too, in case a test ended
        // before doing so.
        app.reset();
        UtensilPrompt::SetHandler({});
        CFolderDialog::SetChooser({});
        WaitEventLoadRDX::SetLoopHook({});
    }

    // May be called again within a test: that acts as a new run of the program with the settings
    // the last one saved.
    void start(const std::wstring& folder, VelkoraFormatVersion version = VelkoraFormat110)
    {
        ViewerOptions options;
        options.folder = folder;
        options.version = version;
        // Destroys the old app first. Without this line two would exist at once, since make_unique
        // builds the new one before the assignment drops the old.
        app.reset();
        app = std::make_unique<CVelkoraViewerApp>();
        ASSERT_TRUE(app->InitInstance(options));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame()));
        QApplication::processEvents();
        settle();
    }

    // Waits for what follows the first picture of a map (index, checks) and its report.
    void settle()
    {
        // Returns almost at once without a document or pending work. Otherwise the repaint gives
        // the picture that the work follows, and the loop waits at most 3000 times 10 ms, about 30
        // s.
        VistaDocItemVKV* doc = manager().GetDocItem();
        if (doc && doc->FollowUp().IsPending()) {
            manager().GetViewItem()->GetGLView().PaneWnd()->repaint();
            for (int i = 0; i < 3000 && doc->FollowUp().IsPending(); ++i)
                QTest::qWait(10);
        }
        QApplication::processEvents();
    }

    // These shortcuts follow pointers from the app without checks. They hold only after start(),
    // and whatever they returned is dead after another start().
    CMainFrame* frame() const { return app->GetMainFrame(); }
    Manager& manager() const { return frame()->GetManager(); }
    RibbonBar* ribbon() const { return frame()->GetRibbonBar(); }
    RibbonButton* button(unsigned id) const { return ribbon()->FindByID(id); }
    TabulaCtrlOperationRDX* operation() const { return manager().GetOperation(); }
    TabulaCtrl& grid() const { return manager().GetPane()->GetTabulaCtrl(); }
    Lumen& lumen() const { return manager().GetViewItem()->GetGLView(); }

    std::wstring cell(int row, int column) const
    {
        std::wstring text;
        operation()->GetCellText(row, column, text);
        return text;
    }

    // Returns -1 if no row has the name. Tests look rows up by name again after a load, as the
    // rows may have changed.
    int rowOf(const std::wstring& name) const
    {
        for (int r = 0; r < operation()->GetRowCount(); ++r)
            if (operation()->GetRow(r)->GetName() == name)
                return r;
        return -1;
    }

    // The 3D picture of the view, rendered anew now (without the 2D passes).
    QImage frameImage()
    {
        // repaint() paints at once, so the image shows the present state and not the last paint
        // event. One fixed format makes the images of several calls comparable.
        lumen().UpdateView();
        lumen().PaneWnd()->repaint();
        QApplication::processEvents();
        return lumen().LastRenderedImage().convertToFormat(QImage::Format_RGB32);
    }

    void clickCell(int row, int column, bool twice)
    {
        // The rectangle is in coordinates of the list control, so the cell has to lie in its
        // visible part for the click to reach it.
        QRect r;
        grid().GetCellRect(row, column, &r);
        if (twice)
            QTest::mouseDClick(grid().GetListCtrl(), Qt::LeftButton, {}, r.center());
        else
            QTest::mouseClick(grid().GetListCtrl(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
    }

    // Runs `load` and presses the progress dialog's cancel button during its folder stage.
    bool cancelFolderStage(const std::function<void()>& load)
    {
        // Shared between the hook, which sleeps during the load, and the timer, which needs a
        // running event loop meanwhile; hence atomic.
        std::atomic<bool> held{false};
        WaitEventLoadRDX::SetLoopHook([&](WaitEvent& event) {
            // The other stages run through without a stop.
            if (!dynamic_cast<WaitEventRDXRead*>(&event))
                return;
            held = true;
            // Holds the stage until the cancel has arrived, but at most 500 times 10 ms or 5 s, so
            // a click that fails to come cannot hang the test.
            for (int i = 0; i < 500 && !event.IsCancel(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        bool clicked = false;
        QTimer poll;
        poll.setInterval(20);
        // load() does not return while the dialog is up, so the press has to come from a timer
        // inside the dialog's event loop. `held` makes sure that the folder stage has begun, and
        // `clicked` limits it to one press.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<CDlgWait*>(QApplication::activeModalWidget());
            if (!clicked && held && dlg) {
                QTest::mouseClick(reinterpret_cast<QWidget*>(dlg->GetCancelButton()), Qt::LeftButton);
                clicked = true;
            }
        });
        poll.start();
        load();
        poll.stop();
        // The hook refers to locals of this function and must not outlive it.
        WaitEventLoadRDX::SetLoopHook({});
        // Tells whether the button was pressed at all.
        return clicked;
    }

    QTemporaryDir settingsDir;
    std::unique_ptr<CVelkoraViewerApp> app;
    std::vector<UtensilPromptRequest> prompts;
    std::vector<std::wstring> folderPrompts;
    int answer = UTENSIL_IDYES;
    std::wstring nextFolder;
};

TEST_F(ViewerTest, FolderArgumentOpensTheMapWithoutPrompt)
{
    start(kSample110);
    // The folder came with the options, so neither dialog may appear.
    EXPECT_TRUE(folderPrompts.empty());
    EXPECT_TRUE(prompts.empty()) << (prompts.empty() ? "" : narrow(prompts[0].text));
    EXPECT_EQ(frame()->windowTitle(), QStringLiteral("town-1.10 - VelkoraViewer"));
    ASSERT_TRUE(manager().IsLoadData());
    EXPECT_TRUE(manager().IsShowLayerRDXElm());
    EXPECT_EQ(button(ID_VIEW_DATALIST)->GetText(), L"データ一覧 ON");
    EXPECT_EQ(manager().GetPane()->windowTitle(), QStringLiteral("Velkora一覧"));

    // One row per data block, in kind order, all shown.
    const int rows = operation()->GetRowCount();
    ASSERT_GT(rows, 10);
    EXPECT_EQ(grid().GetCount(), rows);
    // Starts below the first row number. The comparison is strict, so a kind listed twice would
    // fail as well as one out of order.
    int lastKind = -1;
    for (int r = 0; r < rows; ++r) {
        ElementRDXDataBlock* b = operation()->GetRow(r);
        const VelkoraKindRow* kind = VelkoraKindFind(b->GetBlockDataId(), b->GetBlockDataType());
        ASSERT_NE(kind, nullptr) << "row " << r;
        EXPECT_GT(kind->row, lastKind) << "row " << r << " " << narrow(b->GetName());
        lastKind = kind->row;
        // The kinds are shown; the area and line rows after them are hidden at first.
        EXPECT_EQ(cell(r, 0), kind->row <= VelkoraKindRowCount ? L"○" : L"×") << "row " << r;
        EXPECT_EQ(cell(r, 1), b->GetName()) << "row " << r;
    }
    std::wstring none;
    // There is no text past the last row, nor in column 2, which shows a colour swatch.
    EXPECT_FALSE(operation()->GetCellText(rows, 0, none));
    EXPECT_FALSE(operation()->GetCellText(0, 2, none));
}

TEST_F(ViewerTest, DoubleClickOnDisplayHidesAKind)
{
    start(kSample110);
    const int row = rowOf(L"レーン");
    ASSERT_GE(row, 0);
    ElementRDXDataBlock* block = operation()->GetRow(row);
    // Kept to compare with the pictures after hiding and after showing again.
    const QImage shown = frameImage();

    clickCell(row, 1, true); // the name cell does not toggle
    EXPECT_TRUE(block->IsDrawFlag());
    clickCell(row, 2, true); // nor does the colour cell
    EXPECT_TRUE(block->IsDrawFlag());

    clickCell(row, 0, true);
    EXPECT_FALSE(block->IsDrawFlag());
    EXPECT_EQ(cell(row, 0), L"×");
    // The same pointer as before: hiding sets a flag on the block and does not rebuild the list.
    EXPECT_EQ(operation()->GetRow(row), block) << "the row stays";
    const QImage hidden = frameImage();
    EXPECT_NE(hidden, shown) << "the view still draws the hidden kind";

    clickCell(row, 0, true);
    EXPECT_TRUE(block->IsDrawFlag());
    EXPECT_EQ(cell(row, 0), L"○");
    // Showing the kind again must give back the same picture, pixel for pixel.
    EXPECT_EQ(frameImage(), shown);
}

TEST_F(ViewerTest, TheAreaAndLineRowsDrawWhenShown)
{
    start(kSample110);
    const int kinds = operation()->GetRowCount() - 2;
    const int areas = rowOf(L"エリア");
    const int lines = rowOf(L"ライン");
    ASSERT_EQ(areas, kinds) << "after the kinds";
    ASSERT_EQ(lines, kinds + 1);
    EXPECT_EQ(cell(areas, 0), L"×");
    EXPECT_EQ(cell(lines, 0), L"×");
    ElementRDXDataBlock* block = operation()->GetRow(lines);
    // The block stays empty until its row is shown, so a map that never shows it does not pay for
    // it.
    EXPECT_EQ(block->GetCount(), 0) << "made when first shown";
    // Only the lines: hide the kinds first.
    for (int r = 0; r < kinds; ++r)
        operation()->GetRow(r)->SetDraw(false);
    // With the kinds hidden this is the base picture, so what is added later comes from the line
    // row.
    const QImage without = frameImage();
    // (the last rows may lie below the pane's end: the grid's callback, as a double click)
    operation()->OnCellDoubleClicked(lines, 0);
    EXPECT_EQ(cell(lines, 0), L"○");
    EXPECT_GT(block->GetCount(), 1000);
    // Asks for more than 1000 additional pixels, so a few stray lines would not pass.
    EXPECT_GT(mapPixels(frameImage()), mapPixels(without) + 1000) << "every line is drawn";
    operation()->OnCellDoubleClicked(areas, 0);
    EXPECT_GT(operation()->GetRow(areas)->GetCount(), 100);
}

TEST_F(ViewerTest, PickingAColourRecoloursTheKind)
{
    start(kSample110);
    const int row = rowOf(L"停止線");
    ASSERT_GE(row, 0);
    ElementRDXDataBlock* block = operation()->GetRow(row);
    GLColorTable& colors = manager().GetDocItem()->GetRDXElmDB().Property().ColorTable();
    // The size of the table and its entry 4 are kept, to show later that the choice changes the
    // kind and not the shared table.
    const short count = colors.Count();
    const unsigned long entry4 = colors.Get(4)->Get();
    const QImage before = frameImage();

    // A single click on the colour cell is enough to open the picker, which has to lie exactly
    // over the cell.
    clickCell(row, 2, false);
    CComboColorPickerEx* picker = operation()->GetPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->isVisible());
    QRect cellRect;
    grid().GetCellRect(row, 2, &cellRect);
    EXPECT_EQ(picker->geometry(), cellRect);
    EXPECT_EQ(picker->GetCurSel(), block->Attribute().color);

    // Choose entry 4 (blue) as the user does, from the keyboard.
    picker->setFocus();
    // Steps through the entries by key until 4 is reached; which loop runs depends on the side of
    // 4 where the picker starts.
    while (picker->GetCurSel() < 4)
        QTest::keyClick(picker, Qt::Key_Down);
    while (picker->GetCurSel() > 4)
        QTest::keyClick(picker, Qt::Key_Up);
    QApplication::processEvents();
    // The choice is held both as an index into the table and as an RGB value, and the two have to
    // agree: entry 4 is 0, 0, 255.
    EXPECT_EQ(block->Attribute().color, 4);
    EXPECT_EQ(block->VkvAttribute().color.red, 0);
    EXPECT_EQ(block->VkvAttribute().color.green, 0);
    EXPECT_EQ(block->VkvAttribute().color.blue, 255);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(colors.Count(), count) << "the colour table itself is unchanged";
    EXPECT_EQ(colors.Get(4)->Get(), entry4);
    EXPECT_NE(frameImage(), before);

    // The swatch shows the new colour.
    grid().Invalidate();
    QApplication::processEvents();
    // grab() renders the control, so the swatch is checked as it is painted: its centre for the
    // fill, its corner for the frame.
    const QImage list = grid().GetListCtrl()->grab().toImage();
    const QRect swatch = TabulaCtrlOperationRDX::SwatchRect(cellRect);
    EXPECT_EQ(QColor(list.pixel(swatch.center())), QColor(0, 0, 255));
    EXPECT_EQ(QColor(list.pixel(swatch.topLeft())), QColor(0, 0, 0)) << "black frame";
}

TEST_F(ViewerTest, ToolbarShowsAndHidesTheSelection)
{
    start(kSample110);
    BaseViewPane* pane = manager().GetPane();
    QAction* hide = pane->GetToolBarAction(BaseViewPane::ID_HIDE_SELECTED);
    QAction* show = pane->GetToolBarAction(BaseViewPane::ID_SHOW_SELECTED);
    ASSERT_TRUE(hide && show);
    EXPECT_EQ(hide->toolTip(), QStringLiteral("選択非表示"));

    // Nothing selected: the one message of the pane, nothing changes.
    prompts.clear();
    // The triggers run the toolbar's actions directly, with no rows selected this time.
    show->trigger();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].text, L"未選択です");

    pane->GetToolBarAction(BaseViewPane::ID_SELECT_ALL)->trigger();
    EXPECT_EQ(grid().GetSelectedCount(), operation()->GetRowCount());
    hide->trigger();
    // With all rows selected one command hides them all, the area and line rows included.
    for (int r = 0; r < operation()->GetRowCount(); ++r)
        EXPECT_EQ(cell(r, 0), L"×") << "row " << r;
    pane->GetToolBarAction(BaseViewPane::ID_SELECT_NONE)->trigger();
    EXPECT_EQ(grid().GetSelectedCount(), 0);
    // Row 1 is the only one selected now. Row 0 staying hidden shows that the command leaves the
    // other rows alone.
    grid().Select(1, false);
    show->trigger();
    EXPECT_EQ(cell(1, 0), L"○");
    EXPECT_EQ(cell(0, 0), L"×");
}

TEST_F(ViewerTest, NoMapLeavesOnlyTheLoadCommandsEnabled)
{
    nextFolder = L""; // cancel the first prompt
    // Without a folder the viewer asks at start; the empty answer cancels and leaves it running
    // without a map.
    start(L"");
    ASSERT_EQ(folderPrompts.size(), 1u);
    EXPECT_EQ(folderPrompts[0], L"Velkoraデータのフォルダを選択してください\nVelkoraFormat version 1.10");
    EXPECT_FALSE(manager().IsLoadData());
    EXPECT_FALSE(manager().IsShowLayerRDXElm());
    EXPECT_EQ(button(ID_VIEW_DATALIST)->GetText(), L"データ一覧 OFF");
    ribbon()->UpdateCommandUI();
    // Goes over all buttons of the ribbon, so a new button that shall work without a map has to be
    // added to the condition here.
    for (RibbonButton* b : ribbon()->GetButtons()) {
        const bool always = b->GetID() == ID_APP_ABOUT;
        EXPECT_EQ(b->isEnabled(), always) << "button " << b->GetID();
    }
    EXPECT_TRUE(ribbon()->FindMenuItem(ID_VELKORA_LOAD)->isEnabled());
    EXPECT_TRUE(ribbon()->FindMenuItem(ID_VELKORA_LOAD100)->isEnabled());
    EXPECT_FALSE(manager().IsRDXDataPeculiar());
    EXPECT_FALSE(manager().IsRDXDataArrow());
    // The switch belongs to a loaded map: without one, setting it leaves it off.
    manager().SetRDXDataPeculiar(true);
    EXPECT_FALSE(manager().IsRDXDataPeculiar());

    // The 1.00 load from the application menu asks with its own prompt.
    nextFolder = kSample100;
    ribbon()->FindMenuItem(ID_VELKORA_LOAD100)->trigger();
    // The prompt at the start is entry 0, so this one is entry 1. No confirmation is involved, as
    // there is no map to give up.
    ASSERT_EQ(folderPrompts.size(), 2u);
    EXPECT_EQ(folderPrompts[1], L"Velkoraデータのフォルダを選択してください\nVelkoraFormat version 1.00");
    EXPECT_TRUE(manager().IsLoadData());
    EXPECT_GT(operation()->GetRowCount(), 5);
    EXPECT_TRUE(button(ID_VIEW_ABOVE)->isEnabled());
}

TEST_F(ViewerTest, LoadCommandsWithoutARibbonElementAreReachableByKey)
{
    nextFolder = L"";
    start(L"");
    struct Case
    {
        QKeySequence keys;
        const wchar_t* prompt;
    } cases[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_O),
         L"Velkoraデータのフォルダを選択してください\nVelkoraFormat version 1.10"},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O),
         L"Velkoraデータのフォルダを選択してください\nVelkoraFormat version 1.00"},
    };
    // Without a window manager no window becomes active by itself: make the frame the active
    // window, then press the keys on it.
    QApplication::setActiveWindow(frame());
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == frame(), 2000);
    for (const Case& c : cases) {
        // start() has already asked once; after clearing, each key has to bring exactly one prompt
        // of its own.
        folderPrompts.clear();
        // A key sequence can hold several chords. These have one, which is split into key and
        // modifiers because keyClick takes them apart.
        const QKeyCombination combo = c.keys[0];
        QTest::keyClick(frame(), combo.key(), combo.keyboardModifiers());
        QApplication::processEvents();
        ASSERT_EQ(folderPrompts.size(), 1u) << c.keys.toString().toStdString();
        EXPECT_EQ(folderPrompts[0], c.prompt) << c.keys.toString().toStdString();
    }
}

TEST_F(ViewerTest, InitSwitchesPrintPreviewOffAndTheToolbarTellsTheStatusBar)
{
    start(kSample110);
    EXPECT_FALSE(ribbon()->IsPrintPreviewEnabled());

    // Pointing at a data-list toolbar button shows its description in the frame's status bar.
    BaseViewPane* pane = manager().GetPane();
    for (unsigned id : {BaseViewPane::ID_SELECT_ALL, BaseViewPane::ID_SELECT_NONE,
                        BaseViewPane::ID_SHOW_SELECTED, BaseViewPane::ID_HIDE_SELECTED}) {
        QAction* action = pane->GetToolBarAction(id);
        ASSERT_NE(action, nullptr) << id;
        QWidget* tool = pane->GetToolBar()->widgetForAction(action);
        ASSERT_NE(tool, nullptr) << id;
        // Cleared so that the text of the button before cannot satisfy the check.
        frame()->statusBar()->clearMessage();
        // The event is made and sent by hand, so the check does not depend on where the real
        // pointer stands.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), tool->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(tool, &enter);
        EXPECT_EQ(frame()->statusBar()->currentMessage(), action->toolTip()) << id;
        // Ends the hovering before the next button is entered.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(tool, &leave);
    }
}

TEST_F(ViewerTest, ViewButtonsNeedAMap3DModeAndForSquareAModelPoint)
{
    start(kSample110);
    // A changed state reaches the buttons with an update pass, so one is run explicitly before the
    // checks.
    ribbon()->UpdateCommandUI();
    for (unsigned id : {ID_VIEW_ABOVE, ID_VIEW_WEST, ID_VIEW_NORTH, ID_VIEW_SOUTH, ID_VIEW_EAST})
        EXPECT_TRUE(button(id)->isEnabled()) << id;
    EXPECT_FALSE(button(ID_VIEW_MODEL)->isEnabled()) << "no model point yet";
    // The corners of the block are placeholders without a command, so they stay disabled even with
    // a map.
    for (unsigned id : {ID_VIEW_CORNER_NW, ID_VIEW_CORNER_SW, ID_VIEW_CORNER_NE})
        EXPECT_FALSE(button(id)->isEnabled()) << id;

    // The presets turn a 3D camera and make no sense in the plan view; the compass works in both.
    manager().Set2DMode(true);
    ribbon()->UpdateCommandUI();
    for (unsigned id :
         {ID_VIEW_ABOVE, ID_VIEW_WEST, ID_VIEW_NORTH, ID_VIEW_SOUTH, ID_VIEW_EAST, ID_VIEW_MODEL})
        EXPECT_FALSE(button(id)->isEnabled()) << id;
    EXPECT_TRUE(button(ID_VIEW_COMPASS)->isEnabled());
    manager().Set2DMode(false);
}

TEST_F(ViewerTest, PresetButtonsMoveTheEye)
{
    start(kSample110);
    // Expected eye positions in normalised units, where the map is 1 unit across with its centre
    // at 0. East, for example, is half a unit along x and 0.05 up.
    struct Case
    {
        unsigned id;
        double x, y, z;
    } cases[] = {
        {ID_VIEW_EAST, 0.5, 0, 0.05},  {ID_VIEW_WEST, -0.5, 0, 0.05}, {ID_VIEW_SOUTH, 0, -0.5, 0.05},
        {ID_VIEW_NORTH, 0, 0.5, 0.05}, {ID_VIEW_ABOVE, 0, 0, 1},
    };
    for (const Case& c : cases) {
        QTest::mouseClick(button(c.id), Qt::LeftButton);
        GPoint3d eye[3];
        // Entry 0 is compared as the position of the eye. In the view from above, entry 1 lies
        // exactly 1 below it, which means looking straight down.
        lumen().getEyeVector(eye);
        EXPECT_NEAR(eye[0].x, c.x, 1e-9) << "button " << c.id;
        EXPECT_NEAR(eye[0].y, c.y, 1e-9) << "button " << c.id;
        if (c.id == ID_VIEW_ABOVE) {
            // high enough above the centre for the whole map (1 unit across) and a margin
            EXPECT_GT(eye[0].z, 1.2) << "button " << c.id;
            EXPECT_NEAR(eye[1].z, eye[0].z - 1.0, 1e-9) << "straight down";
        } else {
            EXPECT_NEAR(eye[0].z, c.z, 1e-9) << "button " << c.id;
        }
    }
}

TEST_F(ViewerTest, SquareButtonJumpsAboveTheModelPoint)
{
    start(kSample110);
    // The click goes to the middle of the view, three quarters down, where the ground is: in a
    // view of 800 by 600 that is (400, 450).
    QWidget* view = lumen().PaneWnd();
    // Control + double click on the map sets the model point.
    QTest::mouseDClick(view, Qt::LeftButton, Qt::ControlModifier,
                       QPoint(view->width() / 2, view->height() * 3 / 4));
    QApplication::processEvents();
    ASSERT_TRUE(manager().IsModelPoint());
    // The button changes with an update pass that the input schedules, hence the wait instead of
    // an immediate check.
    QTRY_VERIFY_WITH_TIMEOUT(button(ID_VIEW_MODEL)->isEnabled(), 2000);
    // Copied by value, so it survives the later load, which drops the model point.
    const GPoint3d m = manager().GetViewItem()->GetModelPoint();
    QTest::mouseClick(button(ID_VIEW_MODEL), Qt::LeftButton);
    GPoint3d eye[3];
    lumen().getEyeVector(eye);
    // The eye stands above the point with the same x and y; its height is only required to be
    // greater.
    EXPECT_NEAR(eye[0].x, m.x, 1e-9);
    EXPECT_NEAR(eye[0].y, m.y, 1e-9);
    EXPECT_GT(eye[0].z, m.z);

    // A new load forgets the model point.
    nextFolder = kSample110;
    // The fixture answers the confirmation with Yes, so the load replaces the map.
    ribbon()->ExecuteCommand(ID_VELKORA_LOAD);
    EXPECT_FALSE(manager().IsModelPoint());
    EXPECT_FALSE(button(ID_VIEW_MODEL)->isEnabled());
}

TEST_F(ViewerTest, TogglesChangeStateTextAndCheck)
{
    start(kSample110);
    // A reference to the live configuration, so the lambdas below read the present value at each
    // call.
    const AppConfig& config = VistaVKV::Instance().GetAppConfig();
    struct Case
    {
        unsigned id;
        std::function<bool()> state;
        const wchar_t* onText;
        const wchar_t* offText;
    } cases[] = {
        {ID_VIEW_COMPASS, [&] { return config.IsCompassView(); }, L"コンパス ON", L"コンパス OFF"},
        {ID_VIEW_BOTTOM, [&] { return config.IsButtomView(); }, L"底面 ON", L"底面 OFF"},
        {ID_VIEW_PECULIAR, [&] { return manager().IsRDXDataPeculiar(); }, L"固定表現 ON", L"固定表現 OFF"},
        {ID_VIEW_DATALIST, [&] { return manager().IsShowLayerRDXElm(); }, L"データ一覧 ON",
         L"データ一覧 OFF"},
    };
    for (const Case& c : cases) {
        RibbonButton* b = button(c.id);
        // Two rounds switch there and back, so both texts are checked whichever state the toggle
        // starts in.
        for (int round = 0; round < 2; ++round) {
            const bool was = c.state();
            const QImage before = frameImage();
            QTest::mouseClick(b, Qt::LeftButton);
            QApplication::processEvents();
            EXPECT_EQ(c.state(), !was) << "button " << c.id << " round " << round;
            EXPECT_EQ(b->GetText(), c.state() ? c.onText : c.offText) << "button " << c.id;
            EXPECT_EQ(b->isChecked(), c.state()) << "button " << c.id;
            // No change is asked of the data list and the compass: frameImage holds the 3D picture
            // without the 2D passes, and the list is a pane of its own.
            if (c.id != ID_VIEW_DATALIST && c.id != ID_VIEW_COMPASS) {
                EXPECT_NE(frameImage(), before) << "button " << c.id << " did not change the picture";
            }
        }
    }
}

TEST_F(ViewerTest, ClosingThePaneSetsTheButtonText)
{
    start(kSample110);
    ASSERT_TRUE(manager().IsShowLayerRDXElm());
    // Closing the pane goes round the ribbon's command, so the button text has to follow the state
    // of the pane.
    manager().GetPane()->close();
    QApplication::processEvents();
    EXPECT_FALSE(manager().IsShowLayerRDXElm());
    EXPECT_EQ(button(ID_VIEW_DATALIST)->GetText(), L"データ一覧 OFF");
    // The text follows at once, while the check mark is looked at after an update pass.
    ribbon()->UpdateCommandUI();
    EXPECT_FALSE(button(ID_VIEW_DATALIST)->isChecked());
    QTest::mouseClick(button(ID_VIEW_DATALIST), Qt::LeftButton);
    EXPECT_TRUE(manager().IsShowLayerRDXElm());
    EXPECT_EQ(button(ID_VIEW_DATALIST)->GetText(), L"データ一覧 ON");
}

TEST_F(ViewerTest, NoInTheConfirmationKeepsTheMap)
{
    start(kSample110);
    const int rows = operation()->GetRowCount();
    // Kept as a pointer: a map that was dropped and read again would not have to keep the same
    // block.
    ElementRDXDataBlock* first = operation()->GetRow(0);
    answer = UTENSIL_IDNO;
    // Another map than the loaded one, so a load that went on in spite of the No would show in the
    // number of rows.
    nextFolder = kSample100;
    ribbon()->FindMenuItem(ID_VELKORA_LOAD)->trigger();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].caption, L"確認");
    EXPECT_EQ(prompts[0].text, L"現在のデータを破棄して別のファイルを読み込みますか？\n");
    EXPECT_EQ(prompts[0].buttons, UTENSIL_MB_YESNO);
    EXPECT_TRUE(folderPrompts.empty()) << "No must not go on to the folder prompt";
    EXPECT_TRUE(manager().IsLoadData());
    EXPECT_EQ(operation()->GetRowCount(), rows);
    EXPECT_EQ(operation()->GetRow(0), first);

    // Yes, then cancel in the folder dialog: the map stays as well.
    answer = UTENSIL_IDYES;
    nextFolder = L"";
    ribbon()->FindMenuItem(ID_VELKORA_LOAD)->trigger();
    // This time the folder prompt is reached, but its empty answer ends the command before the old
    // map is given up.
    EXPECT_EQ(folderPrompts.size(), 1u);
    EXPECT_TRUE(manager().IsLoadData());
    EXPECT_EQ(operation()->GetRow(0), first);
}

TEST_F(ViewerTest, FeatureRenderingCarriesOverArrowsDoNot)
{
    start(kSample110);
    // Both switches are set before the load, so that the difference afterwards comes from the load
    // itself.
    manager().SetRDXDataPeculiar(true);
    manager().SetRDXDataArrow(true);
    ASSERT_TRUE(manager().IsRDXDataPeculiar());
    ASSERT_TRUE(manager().IsRDXDataArrow());
    nextFolder = kSample110;
    ribbon()->ExecuteCommand(ID_VELKORA_LOAD);
    ASSERT_EQ(prompts.size(), 1u) << "the confirmation";
    ASSERT_TRUE(manager().IsLoadData());
    EXPECT_TRUE(manager().IsRDXDataPeculiar());
    EXPECT_FALSE(manager().IsRDXDataArrow());
    EXPECT_TRUE(button(ID_VIEW_PECULIAR)->isChecked());

    // The camera is back at the south view after a load.
    GPoint3d eye[3];
    lumen().getEyeVector(eye);
    // The south view has its eye at y = -0.5, as in the table of the preset buttons.
    EXPECT_NEAR(eye[0].y, -0.5, 1e-9);
}

TEST_F(ViewerTest, CancellingTheProgressDialogLeavesAnEmptyMap)
{
    start(kSample110);
    ASSERT_GT(operation()->GetRowCount(), 0);
    // Hold the folder stage until the user has pressed cancel.
    std::atomic<bool> held{false};
    // Holds the folder stage and presses cancel from a timer in the same way as cancelFolderStage;
    // the hook is cleared in TearDown, after the last load of this test.
    WaitEventLoadRDX::SetLoopHook([&](WaitEvent& event) {
        if (!dynamic_cast<WaitEventRDXRead*>(&event))
            return;
        held = true;
        for (int i = 0; i < 500 && !event.IsCancel(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    bool clicked = false;
    QTimer poll;
    poll.setInterval(20);
    // Runs in the event loop of the modal dialog, as ExecuteCommand below does not return before
    // the load has ended.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<CDlgWait*>(QApplication::activeModalWidget());
        if (!clicked && held && dlg) {
            QTest::mouseClick(reinterpret_cast<QWidget*>(dlg->GetCancelButton()), Qt::LeftButton);
            clicked = true;
        }
    });
    poll.start();
    nextFolder = kSample110;
    ribbon()->ExecuteCommand(ID_VELKORA_LOAD);
    poll.stop();
    EXPECT_TRUE(clicked);
    // The old map is given up before the folder stage, so a cancel cannot bring it back and the
    // viewer is left without a map.
    EXPECT_FALSE(manager().IsLoadData());
    EXPECT_EQ(operation()->GetRowCount(), 0);
    EXPECT_EQ(grid().GetCount(), 0);
    EXPECT_EQ(manager().GetDocItem()->GetRDXElmDB().TopShape(), nullptr);
    // The one prompt is the confirmation at the beginning.
    EXPECT_EQ(prompts.size(), 1u) << "a cancel is not reported as a problem";
    ribbon()->UpdateCommandUI();
    // The buttons have to fall back to the rules that hold without a map.
    EXPECT_FALSE(button(ID_VIEW_ABOVE)->isEnabled());
}

// Copies the 1.10 sample and renames its feature tables to the English names of the field
// layout, without idx.csv.
bool makeNamesFolder(const QString& src, const QString& dst)
{
    // From the code in the second column of idx.csv to the file name in the copy; tables with a
    // code that is missing here are not copied.
    static const std::map<QString, QString> names = {
        {"R001", "roadedge.csv"},
        {"R002", "gutter.csv"},
        {"R003", "curb.csv"},
        {"R004", "intersection.csv"},
        {"R005", "shoulder_concrete.csv"},
        {"P001", "whiteline.csv"},
        {"P002", "stopline.csv"},
        {"P003", "zebrazone.csv"},
        {"P004", "crosswalk.csv"},
        {"P005", "roadmark.csv"},
        {"S001", "guardrail.csv"},
        {"S002", "sidewalk.csv"},
        {"S003", "driveon_portion.csv"},
        {"K001", "poledata.csv"},
        {"K002", "utilitypole.csv"},
        {"K003", "roadsign.csv"},
        {"K004", "signaldata.csv"},
        {"K005", "streetlight.csv"},
        {"K006", "curvemirror.csv"},
        {"K007", "wall.csv"},
        {"K008", "fence.csv"},
        {"K009", "railroad_crossing.csv"},
    };
    QDir in(src);
    // These tables keep their names. One that the sample lacks is passed over, but a copy that
    // fails ends the function.
    for (const char* f : {"point.csv", "line.csv", "area.csv", "vector.csv", "pole.csv", "box.csv",
                          "dtlane.csv", "node.csv", "lane.csv"})
        if (in.exists(f) && !QFile::copy(in.filePath(f), dst + "/" + QString::fromLatin1(f)))
            return false;
    QFile idx(in.filePath("idx.csv"));
    if (!idx.open(QIODevice::ReadOnly))
        return false;
    QTextStream text(&idx);
    // The first line is the header.
    text.readLine();
    int copied = 0;
    while (!text.atEnd()) {
        const QStringList fields = text.readLine().split(',');
        // The code is the second field and the file name the third, so a shorter line tells
        // nothing.
        if (fields.size() < 3)
            continue;
        auto it = names.find(fields[1].trimmed().remove('"'));
        const QString file = fields[2].trimmed().remove('"');
        // QFile::copy does not overwrite, so a second table with the same code is not counted.
        if (it != names.end() && QFile::copy(in.filePath(file), dst + "/" + it->second))
            ++copied;
    }
    // A copy without a single feature table would make the test meaningless, so it counts as a
    // failure.
    return copied > 0;
}

TEST_F(ViewerTest, AFolderWithoutIndexLoadsByEnglishNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(makeNamesFolder(QString::fromStdWString(kSample110), dir.path()));
    // Opened as 1.10, although the folder has no idx.csv; the reader has to fall back to the file
    // names.
    start(dir.path().toStdWString());
    ASSERT_TRUE(manager().IsLoadData());
    EXPECT_GE(rowOf(L"白線：実線"), 0);
    EXPECT_GE(rowOf(L"道路縁"), 0);
    // May refer into the manager, which the second start() below destroys, so it is used only
    // before that.
    const ManagerLoadReport& report = manager().GetLastLoadReport();
    EXPECT_TRUE(report.shown);
    EXPECT_TRUE(prompts.empty()) << "a map read by its names is no problem";
    // What goes to the status bar; the bar itself may already show a button's status tip, since
    // test programs running beside this one share the display's pointer.
    EXPECT_NE(report.info.find(L"idx.csv"), std::wstring::npos) << "the status bar tells how it was read";
    // Taken as a number before the second start, to compare both ways of opening the folder.
    const int rows = operation()->GetRowCount();

    // The same folder named as such on the command line.
    start(dir.path().toStdWString(), VelkoraFormatNames);
    ASSERT_TRUE(manager().IsLoadData());
    EXPECT_EQ(operation()->GetRowCount(), rows);
    EXPECT_TRUE(prompts.empty());
}

// A 1.00 folder opened without a layout, or through the 1.10 command, is read as 1.00 with
// every table, and the report says which layout was read.
TEST_F(ViewerTest, AFolderIsReadInTheLayoutItHolds)
{
    start(kSample100, VelkoraFormat100);
    // The rows of a load with the right layout given are the measure for the two loads that
    // follow.
    const int rows = operation()->GetRowCount();
    EXPECT_GE(rows, 35) << "one row per kind and type of the 25 tables";

    start(kSample100, VelkoraFormatDetect);
    ASSERT_TRUE(manager().IsLoadData());
    EXPECT_EQ(operation()->GetRowCount(), rows);
    EXPECT_EQ(manager().GetLastLoadReport().layout, VelkoraFormat100);
    // With no layout asked for there is no difference to report, unlike the 1.10 load below.
    EXPECT_TRUE(manager().GetLastLoadReport().info.empty()) << "nothing asked, nothing to tell";
    EXPECT_TRUE(prompts.empty());

    answer = UTENSIL_IDYES;
    ASSERT_TRUE(manager().LoadVelkoraData(VelkoraFormat110, kSample100));
    EXPECT_EQ(operation()->GetRowCount(), rows);
    // The layout read replaces the one asked for. `info` tells of that, while `notes` would list
    // problems and so has to stay empty.
    const ManagerLoadReport& report = manager().GetLastLoadReport();
    EXPECT_EQ(report.layout, VelkoraFormat100);
    EXPECT_NE(report.info.find(L"1.00"), std::wstring::npos) << narrow(report.info);
    EXPECT_TRUE(report.notes.empty()) << "the tables a 1.00 folder lacks are no problem";
}

TEST_F(ViewerTest, LoadsThatFindNothingSaySoWithTheReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    // Three folders that go wrong or nearly so: one without point.csv, one whose point table has
    // no records, and one with points but nothing that could be drawn.
    QDir().mkpath(root + "/nopoint");
    QDir().mkpath(root + "/emptypoint");
    QDir().mkpath(root + "/nothing");
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // A header without any record behind it.
    write(root + "/emptypoint/point.csv", "PID,B,L,H,Bx,Ly,ReF,MCODE1,MCODE2,MCODE3\n");
    QFile::copy(QString::fromStdWString(kSample110) + "/point.csv", root + "/nothing/point.csv");
    struct Case
    {
        const char* name;
        QString folder;
        const wchar_t* mention;
    } cases[] = {
        {"missing folder", root + "/absent", L"フォルダ"},
        {"no point.csv", root + "/nopoint", L"point.csv"},
        {"empty point table", root + "/emptypoint", L"point.csv"},
    };
    // nextFolder is empty, so the prompt at the start is cancelled and the viewer begins without a
    // map.
    start(L"");
    for (const Case& c : cases) {
        prompts.clear();
        // There must be no map left from the case before, or a confirmation could join the count
        // of prompts.
        ASSERT_FALSE(manager().IsLoadData()) << c.name;
        manager().LoadVelkoraData(VelkoraFormat110, c.folder.toStdWString());
        EXPECT_FALSE(manager().IsLoadData()) << c.name;
        ASSERT_EQ(prompts.size(), 1u) << c.name;
        // The message has to name what is missing, and the report keeps the reason for it.
        EXPECT_NE(prompts[0].text.find(c.mention), std::wstring::npos)
            << c.name << ": " << narrow(prompts[0].text);
        EXPECT_FALSE(manager().GetLastLoadReport().reason.empty()) << c.name;
        EXPECT_EQ(operation()->GetRowCount(), 0) << c.name;
    }

    // Points and nothing to draw: the map is loaded, and the status bar says so.
    prompts.clear();
    ASSERT_TRUE(manager().LoadVelkoraData(VelkoraFormat110, (root + "/nothing").toStdWString()));
    EXPECT_TRUE(manager().IsLoadData());
    EXPECT_TRUE(prompts.empty()) << (prompts.empty() ? "" : narrow(prompts[0].text));
    // The top shape exists even though there is nothing to list, which tells this map from a load
    // that failed.
    auto* folder = dynamic_cast<ElmRDXFolderBlock*>(manager().GetDocItem()->GetRDXElmDB().TopShape());
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->GetName(), L"LoadData01");
    EXPECT_EQ(operation()->GetRowCount(), 0);
    EXPECT_TRUE(frame()->GetStatusSummary().contains(QStringLiteral("表示できるデータがありません")))
        << frame()->GetStatusSummary().toStdString();
    GPoint3d eye[3];
    lumen().getEyeVector(eye);
    // Even a map with nothing to draw puts the camera at its start position.
    EXPECT_NEAR(eye[0].y, -0.5, 1e-9) << "the home view from the south";
}

TEST_F(ViewerTest, ALoadThatSkippedTablesListsThemInTheProblemPane)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir in(QString::fromStdWString(kSample110));
    for (const QString& f : in.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(in.filePath(f), dir.filePath(f))) << f.toStdString();
    int idxLines = 0;
    {
        QFile idx(dir.filePath("idx.csv"));
        ASSERT_TRUE(idx.open(QIODevice::ReadWrite));
        // readAll leaves the position at the end of the file, so the write below appends.
        idxLines = idx.readAll().count('\n');
        // Two bad entries: a known code whose file is missing, then a code that no table has.
        idx.write("98,P001,missing_whiteline.csv\n99,X999,unknown.csv\n");
    }
    int stopLines = 0; // a short line at the end of the stop-line table
    {
        QFile stop(dir.filePath(QStringLiteral("停止線.csv")));
        ASSERT_TRUE(stop.open(QIODevice::ReadWrite));
        const QByteArray bytes = stop.readAll();
        // The appended text must start a line of its own; without the newline it would run into
        // the last record.
        ASSERT_TRUE(bytes.endsWith('\n'));
        stopLines = bytes.count('\n');
        // A record of two fields only, which is too short for the table.
        stop.write("9999,1\n");
    }
    start(dir.path().toStdWString());
    ASSERT_TRUE(manager().IsLoadData());
    EXPECT_GT(operation()->GetRowCount(), 10) << "what could be read is shown";
    // One short message points at the pane that lists what was skipped.
    ASSERT_EQ(prompts.size(), 1u);
    const std::wstring& text = prompts[0].text;
    EXPECT_NE(text.find(L"問題一覧"), std::wstring::npos) << narrow(text);
    // The message points to the pane and leaves the file names to it.
    EXPECT_EQ(text.find(L"missing_whiteline.csv"), std::wstring::npos) << narrow(text);
    ProblemPane* pane = manager().GetProblemPane();
    ASSERT_NE(pane, nullptr);
    std::wstring rows;
    for (int i = 0; i < pane->Tree()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = pane->Tree()->topLevelItem(i);
        // Joins columns 2 and 4 of the rows into one text, so the place and the description can be
        // searched together.
        rows += (item->text(2) + QLatin1Char(' ') + item->text(4) + QLatin1Char('\n')).toStdWString();
    }
    EXPECT_NE(rows.find(L"missing_whiteline.csv"), std::wstring::npos) << narrow(rows);
    const std::wstring unknownLine = L"idx.csv:" + std::to_wstring(idxLines + 2);
    EXPECT_NE(rows.find(unknownLine), std::wstring::npos) << narrow(rows);
    const std::wstring shortLine = L"停止線.csv:" + std::to_wstring(stopLines + 1);
    EXPECT_NE(rows.find(shortLine), std::wstring::npos) << "lines read in part are listed too\n"
                                                        << narrow(rows);
    EXPECT_EQ(text.find(L"データを表示できません"), std::wstring::npos) << "the map is shown";
}

TEST_F(ViewerTest, AboutBoxAndExitAreReachable)
{
    start(kSample110);
    int abouts = 0;
    // Replaces the real box, which is modal and would not return until somebody closed it.
    frame()->SetAboutHandler([&] { ++abouts; });
    QTest::mouseClick(button(ID_APP_ABOUT), Qt::LeftButton);
    EXPECT_EQ(abouts, 1);
    EXPECT_EQ(button(ID_APP_ABOUT)->GetText(), L"バージョン情報");
    // An empty handler brings the real box back for the next part.
    frame()->SetAboutHandler({});

    // The real box, closed by its OK button.
    QTimer::singleShot(200, [] {
        // Runs 200 ms later, inside the event loop of the modal box, since ExecuteCommand below
        // does not return before the box is closed.
        if (QWidget* box = QApplication::activeModalWidget()) {
            EXPECT_EQ(box->windowTitle(), QStringLiteral("バージョン情報 VelkoraViewer"));
            box->close();
        }
    });
    ribbon()->ExecuteCommand(ID_APP_ABOUT);
    EXPECT_EQ(ribbon()->FindMenuItem(ID_APP_EXIT)->text(), QStringLiteral("アプリケーションの終了(&X)"));
}

TEST_F(ViewerTest, StartResetsTheSavedLayout)
{
    {
        // The inner scope ends the writer before the viewer starts, so the values are stored by
        // then.
        QSettings s(QSettings::NativeFormat, QSettings::UserScope,
                    QString::fromStdWString(Utensil::SettingsCompany()),
                    QString::fromStdWString(Utensil::GetProgramName()));
        s.setValue("Workspace/Pane/Visible", 1);
        s.setValue("Settings/Old", 2);
    }
    start(kSample110);
    // A new object after the start. The stale keys must be gone, while the look has been written
    // anew and agrees with the one the frame uses.
    QSettings s(QSettings::NativeFormat, QSettings::UserScope,
                QString::fromStdWString(Utensil::SettingsCompany()),
                QString::fromStdWString(Utensil::GetProgramName()));
    EXPECT_FALSE(s.contains("Workspace/Pane/Visible"));
    EXPECT_FALSE(s.contains("Settings/Old"));
    EXPECT_EQ(s.value("Workspace/ApplicationLook").toUInt(), 216u);
    EXPECT_EQ(frame()->GetApplicationLook(), 216u);
}

TEST_F(ViewerTest, TooltipsOfTheCommands)
{
    start(kSample110);
    struct Case
    {
        unsigned id;
        const wchar_t* title;
    } cases[] = {
        {ID_VELKORA_LOAD110, L"Velkoraデータ読込 ver1.10"},
        {ID_VELKORA_LOAD100, L"Velkoraデータ読込 ver1.00"},
        {ID_VIEW_ABOVE, L"俯瞰表示(上空)"},
        {ID_VIEW_MODEL, L"俯瞰表示(回転軸)"},
        {ID_VIEW_DATALIST, L"データ一覧切替"},
        {ID_VIEW_PECULIAR, L"固定表現切替"},
    };
    // Asked of the bar by command id and not of a button, so commands without a button of their
    // own are covered too.
    for (const Case& c : cases)
        EXPECT_EQ(ribbon()->GetToolTipTitle(c.id), c.title) << c.id;
    EXPECT_EQ(button(ID_VIEW_PECULIAR)->GetDescription(),
              L"VelkoraViewer特有の表示に\n切替えます\n※各地物ごとに固有の表現を\n行います");
    EXPECT_EQ(button(ID_VIEW_ABOVE)->GetKeys(), L"BB");
}

TEST_F(ViewerTest, RightClickOpensTheEditMenuOnTheMapPoint)
{
    start(kSample110);
    QWidget* view = lumen().PaneWnd();
    frameImage(); // the depth buffer of a repaint that shows the map
    // A window point with a map point under it.
    QPoint onMap;
    GPoint3d probe;
    // Scans the lower half and the middle third in steps of 6 pixels up to the first hit; a view
    // of 900 by 600 is scanned from (300, 300). As x begins at a third of the width, a hit is not
    // the null point that marks "nothing yet".
    for (int y = view->height() / 2; y < view->height() && onMap.isNull(); y += 6)
        for (int x = view->width() / 3; x < view->width() * 2 / 3 && onMap.isNull(); x += 6)
            if (manager().FindMapPointAt(QPoint(x, y), probe))
                onMap = QPoint(x, y);
    ASSERT_FALSE(onMap.isNull()) << "no map point in the lower middle of the view";
    QMenu* menu = frame()->GetEditMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("編集"));
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"回転軸に設定", "上空から表示", "コピー"}));
    // Items are addressed by position: 0 sets the model point, 1 looks from above, 2 copies. The
    // comparison of the texts above guards this order.
    auto item = [&](int i) { return menu->actions()[i]; };

    // A right click that ends no drag opens the menu; "回転軸に設定" sets the model point.
    QTest::mouseClick(view, Qt::RightButton, {}, onMap);
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 2000);
    ASSERT_TRUE(item(0)->isEnabled());
    // Opening the menu alone must not set the point; that takes the item.
    EXPECT_FALSE(manager().IsModelPoint());
    menu->close();
    // Triggered after the menu has closed: the point of the right click has to be remembered
    // beyond that.
    item(0)->trigger();
    ASSERT_TRUE(manager().IsModelPoint());
    GPoint3d picked;
    ASSERT_TRUE(manager().FindMapPointAt(onMap, picked));
    const GPoint3d m = manager().GetViewItem()->GetModelPoint();
    EXPECT_EQ(m, picked) << "the point that Control + double click would take";

    // "コピー" puts the map coordinates of the point on the clipboard.
    GPoint3d map;
    // The model point is in normalised units, so it is converted before it is compared with the
    // copied text.
    ASSERT_TRUE(manager().ToMapCoordinates(m, map));
    item(2)->trigger();
    // The text is three numbers parted by a comma and a blank. They are compared with a tolerance
    // of 1e-3, as printing rounds them.
    const QStringList parts = QGuiApplication::clipboard()->text().split(QStringLiteral(", "));
    ASSERT_EQ(parts.size(), 3) << QGuiApplication::clipboard()->text().toStdString();
    EXPECT_NEAR(parts[0].toDouble(), map.x, 1e-3);
    EXPECT_NEAR(parts[1].toDouble(), map.y, 1e-3);
    EXPECT_NEAR(parts[2].toDouble(), map.z, 1e-3);
    // A selection's text goes first where there is one.
    manager().SetSelectionTextProvider([] { return std::wstring(L"ID=7"); });
    // The same item gives the provider's text instead of the coordinates once there is one.
    item(2)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ID=7"));
    manager().SetSelectionTextProvider({});

    // "上空から表示": the eye straight above the point.
    item(1)->trigger();
    // The item goes by the point of the right click, so the eye ends above the model point set
    // from it.
    GPoint3d eye[3];
    lumen().getEyeVector(eye);
    EXPECT_NEAR(eye[0].x, m.x, 1e-9);
    EXPECT_NEAR(eye[0].y, m.y, 1e-9);
    EXPECT_GT(eye[0].z, m.z);

    // Control + right release clears the model point and opens nothing; a right drag and
    // right + left turning open nothing either.
    frameImage();
    // The modifier makes the difference: the same right click without Control opened the menu
    // above.
    QTest::mouseClick(view, Qt::RightButton, Qt::ControlModifier, onMap);
    QApplication::processEvents();
    EXPECT_FALSE(manager().IsModelPoint());
    EXPECT_FALSE(menu->isVisible());
    QTest::mousePress(view, Qt::RightButton, {}, onMap);
    // Built by hand so that the move states the right button as held; together with the release 40
    // pixels on it forms a drag.
    QMouseEvent drag(QEvent::MouseMove, QPointF(onMap + QPoint(40, 0)),
                     view->mapToGlobal(QPointF(onMap + QPoint(40, 0))), Qt::NoButton, Qt::RightButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &drag);
    QTest::mouseRelease(view, Qt::RightButton, {}, onMap + QPoint(40, 0));
    QApplication::processEvents();
    EXPECT_FALSE(menu->isVisible()) << "a right drag";
    // The left button goes down and up while the right one is held. The last release is then a
    // right one without movement and still must not open the menu.
    QTest::mousePress(view, Qt::RightButton, {}, onMap);
    QTest::mousePress(view, Qt::LeftButton, {}, onMap);
    QTest::mouseRelease(view, Qt::LeftButton, {}, onMap);
    QTest::mouseRelease(view, Qt::RightButton, {}, onMap);
    QApplication::processEvents();
    EXPECT_FALSE(menu->isVisible()) << "right + left";

    // Over the sky there is no map point: only what needs none stays enabled.
    frameImage();
    // Called directly for a point 2 pixels below the top edge, where the view shows sky.
    frame()->ShowEditMenu(QPoint(view->width() / 2, 2));
    EXPECT_FALSE(item(0)->isEnabled());
    EXPECT_FALSE(item(1)->isEnabled());
    menu->close();
}

TEST_F(ViewerTest, ArrowAnd2DButtons)
{
    start(kSample110);
    RibbonButton* arrows = button(ID_VIEW_ARROW);
    RibbonButton* plan = button(ID_VIEW_2D);
    ASSERT_TRUE(arrows && plan);
    EXPECT_EQ(arrows->GetText(), L"矢印 OFF");
    // The picture without arrows, which the second click has to bring back exactly.
    const QImage plain = frameImage();
    QTest::mouseClick(arrows, Qt::LeftButton);
    EXPECT_TRUE(manager().IsRDXDataArrow());
    EXPECT_EQ(arrows->GetText(), L"矢印 ON");
    EXPECT_TRUE(arrows->isChecked());
    EXPECT_NE(frameImage(), plain) << "the arrows are drawn";
    QTest::mouseClick(arrows, Qt::LeftButton);
    EXPECT_FALSE(manager().IsRDXDataArrow());
    EXPECT_EQ(frameImage(), plain);

    // 2D: from above, north up; the view presets follow their rules, and back in 3D the
    // camera is where it was.
    GPoint3d before[3];
    // The 3D camera is kept here, to compare after the way through the 2D view and back.
    lumen().getEyeVector(before);
    QTest::mouseClick(plan, Qt::LeftButton);
    ASSERT_TRUE(manager().Is2DMode());
    EXPECT_TRUE(plan->isChecked());
    EXPECT_EQ(plan->GetText(), L"2D表示");
    for (unsigned id :
         {ID_VIEW_ABOVE, ID_VIEW_WEST, ID_VIEW_NORTH, ID_VIEW_SOUTH, ID_VIEW_EAST, ID_VIEW_MODEL})
        EXPECT_FALSE(button(id)->isEnabled()) << id;
    EXPECT_TRUE(button(ID_VIEW_COMPASS)->isEnabled());
    const QImage top = frameImage();
    EXPECT_NE(top, plain);
    // North up: a point north of the centre lies above it on screen.
    GPoint3d centre, north;
    ASSERT_TRUE(lumen().ToWindowXYZ(GPoint3d(0, 0, 0), centre));
    ASSERT_TRUE(lumen().ToWindowXYZ(GPoint3d(0, 0.2, 0), north));
    // Both points have x = 0 on the map, so with north up their x on screen agrees within a pixel.
    EXPECT_NEAR(north.x, centre.x, 1.0);
    EXPECT_NE(north.y, centre.y);
    GPoint3d east;
    ASSERT_TRUE(lumen().ToWindowXYZ(GPoint3d(0.2, 0, 0), east));
    EXPECT_GT(east.x, centre.x) << "east to the right";
    QTest::mouseClick(plan, Qt::LeftButton);
    EXPECT_FALSE(manager().Is2DMode());
    GPoint3d after[3];
    lumen().getEyeVector(after);
    // All three vectors are compared, since the same position with another direction would be a
    // different view.
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(Ortho::GetDistance(before[i], after[i]), 1e-9) << i;
    // The batches are drawn anew: the same picture up to the rasteriser's last bit.
    EXPECT_TRUE(ImagesMatch(CompareImages(frameImage(), plain)));

    // A new map loaded in the 2D view shows all of it, and 3D comes back at the home view.
    QTest::mouseClick(plan, Qt::LeftButton);
    // Zoomed in first, so a view of the whole map after the load cannot be a leftover from before.
    lumen().Zoom2d(10, 10, 8.0);
    nextFolder = kSample110;
    ribbon()->ExecuteCommand(ID_VELKORA_LOAD);
    ASSERT_TRUE(manager().Is2DMode());
    GRect area;
    ASSERT_TRUE(lumen().GetViewArea2d(area));
    // The map reaches from -0.5 to 0.5, so the visible area has to go at least that far on all
    // four sides.
    EXPECT_LE(area.P0().x, -0.5);
    EXPECT_GE(area.P1().x, 0.5);
    EXPECT_LE(area.P0().y, -0.5);
    EXPECT_GE(area.P1().y, 0.5);
    QTest::mouseClick(plan, Qt::LeftButton);
    lumen().getEyeVector(after);
    // The load happened in 2D, so leaving it does not return to the camera of the old map.
    EXPECT_NEAR(after[0].y, -0.5, 1e-9) << "the home view from the south";
}

TEST_F(ViewerTest, OperationHelpByMenuAndF1AndTheGestureHint)
{
    start(kSample110);
    EXPECT_EQ(ribbon()->FindMenuItem(ID_HELP_OPERATION)->text(), QStringLiteral("操作方法"));
    // Shortcuts of a window need it to be the active one.
    QApplication::setActiveWindow(frame());
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == frame(), 2000);
    QTest::keyClick(frame(), Qt::Key_F1);
    QWidget* help = frame()->GetHelpWindow();
    ASSERT_NE(help, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(help->isVisible(), 2000);
    EXPECT_EQ(help->windowTitle(), QStringLiteral("操作方法"));
    // Every gesture and key of the lists is in the window.
    QStringList shown;
    // Collects the first column of all tables in the window, which holds the gestures and keys.
    for (QTableWidget* t : help->findChildren<QTableWidget*>())
        for (int r = 0; r < t->rowCount(); ++r)
            shown << t->item(r, 0)->text();
    // Both lists that feed the window are gone through, so a row added to one of them without
    // showing up in the window fails here.
    for (const auto* rows : {&ViewerMouseHelp(), &ViewerKeyHelp()})
        for (const ViewerHelpRow& row : *rows)
            EXPECT_TRUE(shown.contains(QString::fromWCharArray(row.input))) << narrow(row.input);
    // The keys listed are the keys the frame knows.
    for (const char* keys : {"F1", "Ctrl+O", "Ctrl+Shift+O"}) {
        // Looks for an action of the frame with this very shortcut.
        bool found = false;
        for (QAction* a : frame()->actions())
            found = found || a->shortcut() == QKeySequence(QString::fromLatin1(keys));
        EXPECT_TRUE(found) << keys;
    }
    help->close();

    // Over the view the status bar tells the gestures in one line.
    QWidget* view = lumen().PaneWnd();
    frame()->statusBar()->clearMessage();
    // Sent by hand, so the hint does not depend on where the real pointer stands.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), view->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(view, &enter);
    const QString hint = frame()->statusBar()->currentMessage();
    EXPECT_EQ(hint, QString::fromWCharArray(ViewerGestureHint()));
    EXPECT_FALSE(hint.contains(QLatin1Char('\n')));
    EXPECT_TRUE(hint.contains(QStringLiteral("ホイール")));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view, &leave);
    // Leaving the view has to take the hint away again.
    EXPECT_TRUE(frame()->statusBar()->currentMessage().isEmpty());
}

TEST_F(ViewerTest, FeatureRenderingTextFollowsTheStateAfterAFailedOrCancelledLoad)
{
    start(kSample110);
    QTest::mouseClick(button(ID_VIEW_PECULIAR), Qt::LeftButton);
    ASSERT_EQ(button(ID_VIEW_PECULIAR)->GetText(), L"固定表現 ON");
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    nextFolder = empty.path().toStdWString(); // no point.csv: the load fails after the old map went
    ribbon()->ExecuteCommand(ID_VELKORA_LOAD);
    ASSERT_FALSE(manager().IsLoadData());
    // The old map is gone and the new one failed, so the switch is off. The text has to follow
    // that state and not the last click.
    EXPECT_FALSE(manager().IsRDXDataPeculiar());
    EXPECT_EQ(button(ID_VIEW_PECULIAR)->GetText(), L"固定表現 OFF");
    EXPECT_FALSE(button(ID_VIEW_PECULIAR)->isChecked());

    // A cancelled load: the same.
    nextFolder = kSample110;
    // Loads a map again, which starts with the switch off, so one click turns it on.
    ribbon()->ExecuteCommand(ID_VELKORA_LOAD);
    QTest::mouseClick(button(ID_VIEW_PECULIAR), Qt::LeftButton);
    ASSERT_EQ(button(ID_VIEW_PECULIAR)->GetText(), L"固定表現 ON");
    // The cancel comes during the folder stage, when the old map has already been given up.
    cancelFolderStage([&] { ribbon()->ExecuteCommand(ID_VELKORA_LOAD); });
    ASSERT_FALSE(manager().IsLoadData());
    EXPECT_EQ(button(ID_VIEW_PECULIAR)->GetText(), L"固定表現 OFF");
}

TEST_F(ViewerTest, TheOldMapLeavesTheViewWhenALoadStarts)
{
    start(kSample110);
    // Makes sure that the old map can be seen at all, or the count of 0 during the load would
    // prove nothing.
    ASSERT_GT(mapPixels(frameImage()), 1000) << "the map is drawn";
    // Hold the point stage while the progress dialog is up and look at the view then.
    std::atomic<bool> looked{false};
    // Holds the point stage until the timer has looked, or for 500 times 10 ms, 5 s, at most.
    WaitEventLoadRDX::SetLoopHook([&](WaitEvent& event) {
        if (!dynamic_cast<WaitEventLoadFilePointRDX*>(&event))
            return;
        for (int i = 0; i < 500 && !looked; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    QImage during;
    int rowsDuring = -1;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The progress dialog being up shows that the load is under way.
        if (!looked && qobject_cast<CDlgWait*>(QApplication::activeModalWidget())) {
            // The last picture is taken as it stands. A repaint, as in frameImage, would cover up
            // an old map left on screen.
            during = lumen().LastRenderedImage().convertToFormat(QImage::Format_RGB32);
            rowsDuring = grid().GetCount();
            // Set last, because it lets the held load go on.
            looked = true;
        }
    });
    poll.start();
    nextFolder = kSample110;
    ribbon()->ExecuteCommand(ID_VELKORA_LOAD);
    poll.stop();
    // The hook refers to a local of this test, so it is removed before the test ends.
    WaitEventLoadRDX::SetLoopHook({});
    ASSERT_TRUE(looked);
    ASSERT_FALSE(during.isNull());
    // Nothing but sky and bottom plane may be left in the picture.
    EXPECT_EQ(mapPixels(during), 0) << "the old map is still on screen while the new one loads";
    EXPECT_EQ(rowsDuring, 0) << "the data list is empty during the load";
    EXPECT_TRUE(manager().IsLoadData());
    EXPECT_GT(mapPixels(frameImage()), 1000) << "the new map is drawn";
}

TEST_F(ViewerTest, ALoadThatRunsOutOfMemorySaysSoAndTheViewerGoesOn)
{
    start(kSample110);
    // The first round throws in a stage other than the point stage, the second in the point stage
    // itself.
    for (bool pointStage : {false, true}) {
        prompts.clear();
        WaitEventLoadRDX::SetLoopHook([pointStage](WaitEvent& event) {
            // True when the stage is the one meant by this round: `false` matches the other
            // stages, `true` the point stage.
            if (pointStage == (dynamic_cast<WaitEventLoadFilePointRDX*>(&event) != nullptr))
                throw std::bad_alloc();
        });
        nextFolder = kSample110;
        ribbon()->ExecuteCommand(ID_VELKORA_LOAD);
        // Removed at once, since the load that follows has to succeed.
        WaitEventLoadRDX::SetLoopHook({});
        EXPECT_FALSE(manager().IsLoadData()) << pointStage;
        EXPECT_EQ(operation()->GetRowCount(), 0) << pointStage;
        ASSERT_FALSE(prompts.empty());
        // The last prompt is looked at, since the confirmation can come before it.
        EXPECT_NE(prompts.back().text.find(L"メモリが不足"), std::wstring::npos)
            << narrow(prompts.back().text);
        // And the next load works.
        prompts.clear();
        // nextFolder is still set, and with no map left there is nothing to confirm.
        ribbon()->ExecuteCommand(ID_VELKORA_LOAD);
        EXPECT_TRUE(manager().IsLoadData()) << pointStage;
    }

    // The reader's own allocations failing: its diagnostic fails the load the same way.
    prompts.clear();
    {
        // The allocations fail as long as this object lives, so the load after the scope works
        // normally again.
        VelkoraFailObjectAllocationsForTesting fail;
        ribbon()->ExecuteCommand(ID_VELKORA_LOAD);
    }
    EXPECT_FALSE(manager().IsLoadData());
    ASSERT_FALSE(prompts.empty());
    EXPECT_NE(prompts.back().text.find(L"メモリが不足"), std::wstring::npos) << narrow(prompts.back().text);
    ribbon()->ExecuteCommand(ID_VELKORA_LOAD);
    EXPECT_TRUE(manager().IsLoadData());
}

// A copy of a sample map in a temporary folder, to be edited.
bool copyFolder(const QString& src, const QString& dst)
{
    // Copies the plain files and no subfolders. QFile::copy does not overwrite, so a name that
    // already exists in dst makes the function fail.
    QDir in(src);
    for (const QString& f : in.entryList(QDir::Files))
        if (!QFile::copy(in.filePath(f), dst + "/" + f))
            return false;
    return true;
}

TEST_F(ViewerTest, ReloadKeepsCameraKindsColoursModelPointAndSwitches)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(copyFolder(QString::fromStdWString(kSample110), dir.path()));
    start(dir.path().toStdWString());
    ASSERT_TRUE(manager().IsLoadData());
    EXPECT_EQ(frame()->windowTitle(), QFileInfo(dir.path()).fileName() + QStringLiteral(" - VelkoraViewer"));
    const QString summary = frame()->GetStatusSummary();
    for (const char* part : {"形式 1.10", "レコード", "要素", "読込"})
        EXPECT_TRUE(summary.contains(QString::fromUtf8(part))) << part << ": " << summary.toStdString();
    // The folder is shown with the separators of the platform, so the expected text is converted
    // as well.
    EXPECT_TRUE(summary.contains(QDir::toNativeSeparators(dir.path()))) << summary.toStdString();

    // Hide one kind, recolour another, move the camera, set a model point, switch arrows on.
    const int hidden = rowOf(L"レーン");
    const int recoloured = rowOf(L"停止線");
    ASSERT_GE(hidden, 0);
    ASSERT_GE(recoloured, 0);
    clickCell(hidden, 0, true);
    ASSERT_FALSE(operation()->GetRow(hidden)->IsDrawFlag());
    ElementRDXDataBlock* stop = operation()->GetRow(recoloured);
    CComboColorPickerEx* picker = operation()->GetPicker();
    // Uses the grid's callback instead of a click, so the row may lie outside the visible part.
    // SetCurSel only chooses; ApplySelection carries the choice to the kind.
    operation()->OnCellPressed(recoloured, 2);
    picker->SetCurSel(4);
    picker->ApplySelection();
    ASSERT_EQ(stop->Attribute().color, 4);
    QTest::mouseClick(button(ID_VIEW_WEST), Qt::LeftButton);
    // Moves the eye off the preset, so a camera that was merely reset to a preset cannot pass for
    // a kept one.
    lumen().MoveEyePosition(0.01, 0.02, 0.03);
    const GMatrix3d eye = lumen().getEyeMatrix();
    GPoint3d somePoint;
    {
        GPoint3d mn, mx;
        // Looks for a real map point by the middle of the bounds, for example at 0 when x runs
        // from -0.5 to 0.5. The model point has to be one that the reloaded map still holds.
        manager().GetDocItem()->GetNPoints().GetNormalizedMinMax(mn, mx);
        NormalizedPointArraySet set;
        set.Add(manager().GetDocItem()->GetNPoints());
        int array = 0;
        // A negative result means that no point was found.
        ASSERT_GE(set.FindXY(GPoint3d((mn.x + mx.x) / 2, (mn.y + mx.y) / 2, 0), 0, somePoint, array), 0);
    }
    manager().GetViewItem()->SetModelPoint(somePoint);
    QTest::mouseClick(button(ID_VIEW_ARROW), Qt::LeftButton);
    QTest::mouseClick(button(ID_VIEW_PECULIAR), Qt::LeftButton);
    // Taken after all the changes, so this one picture covers the hidden kind, the colour, the
    // camera and the arrows together.
    const QImage before = frameImage();

    prompts.clear();
    QApplication::setActiveWindow(frame());
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == frame(), 2000);
    // F5 reads the folder again; unlike a load it gives up nothing that would need a confirmation.
    QTest::keyClick(frame(), Qt::Key_F5);
    QApplication::processEvents();
    EXPECT_TRUE(prompts.empty()) << "a reload does not ask";
    ASSERT_TRUE(manager().IsLoadData());
    EXPECT_NE(operation()->GetRow(hidden), nullptr);
    EXPECT_FALSE(operation()->GetRow(rowOf(L"レーン"))->IsDrawFlag()) << "the hidden kind stays hidden";
    // Looked up again by name, as the pointer taken before the reload may refer to a block that is
    // gone.
    ElementRDXDataBlock* stopAfter = operation()->GetRow(rowOf(L"停止線"));
    EXPECT_EQ(stopAfter->Attribute().color, 4) << "the colour stays";
    EXPECT_EQ(stopAfter->VkvAttribute().color.blue, 255);
    EXPECT_EQ(stopAfter->VkvAttribute().color.red, 0);
    EXPECT_EQ(cell(rowOf(L"レーン"), 0), L"×");
    const GMatrix3d after = lumen().getEyeMatrix();
    // Compares all 16 elements of the matrix, so position and direction are both covered.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(after.m[i], eye.m[i], 1e-12) << "camera element " << i;
    ASSERT_TRUE(manager().IsModelPoint()) << "its point is still there";
    EXPECT_LT(Ortho::GetDistance(manager().GetViewItem()->GetModelPoint(), somePoint), 1e-12);
    EXPECT_TRUE(manager().IsRDXDataArrow());
    EXPECT_TRUE(manager().IsRDXDataPeculiar());
    EXPECT_EQ(button(ID_VIEW_ARROW)->GetText(), L"矢印 ON");
    // Compared with the tolerant ImagesMatch and not bit by bit.
    EXPECT_TRUE(ImagesMatch(CompareImages(frameImage(), before))) << "the same picture after the reload";
    EXPECT_TRUE(frame()->GetStatusSummary().startsWith(QStringLiteral("再読込しました")));
}

TEST_F(ViewerTest, AutoReloadShowsAnEditWithinTwoSecondsAndKeepsTheMapWhenItFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(copyFolder(QString::fromStdWString(kSample110), dir.path()));
    start(dir.path().toStdWString());
    ASSERT_GE(rowOf(L"停止線"), 0);
    EXPECT_FALSE(frame()->IsAutoReload()) << "off by default";
    QTest::mouseClick(button(ID_VELKORA_AUTORELOAD), Qt::LeftButton);
    ASSERT_TRUE(frame()->IsAutoReload());
    EXPECT_TRUE(button(ID_VELKORA_AUTORELOAD)->isChecked());

    // Edit a table: the stop lines go.
    {
        QFile stop(dir.filePath(QStringLiteral("停止線.csv")));
        ASSERT_TRUE(stop.open(QIODevice::ReadOnly));
        // Only the header is written back, so the table has no records and its kind loses its row.
        const QByteArray header = stop.readLine();
        stop.close();
        ASSERT_TRUE(stop.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stop.write(header);
    }
    QElapsedTimer clock;
    clock.start();
    // Two seconds; sanitized builds run several times slower.
    const int bound = 2000 * VELKORA_TEST_TIME_SCALE;
    // rowOf gives -1 once the row is gone. The bound grows with the scale of the build: a scale of
    // 3 gives 6000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(L"停止線") < 0, bound);
    EXPECT_LT(clock.elapsed(), bound);
    EXPECT_TRUE(prompts.empty()) << "no question and no message";
    EXPECT_TRUE(manager().IsLoadData());

    // The setting is kept for the next run.
    {
        // Read from the store and not from the frame, so the switch must already be saved while
        // the viewer still runs.
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdWString(Utensil::SettingsCompany()),
                           QString::fromStdWString(Utensil::GetProgramName()));
        EXPECT_TRUE(settings.value("Options/AutoReload").toBool());
    }

    // A reload that fails keeps the map and says why.
    const int rows = operation()->GetRowCount();
    // Without point.csv the folder cannot be read. A load by command would end without a map here,
    // while a reload has to keep the old one.
    ASSERT_TRUE(QFile::remove(dir.filePath("point.csv")));
    QTRY_VERIFY_WITH_TIMEOUT(frame()->GetStatusSummary().startsWith(QStringLiteral("再読込できませんでした")),
                             3000);
    EXPECT_TRUE(frame()->GetStatusSummary().contains(QStringLiteral("point.csv")))
        << frame()->GetStatusSummary().toStdString();
    EXPECT_TRUE(manager().IsLoadData());
    EXPECT_EQ(operation()->GetRowCount(), rows);
    EXPECT_TRUE(prompts.empty());

    // A new start reads the setting.
    start(kSample110);
    // The second start is a new app on the same settings folder, so the switch can only come from
    // there.
    EXPECT_TRUE(frame()->IsAutoReload());
    QTest::mouseClick(button(ID_VELKORA_AUTORELOAD), Qt::LeftButton);
    EXPECT_FALSE(frame()->IsAutoReload());
}

TEST_F(ViewerTest, RecentFoldersNewestFirstMissingOnesDisabled)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList folders;
    for (const char* name : {"a", "b", "c"}) {
        const QString f = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(QDir().mkpath(f));
        ASSERT_TRUE(copyFolder(QString::fromStdWString(kSample110), f));
        folders << f;
    }
    // Loads a, then b and c, then b again, so b moves from the middle to the top and the order
    // becomes b, c, a.
    start(folders[0].toStdWString());
    for (int i = 1; i < 3; ++i)
        manager().LoadVelkoraData(VelkoraFormat110, folders[i].toStdWString());
    manager().LoadVelkoraData(VelkoraFormat110, folders[1].toStdWString()); // again: to the top, not twice
    auto recent = [&] {
        QStringList out;
        for (const CMainFrame::RecentFolder& r : frame()->GetRecentFolders())
            out << QString::fromStdWString(r.folder);
        return out;
    };
    EXPECT_EQ(recent(), (QStringList{folders[1], folders[2], folders[0]}));
    // The entries take consecutive ids from this one on, the newest first. Their text is a number
    // as access key, the folder's own name and the layout.
    QAction* first = ribbon()->FindMenuItem(ID_FILE_MRU_FIRST);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), QStringLiteral("&1 b (1.10)"));
    EXPECT_EQ(ribbon()->FindMenuItem(ID_FILE_MRU_FIRST + 2)->text(), QStringLiteral("&3 a (1.10)"));
    // Three folders give three entries, so the fourth id has none.
    EXPECT_EQ(ribbon()->FindMenuItem(ID_FILE_MRU_FIRST + 3), nullptr);

    // The folder prompt starts in the folder of the last load.
    std::wstring initial;
    // Catches the start folder, which the fixture's own chooser ignores, and cancels the dialog by
    // returning an empty folder.
    CFolderDialog::SetChooser([&](const std::wstring&, const std::wstring& start) {
        initial = start;
        return std::wstring();
    });
    ribbon()->ExecuteCommand(ID_VELKORA_LOAD);
    EXPECT_EQ(QString::fromStdWString(initial), folders[1]);

    // A new run shows the same list; a folder that is gone is disabled; choosing one loads it.
    ASSERT_TRUE(QDir(folders[2]).removeRecursively());
    // The new run is started without a folder and cancelled, so the list can only come from the
    // settings.
    nextFolder = L"";
    start(L"");
    // The folder that was removed keeps its place in the list and is merely disabled.
    EXPECT_EQ(recent(), (QStringList{folders[1], folders[2], folders[0]}));
    ribbon()->UpdateCommandUI();
    EXPECT_TRUE(ribbon()->FindMenuItem(ID_FILE_MRU_FIRST)->isEnabled());
    EXPECT_FALSE(ribbon()->FindMenuItem(ID_FILE_MRU_FIRST + 1)->isEnabled()) << "missing folder";
    // Entry 2, counted from 0, is folder a, which moves to the top by being loaded.
    ribbon()->FindMenuItem(ID_FILE_MRU_FIRST + 2)->trigger();
    ASSERT_TRUE(manager().IsLoadData());
    EXPECT_EQ(QString::fromStdWString(manager().GetLoadedFolder()), folders[0]);
    EXPECT_EQ(recent().front(), folders[0]);

    // Never more than eight.
    for (int i = 0; i < 10; ++i) {
        const QString f = dir.filePath(QStringLiteral("m%1").arg(i));
        ASSERT_TRUE(QDir().mkpath(f));
        ASSERT_TRUE(copyFolder(QString::fromStdWString(kSample110), f));
        manager().LoadVelkoraData(VelkoraFormat110, f.toStdWString());
    }
    // The three folders and ten new ones would make 13; the list is cut to the eight newest, m9
    // down to m2.
    EXPECT_EQ(recent().size(), 8);
    EXPECT_EQ(recent().front(), dir.filePath("m9"));
}

TEST_F(ViewerTest, DroppingAFolderOrAFileInsideLoadsIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(copyFolder(QString::fromStdWString(kSample110), dir.path()));
    nextFolder = L"";
    start(L"");
    ASSERT_FALSE(manager().IsLoadData());
    // Sends the enter event and then the drop, as a real drag would. The events hold just a
    // pointer to the mime data, so it has to outlive both.
    auto drop = [&](const QString& path) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at(frame()->width() / 2, frame()->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame(), &enter);
        EXPECT_TRUE(enter.isAccepted()) << path.toStdString();
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame(), &dropped);
        EXPECT_TRUE(dropped.isAccepted()) << path.toStdString();
        // The load may be queued by the drop, so the event loop is run before the caller checks
        // the result.
        QApplication::processEvents();
        QApplication::processEvents();
    };
    drop(dir.path());
    ASSERT_TRUE(manager().IsLoadData());
    // The viewer keeps the cleaned path, so the expected one is cleaned too.
    EXPECT_EQ(QString::fromStdWString(manager().GetLoadedFolder()), QDir::cleanPath(dir.path()));
    EXPECT_TRUE(prompts.empty()) << "no map yet: no confirmation";
    EXPECT_TRUE(manager().IsShowLayerRDXElm());

    // A file inside the folder, with a map loaded: the usual confirmation first.
    answer = UTENSIL_IDNO;
    // A file stands for the folder that holds it; the No leaves the loaded map in place.
    drop(dir.filePath("point.csv"));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].caption, L"確認");
    answer = UTENSIL_IDYES;
    const int before = operation()->GetRowCount();
    drop(dir.filePath("point.csv"));
    // One prompt from the refused drop and one from this one.
    EXPECT_EQ(prompts.size(), 2u);
    EXPECT_TRUE(manager().IsLoadData());
    EXPECT_EQ(operation()->GetRowCount(), before);

    // Anything else is refused.
    QMimeData text;
    text.setText("not a folder");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame(), &enter);
    // Data without a local file or folder is already turned down on entering.
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(ViewerTest, SaveImageWritesAPngOfTheSizeAsked)
{
    start(kSample110);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        const char* name;
        QSize size; // empty: the window's
    } cases[] = {{"window size", QSize()}, {"chosen size", QSize(321, 203)}, {"tall", QSize(64, 900)}};
    for (const Case& c : cases) {
        QString suggested;
        QSize windowSize;
        const QString out = dir.filePath(QString::fromLatin1(c.name) + ".png");
        // The request comes filled with a suggested path and the size of the window. The chooser
        // records both and then puts in its own path, and a size where the case has one.
        frame()->SetImageChooser([&](CMainFrame::ImageRequest& r) {
            suggested = r.path;
            windowSize = r.size;
            r.path = out;
            if (!c.size.isEmpty())
                r.size = c.size;
            // True lets the saving go on.
            return true;
        });
        QApplication::setActiveWindow(frame());
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == frame(), 2000);
        QTest::keyClick(frame(), Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(
            suggested,
            QDir(QFileInfo(QString::fromStdWString(kSample110)).absolutePath()).filePath("town-1.10.png"))
            << "beside the map folder";
        EXPECT_EQ(windowSize, lumen().PaneWnd()->size()) << c.name;
        QImage written(out);
        // Reading the file back shows that it is a complete image and not just an existing file.
        ASSERT_FALSE(written.isNull()) << c.name;
        // The first case gives no size, so the window's has to be used.
        EXPECT_EQ(written.size(), c.size.isEmpty() ? windowSize : c.size) << c.name;
        EXPECT_GT(mapPixels(written.convertToFormat(QImage::Format_RGB32)), 100)
            << c.name << ": the map is in it";
    }
    frame()->SetImageChooser({});
    // The picture at the window's size is the picture in the window.
    QImage window = frameImage();
    const QString same = dir.filePath("same.png");
    ASSERT_TRUE(frame()->SaveViewImage(same, window.size()));
    // Saved and shown picture are drawn separately, so they are compared with the tolerant
    // ImagesMatch.
    EXPECT_TRUE(ImagesMatch(CompareImages(QImage(same).convertToFormat(QImage::Format_RGB32), window)));
    QString error;
    // A width of 8193 has to be refused, with a reason in the message.
    EXPECT_FALSE(frame()->SaveViewImage(dir.filePath("huge.png"), QSize(8193, 10), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ViewerTest, TheLayoutReadIsDetectedAndTold)
{
    // Without --format: the 1.00 sample shows its 35 kinds, then the area and line rows.
    start(kSample100, VelkoraFormatDetect);
    ASSERT_TRUE(manager().IsLoadData());
    // The 35 kinds together with the area and line rows make 37.
    EXPECT_EQ(operation()->GetRowCount(), 37);
    int kinds = 0;
    for (int r = 0; r < operation()->GetRowCount(); ++r) {
        const VelkoraKindRow* kind = VelkoraKindFind(operation()->GetRow(r)->GetBlockDataId(),
                                                     operation()->GetRow(r)->GetBlockDataType());
        // The lookup can return null, so it is tested first; rows beyond the last kind are the
        // area and line rows and do not count.
        kinds += kind && kind->row <= VelkoraKindRowCount ? 1 : 0;
    }
    EXPECT_EQ(kinds, 35);
    EXPECT_TRUE(frame()->GetStatusSummary().contains(QStringLiteral("形式 1.00")))
        << frame()->GetStatusSummary().toStdString();
    EXPECT_EQ(frame()->windowTitle(), QStringLiteral("town-1.00 - VelkoraViewer"));

    // The 1.10 command on a folder that plainly holds 1.00 reads it as 1.00 and says so.
    nextFolder = kSample100;
    // The map on screen is confirmed away with the fixture's Yes, then nextFolder is read through
    // the 1.10 command.
    ribbon()->ExecuteCommand(ID_VELKORA_LOAD110);
    ASSERT_TRUE(manager().IsLoadData());
    EXPECT_EQ(operation()->GetRowCount(), 37);
    const QString told = frame()->GetStatusSummary();
    EXPECT_TRUE(told.contains(QStringLiteral("形式 1.00"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("1.00 形式のテーブルを読み込みました"))) << told.toStdString();
    // The version kept is the one read and not the one asked for, which is what a reload goes by.
    EXPECT_EQ(manager().GetLoadedVersion(), VelkoraFormat100);
    // And a reload keeps reading it as what it holds.
    ASSERT_TRUE(manager().ReloadVelkoraData());
    EXPECT_EQ(operation()->GetRowCount(), 37);
    EXPECT_EQ(manager().GetLoadedVersion(), VelkoraFormat100);
    // The recent list remembers the layout read as well, so choosing the folder there opens it as
    // 1.00.
    EXPECT_EQ(frame()->GetRecentFolders().front().version, VelkoraFormat100);
}

// The 3D view after a load, against a stored picture.
TEST_F(ViewerTest, GoldenImageOfTheViewAfterALoad)
{
    start(kSample110);
    frame()->resize(1000, 700);
    QApplication::processEvents();
    // A fixed size makes the picture independent of how the frame lays out its panes.
    lumen().ChangeViewSize(640, 400);
    QApplication::processEvents();
    // Cuts the top-left 640 by 400 pixels, should the rendered image be larger.
    QImage image = frameImage().copy(0, 0, 640, 400);
    ASSERT_FALSE(image.isNull());
    QString message;
    // Compares with the stored picture of this name; the message explains a mismatch.
    EXPECT_TRUE(MatchesBaseline(image, QStringLiteral(VELKORA_TEST_SOURCE_DIR "/baselines"),
                                QStringLiteral(VELKORA_TEST_BINARY_DIR), QStringLiteral("viewer_town_south"),
                                &message))
        << message.toStdString();
}

} // namespace

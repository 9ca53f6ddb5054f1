// The viewer as a whole, in-process: real widgets driven by Qt Test under a display.
#include <gtest/gtest.h>

#include "CMainFrame.h"
#include "CVelkoraViewerApp.h"
#include "CVelkoraViewerView.h"
#include "RibbonBar.h"
#include "ViewerCommands.h"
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
#include <VistaDocItemVKV.h>
#include <VistaVKV.h>
#include <VistaViewItemVKV.h>
#include <WaitEventRDX.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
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
    QString dir = qEnvironmentVariable("VELKORA_VIEWER_SAMPLES");
    if (dir.isEmpty())
        dir = QStringLiteral(VELKORA_SAMPLES_DIR);
    return (dir + QLatin1Char('/') + QLatin1String(name)).toStdWString();
}
const std::wstring kSample110 = sample("town-1.10");
const std::wstring kSample100 = sample("town-1.00");

std::string narrow(const std::wstring& s) { return QString::fromStdWString(s).toStdString(); }

class ViewerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Utensil::ExistsFile(Utensil::JoinPath(kSample110, L"point.csv")))
            GTEST_SKIP() << "no sample map at " << narrow(kSample110);
        ASSERT_TRUE(settingsDir.isValid());
        VistaVKV::Instance().GetAppConfig() = AppConfig(); // the switches of a fresh run
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        UtensilPrompt::SetHandler([this](const UtensilPromptRequest& r) {
            prompts.push_back(r);
            return answer;
        });
        CFolderDialog::SetChooser([this](const std::wstring& prompt, const std::wstring&) {
            folderPrompts.push_back(prompt);
            return nextFolder;
        });
    }

    void TearDown() override
    {
        app.reset();
        UtensilPrompt::SetHandler({});
        CFolderDialog::SetChooser({});
        WaitEventLoadRDX::SetLoopHook({});
    }

    void start(const std::wstring& folder, VelkoraFormatVersion version = VelkoraFormat110)
    {
        ViewerOptions options;
        options.folder = folder;
        options.version = version;
        app.reset();
        app = std::make_unique<CVelkoraViewerApp>();
        ASSERT_TRUE(app->InitInstance(options));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame()));
        QApplication::processEvents();
    }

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
        lumen().UpdateView();
        lumen().PaneWnd()->repaint();
        QApplication::processEvents();
        return lumen().LastRenderedImage().convertToFormat(QImage::Format_RGB32);
    }

    void clickCell(int row, int column, bool twice)
    {
        QRect r;
        grid().GetCellRect(row, column, &r);
        if (twice)
            QTest::mouseDClick(grid().GetListCtrl(), Qt::LeftButton, {}, r.center());
        else
            QTest::mouseClick(grid().GetListCtrl(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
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
    EXPECT_TRUE(folderPrompts.empty());
    EXPECT_TRUE(prompts.empty()) << (prompts.empty() ? "" : narrow(prompts[0].text));
    EXPECT_EQ(frame()->windowTitle(), QStringLiteral("VelkoraViewer"));
    ASSERT_TRUE(manager().IsLoadData());
    EXPECT_TRUE(manager().IsShowLayerRDXElm());
    EXPECT_EQ(button(ID_VIEW_DATALIST)->GetText(), L"データ一覧 ON");
    EXPECT_EQ(manager().GetPane()->windowTitle(), QStringLiteral("Velkora一覧"));

    // One row per data block, in kind order, all shown.
    const int rows = operation()->GetRowCount();
    ASSERT_GT(rows, 10);
    EXPECT_EQ(grid().GetCount(), rows);
    int lastKind = -1;
    for (int r = 0; r < rows; ++r) {
        ElementRDXDataBlock* b = operation()->GetRow(r);
        const VelkoraKindRow* kind = VelkoraKindFind(b->GetBlockDataId(), b->GetBlockDataType());
        ASSERT_NE(kind, nullptr) << "row " << r;
        EXPECT_GT(kind->row, lastKind) << "row " << r << " " << narrow(b->GetName());
        lastKind = kind->row;
        EXPECT_EQ(cell(r, 0), L"○") << "row " << r;
        EXPECT_EQ(cell(r, 1), b->GetName()) << "row " << r;
    }
    std::wstring none;
    EXPECT_FALSE(operation()->GetCellText(rows, 0, none));
    EXPECT_FALSE(operation()->GetCellText(0, 2, none));
}

TEST_F(ViewerTest, DoubleClickOnDisplayHidesAKind)
{
    start(kSample110);
    const int row = rowOf(L"レーン");
    ASSERT_GE(row, 0);
    ElementRDXDataBlock* block = operation()->GetRow(row);
    const QImage shown = frameImage();

    clickCell(row, 1, true); // the name cell does not toggle
    EXPECT_TRUE(block->IsDrawFlag());
    clickCell(row, 2, true); // nor does the colour cell
    EXPECT_TRUE(block->IsDrawFlag());

    clickCell(row, 0, true);
    EXPECT_FALSE(block->IsDrawFlag());
    EXPECT_EQ(cell(row, 0), L"×");
    EXPECT_EQ(operation()->GetRow(row), block) << "the row stays";
    const QImage hidden = frameImage();
    EXPECT_NE(hidden, shown) << "the view still draws the hidden kind";

    clickCell(row, 0, true);
    EXPECT_TRUE(block->IsDrawFlag());
    EXPECT_EQ(cell(row, 0), L"○");
    EXPECT_EQ(frameImage(), shown);
}

TEST_F(ViewerTest, PickingAColourRecoloursTheKind)
{
    start(kSample110);
    const int row = rowOf(L"停止線");
    ASSERT_GE(row, 0);
    ElementRDXDataBlock* block = operation()->GetRow(row);
    GLColorTable& colors = manager().GetDocItem()->GetRDXElmDB().Property().ColorTable();
    const short count = colors.Count();
    const unsigned long entry4 = colors.Get(4)->Get();
    const QImage before = frameImage();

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
    while (picker->GetCurSel() < 4)
        QTest::keyClick(picker, Qt::Key_Down);
    while (picker->GetCurSel() > 4)
        QTest::keyClick(picker, Qt::Key_Up);
    QApplication::processEvents();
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
    show->trigger();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].text, L"未選択です");

    pane->GetToolBarAction(BaseViewPane::ID_SELECT_ALL)->trigger();
    EXPECT_EQ(grid().GetSelectedCount(), operation()->GetRowCount());
    hide->trigger();
    for (int r = 0; r < operation()->GetRowCount(); ++r)
        EXPECT_EQ(cell(r, 0), L"×") << "row " << r;
    pane->GetToolBarAction(BaseViewPane::ID_SELECT_NONE)->trigger();
    EXPECT_EQ(grid().GetSelectedCount(), 0);
    grid().Select(1, false);
    show->trigger();
    EXPECT_EQ(cell(1, 0), L"○");
    EXPECT_EQ(cell(0, 0), L"×");
}

TEST_F(ViewerTest, NoMapLeavesOnlyTheLoadCommandsEnabled)
{
    nextFolder = L""; // cancel the first prompt
    start(L"");
    ASSERT_EQ(folderPrompts.size(), 1u);
    EXPECT_EQ(folderPrompts[0], L"Velkoraデータのフォルダを選択してください\nVelkoraFormat version 1.10");
    EXPECT_FALSE(manager().IsLoadData());
    EXPECT_FALSE(manager().IsShowLayerRDXElm());
    EXPECT_EQ(button(ID_VIEW_DATALIST)->GetText(), L"データ一覧 OFF");
    ribbon()->UpdateCommandUI();
    for (RibbonButton* b : ribbon()->GetButtons()) {
        const bool always = b->GetID() == ID_APP_ABOUT;
        EXPECT_EQ(b->isEnabled(), always) << "button " << b->GetID();
    }
    EXPECT_TRUE(ribbon()->FindMenuItem(ID_VELKORA_LOAD)->isEnabled());
    EXPECT_TRUE(ribbon()->FindMenuItem(ID_VELKORA_LOAD100)->isEnabled());
    EXPECT_FALSE(manager().IsRDXDataPeculiar());
    EXPECT_FALSE(manager().IsRDXDataArrow());
    manager().SetRDXDataPeculiar(true);
    EXPECT_FALSE(manager().IsRDXDataPeculiar());

    // The 1.00 load from the application menu asks with its own prompt.
    nextFolder = kSample100;
    ribbon()->FindMenuItem(ID_VELKORA_LOAD100)->trigger();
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
    // Without a window manager no window becomes active, so the key's action is triggered.
    for (const Case& c : cases) {
        folderPrompts.clear();
        QAction* action = nullptr;
        for (QAction* a : frame()->actions())
            if (a->shortcut() == c.keys)
                action = a;
        ASSERT_NE(action, nullptr) << c.keys.toString().toStdString();
        action->trigger();
        ASSERT_EQ(folderPrompts.size(), 1u) << c.keys.toString().toStdString();
        EXPECT_EQ(folderPrompts[0], c.prompt) << c.keys.toString().toStdString();
    }
}

TEST_F(ViewerTest, ViewButtonsNeedAMap3DModeAndForSquareAModelPoint)
{
    start(kSample110);
    ribbon()->UpdateCommandUI();
    for (unsigned id : {ID_VIEW_ABOVE, ID_VIEW_WEST, ID_VIEW_NORTH, ID_VIEW_SOUTH, ID_VIEW_EAST})
        EXPECT_TRUE(button(id)->isEnabled()) << id;
    EXPECT_FALSE(button(ID_VIEW_MODEL)->isEnabled()) << "no model point yet";
    for (unsigned id : {ID_VIEW_CORNER_NW, ID_VIEW_CORNER_SW, ID_VIEW_CORNER_NE})
        EXPECT_FALSE(button(id)->isEnabled()) << id;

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
    QWidget* view = lumen().PaneWnd();
    // Control + double click on the map sets the model point.
    QTest::mouseDClick(view, Qt::LeftButton, Qt::ControlModifier,
                       QPoint(view->width() / 2, view->height() * 3 / 4));
    QApplication::processEvents();
    ASSERT_TRUE(manager().IsModelPoint());
    QTRY_VERIFY_WITH_TIMEOUT(button(ID_VIEW_MODEL)->isEnabled(), 2000);
    const GPoint3d m = manager().GetViewItem()->GetModelPoint();
    QTest::mouseClick(button(ID_VIEW_MODEL), Qt::LeftButton);
    GPoint3d eye[3];
    lumen().getEyeVector(eye);
    EXPECT_NEAR(eye[0].x, m.x, 1e-9);
    EXPECT_NEAR(eye[0].y, m.y, 1e-9);
    EXPECT_GT(eye[0].z, m.z);

    // A new load forgets the model point.
    nextFolder = kSample110;
    ribbon()->ExecuteCommand(ID_VELKORA_LOAD);
    EXPECT_FALSE(manager().IsModelPoint());
    EXPECT_FALSE(button(ID_VIEW_MODEL)->isEnabled());
}

TEST_F(ViewerTest, TogglesChangeStateTextAndCheck)
{
    start(kSample110);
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
        for (int round = 0; round < 2; ++round) {
            const bool was = c.state();
            const QImage before = frameImage();
            QTest::mouseClick(b, Qt::LeftButton);
            QApplication::processEvents();
            EXPECT_EQ(c.state(), !was) << "button " << c.id << " round " << round;
            EXPECT_EQ(b->GetText(), c.state() ? c.onText : c.offText) << "button " << c.id;
            EXPECT_EQ(b->isChecked(), c.state()) << "button " << c.id;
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
    manager().GetPane()->close();
    QApplication::processEvents();
    EXPECT_FALSE(manager().IsShowLayerRDXElm());
    EXPECT_EQ(button(ID_VIEW_DATALIST)->GetText(), L"データ一覧 OFF");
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
    ElementRDXDataBlock* first = operation()->GetRow(0);
    answer = UTENSIL_IDNO;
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
    EXPECT_EQ(folderPrompts.size(), 1u);
    EXPECT_TRUE(manager().IsLoadData());
    EXPECT_EQ(operation()->GetRow(0), first);
}

TEST_F(ViewerTest, FeatureRenderingCarriesOverArrowsDoNot)
{
    start(kSample110);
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
    EXPECT_NEAR(eye[0].y, -0.5, 1e-9);
}

TEST_F(ViewerTest, CancellingTheProgressDialogLeavesAnEmptyMap)
{
    start(kSample110);
    ASSERT_GT(operation()->GetRowCount(), 0);
    // Hold the folder stage until the user has pressed cancel.
    std::atomic<bool> held{false};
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
    EXPECT_FALSE(manager().IsLoadData());
    EXPECT_EQ(operation()->GetRowCount(), 0);
    EXPECT_EQ(grid().GetCount(), 0);
    EXPECT_EQ(manager().GetDocItem()->GetRDXElmDB().TopShape(), nullptr);
    EXPECT_EQ(prompts.size(), 1u) << "a cancel is not reported as a problem";
    ribbon()->UpdateCommandUI();
    EXPECT_FALSE(button(ID_VIEW_ABOVE)->isEnabled());
}

// Copies the 1.10 sample and renames its feature tables to the English names of the field
// layout, without idx.csv.
bool makeNamesFolder(const QString& src, const QString& dst)
{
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
    for (const char* f : {"point.csv", "line.csv", "area.csv", "vector.csv", "pole.csv", "box.csv",
                          "dtlane.csv", "node.csv", "lane.csv"})
        if (in.exists(f) && !QFile::copy(in.filePath(f), dst + "/" + QString::fromLatin1(f)))
            return false;
    QFile idx(in.filePath("idx.csv"));
    if (!idx.open(QIODevice::ReadOnly))
        return false;
    QTextStream text(&idx);
    text.readLine();
    int copied = 0;
    while (!text.atEnd()) {
        const QStringList fields = text.readLine().split(',');
        if (fields.size() < 3)
            continue;
        auto it = names.find(fields[1].trimmed().remove('"'));
        const QString file = fields[2].trimmed().remove('"');
        if (it != names.end() && QFile::copy(in.filePath(file), dst + "/" + it->second))
            ++copied;
    }
    return copied > 0;
}

TEST_F(ViewerTest, AFolderWithoutIndexLoadsByEnglishNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(makeNamesFolder(QString::fromStdWString(kSample110), dir.path()));
    start(dir.path().toStdWString());
    ASSERT_TRUE(manager().IsLoadData());
    EXPECT_GE(rowOf(L"白線：実線"), 0);
    EXPECT_GE(rowOf(L"道路縁"), 0);
    const ManagerLoadReport& report = manager().GetLastLoadReport();
    EXPECT_TRUE(report.shown);
    EXPECT_TRUE(prompts.empty()) << "a map read by its names is no problem";
    // What goes to the status bar; the bar itself may already show a button's status tip, since
    // test programs running beside this one share the display's pointer.
    EXPECT_NE(report.info.find(L"idx.csv"), std::wstring::npos) << "the status bar tells how it was read";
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
    const int rows = operation()->GetRowCount();
    EXPECT_GE(rows, 35) << "one row per kind and type of the 25 tables";

    start(kSample100, VelkoraFormatDetect);
    ASSERT_TRUE(manager().IsLoadData());
    EXPECT_EQ(operation()->GetRowCount(), rows);
    EXPECT_EQ(manager().GetLastLoadReport().layout, VelkoraFormat100);
    EXPECT_TRUE(manager().GetLastLoadReport().info.empty()) << "nothing asked, nothing to tell";
    EXPECT_TRUE(prompts.empty());

    answer = UTENSIL_IDYES;
    ASSERT_TRUE(manager().LoadVelkoraData(VelkoraFormat110, kSample100));
    EXPECT_EQ(operation()->GetRowCount(), rows);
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
    QDir().mkpath(root + "/nopoint");
    QDir().mkpath(root + "/emptypoint");
    QDir().mkpath(root + "/nothing");
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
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
        {"no idx.csv and no named tables", root + "/nothing", L"idx.csv"},
    };
    start(L"");
    for (const Case& c : cases) {
        prompts.clear();
        ASSERT_FALSE(manager().IsLoadData()) << c.name;
        manager().LoadVelkoraData(VelkoraFormat110, c.folder.toStdWString());
        EXPECT_FALSE(manager().IsLoadData()) << c.name;
        ASSERT_EQ(prompts.size(), 1u) << c.name;
        EXPECT_NE(prompts[0].text.find(c.mention), std::wstring::npos)
            << c.name << ": " << narrow(prompts[0].text);
        EXPECT_FALSE(manager().GetLastLoadReport().reason.empty()) << c.name;
        EXPECT_EQ(operation()->GetRowCount(), 0) << c.name;
    }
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
        idxLines = idx.readAll().count('\n');
        idx.write("98,P001,missing_whiteline.csv\n99,X999,unknown.csv\n");
    }
    int stopLines = 0; // a short line at the end of the stop-line table
    {
        QFile stop(dir.filePath(QStringLiteral("停止線.csv")));
        ASSERT_TRUE(stop.open(QIODevice::ReadWrite));
        const QByteArray bytes = stop.readAll();
        ASSERT_TRUE(bytes.endsWith('\n'));
        stopLines = bytes.count('\n');
        stop.write("9999,1\n");
    }
    start(dir.path().toStdWString());
    ASSERT_TRUE(manager().IsLoadData());
    EXPECT_GT(operation()->GetRowCount(), 10) << "what could be read is shown";
    // One short message points at the pane that lists what was skipped.
    ASSERT_EQ(prompts.size(), 1u);
    const std::wstring& text = prompts[0].text;
    EXPECT_NE(text.find(L"問題一覧"), std::wstring::npos) << narrow(text);
    EXPECT_EQ(text.find(L"missing_whiteline.csv"), std::wstring::npos) << narrow(text);
    ProblemPane* pane = manager().GetProblemPane();
    ASSERT_NE(pane, nullptr);
    std::wstring rows;
    for (int i = 0; i < pane->Tree()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = pane->Tree()->topLevelItem(i);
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
    frame()->SetAboutHandler([&] { ++abouts; });
    QTest::mouseClick(button(ID_APP_ABOUT), Qt::LeftButton);
    EXPECT_EQ(abouts, 1);
    EXPECT_EQ(button(ID_APP_ABOUT)->GetText(), L"バージョン情報");
    frame()->SetAboutHandler({});

    // The real box, closed by its OK button.
    QTimer::singleShot(200, [] {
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
        QSettings s(QSettings::NativeFormat, QSettings::UserScope,
                    QString::fromStdWString(Utensil::SettingsCompany()),
                    QString::fromStdWString(Utensil::GetProgramName()));
        s.setValue("Workspace/Pane/Visible", 1);
        s.setValue("Settings/Old", 2);
    }
    start(kSample110);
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
    for (const Case& c : cases)
        EXPECT_EQ(ribbon()->GetToolTipTitle(c.id), c.title) << c.id;
    EXPECT_EQ(button(ID_VIEW_PECULIAR)->GetDescription(),
              L"VelkoraViewer特有の表示に\n切替えます\n※各地物ごとに固有の表現を\n行います");
    EXPECT_EQ(button(ID_VIEW_ABOVE)->GetKeys(), L"BB");
}

// The 3D view after a load, against a stored picture.
TEST_F(ViewerTest, GoldenImageOfTheViewAfterALoad)
{
    start(kSample110);
    frame()->resize(1000, 700);
    QApplication::processEvents();
    lumen().ChangeViewSize(640, 400);
    QApplication::processEvents();
    QImage image = frameImage().copy(0, 0, 640, 400);
    ASSERT_FALSE(image.isNull());
    QString message;
    EXPECT_TRUE(MatchesBaseline(image, QStringLiteral(VELKORA_TEST_SOURCE_DIR "/baselines"),
                                QStringLiteral(VELKORA_TEST_BINARY_DIR), QStringLiteral("viewer_town_south"),
                                &message))
        << message.toStdString();
}

} // namespace

// The manager's own pieces without the application shell: wait-dialog wrappers of the loading
// stages, Init's failures, the default colours and the data list's operation on a hand-made tree.
#include <gtest/gtest.h>

#include <BaseViewPane.h>
#include <CDlgWait.h>
#include <Figura.h>
#include <Manager.h>
#include <TabulaCtrl.h>
#include <TabulaCtrlOperationRDX.h>
#include <Utensil.h>
#include <VKShape.h>
#include <VistaVKV.h>
#include <VistaDocItemVKV.h>
#include <WaitEventRDX.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A stage that reports like the real ones and waits for cancel when asked to.
class FakeStage : public VelkoraLoadTask
{
public:
    // What Loop returns if nobody cancels.
    bool result = true;
    bool waitForCancel = false;
    // Atomic because Loop may run on another thread than the test that reads it.
    std::atomic<bool> sawCancel{false};

    bool Loop(VelkoraLoadMonitor& m) override
    {
        // The title is set before the message. The test waits for the message to appear before it
        // cancels, and by then it expects the title to be there too.
        m.EnableCancel(true);
        m.SetTitle(L"データ読込");
        m.SetRange(0, 2);
        m.SetPos(1);
        m.SetMsg(L"Velkoraデータ読み込み中...");
        // At most 500 waits of 10 ms, some 5 seconds, so a cancel that never arrives ends in a
        // failed check and not in a hanging test.
        for (int i = 0; waitForCancel && i < 500 && !m.IsCancel(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sawCancel = m.IsCancel();
        // A cancel outweighs the result: the user's case has result true and still ends in false.
        return result && !m.IsCancel();
    }
};

TEST(WaitDialogStages, OutcomeOfTheDialog)
{
    struct Case
    {
        const char* name;
        bool result;
        bool userCancels;
        bool ok;
        bool cancelled;
    } cases[] = {
        {"stage succeeds", true, false, true, false},
        {"stage fails on its own", false, false, false, false},
        {"user cancels", true, true, false, true},
    };
    // The cases keep apart two ways of returning false: a stage that fails by itself must not be
    // reported as cancelled.
    for (const Case& c : cases) {
        FakeStage stage;
        stage.result = c.result;
        stage.waitForCancel = c.userCancels;
        QString title;
        QTimer poll;
        poll.setInterval(20);
        // The call that runs the stage does not return until the dialog is done, so the test can
        // reach the dialog only from a timer that fires in the meantime.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<CDlgWait*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            title = dlg->windowTitle();
            // Rejecting only once the message shows makes sure that the stage is already running
            // when the cancel comes.
            if (c.userCancels && dlg->GetMsgCtrl()->text() == QStringLiteral("Velkoraデータ読み込み中..."))
                dlg->reject();
        });
        poll.start();
        QWidget owner;
        // Starts as the opposite of what is expected, so the check passes only if the call really
        // writes the outcome.
        bool cancelled = !c.cancelled;
        const bool ok = RunLoadTaskInWaitDialog(stage, &owner, &cancelled);
        poll.stop();
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(cancelled, c.cancelled) << c.name;
        // Only this case is sure to have had its dialog seen: a stage that does not wait can be
        // over before the first poll after 20 ms.
        if (c.userCancels) {
            EXPECT_TRUE(stage.sawCancel) << c.name;
            EXPECT_EQ(title, QStringLiteral("データ読込")) << c.name;
        }
    }
}

TEST(ManagerInit, FailsWithoutFrameBarOrItems)
{
    Manager manager;
    // Constructing a Manager is enough to make it the one the application knows; Init is not
    // needed for that.
    EXPECT_EQ(VistaVKV::Instance().GetManager(), &manager);
    QMainWindow frame;
    QWidget bar;
    QToolButton button;
    EXPECT_FALSE(manager.Init(nullptr, &bar, &button));
    EXPECT_EQ(manager.GetFrameWndEx(), nullptr) << "nothing stored without a frame";
    EXPECT_FALSE(manager.Init(&frame, nullptr, &button));
    // No document or view item attached to the application: stored, then false.
    EXPECT_FALSE(manager.Init(&frame, &bar, &button));
    // A failed Init does not take back what it stored. The button text set below relies on this as
    // well.
    EXPECT_EQ(manager.GetFrameWndEx(), &frame);
    EXPECT_FALSE(manager.IsLoadData());
    EXPECT_FALSE(manager.IsShowLayerRDXElm());
    manager.SetRibbonButtonText(L"データ一覧 OFF");
    EXPECT_EQ(button.text(), QStringLiteral("データ一覧 OFF"));
}

TEST(ManagerDefaults, TheSeventeenColours)
{
    const GLColorTable& colors = VistaVKV::Instance().Property().ColorTable();
    ASSERT_EQ(colors.Count(), 17);
    // The order counts as much as the values, because a block stores its colour as an index into
    // such a table.
    const unsigned long expect[17] = {0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF,
                                      0x000080, 0x008080, 0x008000, 0x808000, 0x800000, 0x800080,
                                      0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x00A5FF};
    for (short i = 0; i < 17; ++i) {
        EXPECT_EQ(colors.Get(i)->Get(), expect[i]) << "colour " << i;
        EXPECT_EQ(colors.Get(i)->GetAlpha(), 255) << "colour " << i;
    }
    // Built on its own, so these are the defaults of the class and not settings from the running
    // application.
    const AppConfig config;
    EXPECT_EQ(config.RDQDataArrowSize(), 1.0);
    EXPECT_FALSE(config.IsCompassView());
    EXPECT_TRUE(config.IsButtomView());
}

// A table with two folders, one hidden from the list, and blocks of which one is hidden.
struct ListFixture
{
    // Declared first and so destroyed last, after op, which is bound to it.
    GLShapeDrawing table;
    ElmRDXFolderBlock* folder = new ElmRDXFolderBlock;
    ElementRDXDataBlock* a = new ElementRDXDataBlock(L"道路縁", 1121, true, false, 0);
    // Its two flags are the reverse of those of a and b, and it must not appear in the list. It
    // sits between them, so b has to move up to row 1.
    ElementRDXDataBlock* hidden = new ElementRDXDataBlock(L"非表示", 1123, false, true, 0);
    ElementRDXDataBlock* b = new ElementRDXDataBlock(L"停止線", 1124, true, false, 0);
    QMainWindow frame;
    BaseViewPane pane;
    TabulaCtrlOperationRDX op;

    ListFixture()
    {
        table.AddShape(folder);
        folder->AddShape(a, true);
        folder->AddShape(hidden, true);
        folder->AddShape(b, true);
        auto* other = new ElmRDXFolderBlock;
        // The block in this folder has the same flags as a, so only the folder's own setting keeps
        // it out of the list.
        other->SetListDraw(false);
        table.AddShape(other);
        other->AddShape(new ElementRDXDataBlock(L"別", 1121, true, false, 0), true);
        // The shift cycles through the three colour bytes: entry 5 has 5 % 3 = 2, so 0xFF moves up
        // 16 bits to 0x00FF0000.
        for (short i = 0; i < 17; ++i)
            table.Property().ColorTable().Add(L"", 0x000000FFul << ((i % 3) * 8), 255);
        pane.Create(L"Velkora一覧", &frame);
        pane.SetOperation(&op);
        op.SetTabulaCtrl(&pane.GetTabulaCtrl());
        op.Bind(&table);
        // Comes last, since it fills the rows from the bound table and needs the control in place.
        op.Refresh();
    }
};

TEST(DataListOperation, RowsCellsAndSelectionCommands)
{
    ListFixture f;
    ASSERT_EQ(f.op.GetRowCount(), 2) << "only listed blocks of listed folders";
    EXPECT_EQ(f.op.GetRow(0), f.a);
    EXPECT_EQ(f.op.GetRow(1), f.b);
    EXPECT_EQ(f.pane.GetTabulaCtrl().GetCount(), 2);
    EXPECT_EQ(f.op.GetRow(2), nullptr);

    // Every change of what the map shows is told by BlocksChanged, once.
    QSignalSpy changed(&f.op, &TabulaCtrlOperationRDX::BlocksChanged);
    std::wstring text;
    ASSERT_TRUE(f.op.GetCellText(1, 1, text));
    EXPECT_EQ(text, L"停止線");
    // Column 1 holds the name, and a double click there must neither switch the block nor send a
    // signal.
    f.op.OnCellDoubleClicked(1, 1);
    EXPECT_TRUE(f.b->IsDrawFlag());
    EXPECT_EQ(changed.count(), 0);
    // Column 0 switches the drawing. The block was drawn until now, so this turns it off and its
    // cell shows the cross.
    f.op.OnCellDoubleClicked(1, 0);
    EXPECT_FALSE(f.b->IsDrawFlag());
    EXPECT_EQ(changed.count(), 1);
    ASSERT_TRUE(f.op.GetCellText(1, 0, text));
    EXPECT_EQ(text, L"×");
    f.op.OnCellDoubleClicked(7, 0); // out of range: nothing

    std::vector<std::wstring> messages;
    // Prompts come here and not to the screen, so the test can read their text and runs without
    // anyone to answer them.
    UtensilPrompt::SetHandler([&](const UtensilPromptRequest& r) {
        messages.push_back(r.text);
        return UTENSIL_IDOK;
    });
    EXPECT_FALSE(f.op.SetDrawSelected(1));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], L"未選択です");
    EXPECT_FALSE(f.b->IsDrawFlag()) << "nothing changes without a selection";
    // Nothing is selected here either, yet no message comes: an unknown mode is turned down before
    // the selection matters.
    EXPECT_FALSE(f.op.SetDrawSelected(3));
    EXPECT_EQ(messages.size(), 1u) << "other modes do nothing";
    EXPECT_EQ(changed.count(), 1);

    EXPECT_TRUE(f.op.SelectAll());
    EXPECT_EQ(f.pane.GetTabulaCtrl().GetSelectedCount(), 2);
    // Two rows are selected but the count goes up by one only: the signal stands for the command,
    // not for each block.
    f.op.SetDrawSelected(1);
    EXPECT_TRUE(f.b->IsDrawFlag());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(f.op.ClearSelection());
    EXPECT_EQ(f.pane.GetTabulaCtrl().GetSelectedCount(), 0);
    // The handler refers to the local messages, so it must be gone before the test returns.
    UtensilPrompt::SetHandler({});
}

TEST(DataListOperation, PickerChoiceSetsTheBlockColour)
{
    ListFixture f;
    f.pane.show();
    f.frame.show();
    // Qt calls a child widget visible only while its window is shown, so the checks on the picker
    // need the frame on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.frame));
    f.op.OnCellPressed(0, 2);
    CComboColorPickerEx* picker = f.op.GetPicker();
    ASSERT_TRUE(picker && picker->isVisible());
    EXPECT_EQ(picker->GetBlock(), f.a);
    // Created after the picker has opened, so it counts only what the choice itself sends.
    QSignalSpy changed(&f.op, &TabulaCtrlOperationRDX::BlocksChanged);
    picker->SetCurSel(5); // 0x00FF0000 in this table: blue
    picker->ApplySelection();
    EXPECT_EQ(changed.count(), 1);
    // The choice must reach both forms of the colour: the index into the table and the components
    // looked up from it.
    EXPECT_EQ(f.a->Attribute().color, 5);
    EXPECT_EQ(f.a->VkvAttribute().color.blue, 255);
    EXPECT_EQ(f.a->VkvAttribute().color.red, 0);
    EXPECT_FALSE(picker->isVisible());
    // Opened again on the same cell, because applying the choice had closed the picker and the
    // next step needs it open.
    f.op.OnCellPressed(0, 2);
    EXPECT_TRUE(picker->isVisible());
    f.op.OnCellPressed(0, 1); // another column hides it
    EXPECT_FALSE(picker->isVisible());

    QSignalSpy hidden(&f.op, &TabulaCtrlOperationRDX::PaneHidden);
    f.op.OnShowPane(true);
    EXPECT_EQ(hidden.count(), 0);
    f.op.OnShowPane(false);
    EXPECT_EQ(hidden.count(), 1);

    // Rows never outlive their blocks: an emptied table leaves an empty list.
    f.table.RemoveAll();
    f.op.Refresh();
    EXPECT_EQ(f.op.GetRowCount(), 0);
    // The picker last stood on f.a, and it must let go of that block just as the rows do.
    EXPECT_EQ(picker->GetBlock(), nullptr);
}

TEST(DataListOperation, SwatchGeometry)
{
    // The swatch is the cell drawn in on every side by a third of its height. The second cell is
    // 21 high, so 7 comes off each side: x 107, y 37, width 70 - 14 = 56, height 21 - 14 = 7.
    struct Case
    {
        QRect cell;
        QRect swatch;
    } cases[] = {
        {QRect(0, 0, 50, 15), QRect(5, 5, 40, 5)},
        {QRect(100, 30, 70, 21), QRect(107, 37, 56, 7)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TabulaCtrlOperationRDX::SwatchRect(c.cell), c.swatch)
            << c.cell.x() << "," << c.cell.y() << " " << c.cell.width() << "x" << c.cell.height();
}

// One line per shape of the tree: depth, class, name, number, flags, colour, arrow length.
std::vector<std::string> describe(GLShape* shape, int depth)
{
    // Parents come before their children, and siblings keep their order. With the depth at the
    // start of each line, two equal lists mean the same nesting as well as the same shapes.
    std::vector<std::string> out;
    for (; shape; shape = shape->GetNextShape()) {
        std::string line = std::to_string(depth) + " " + std::to_string(shape->GetID()) + " " +
                           QString::fromStdWString(shape->GetName()).toStdString() + " #" +
                           std::to_string(shape->GetNo()) + " f" + std::to_string(shape->GetFlag());
        // Other shapes have no such attributes, and their lines end after the flags.
        if (auto* f = dynamic_cast<VKVFigura*>(shape)) {
            const VKVGLShapeAttr& a = f->VkvAttribute();
            line += " c" + std::to_string(a.GetColor()) + " a" + std::to_string(a.arrowLength);
        }
        out.push_back(line);
        if (auto* block = dynamic_cast<GLShapeBlock*>(shape)) {
            std::vector<std::string> inner = describe(block->TopShape(), depth + 1);
            out.insert(out.end(), inner.begin(), inner.end());
        }
    }
    return out;
}

TEST(FolderStage, ParallelReadingBuildsTheSameTreeAsReadingInOrder)
{
    const std::wstring folder = QStringLiteral(VELKORA_SAMPLES_DIR "/town-1.10").toStdWString();
    if (!Utensil::ExistsFile(Utensil::JoinPath(folder, L"point.csv")))
        GTEST_SKIP() << "no sample map";
    // Entry 0 comes from reading in order, entry 1 from reading in parallel.
    std::vector<std::string> trees[2];
    for (int parallel = 0; parallel < 2; ++parallel) {
        QObject token;
        VistaDocItemVKV doc;
        doc.Init(&VistaVKV::Instance(), &token);
        // The colours are copied before anything loads, so both runs build their shapes against
        // the same filled table.
        GLColorTable& dst = doc.GetRDXElmDB().Property().ColorTable();
        const GLColorTable& src = VistaVKV::Instance().Property().ColorTable();
        for (short i = 0; i < src.Count(); ++i)
            dst.Add(src.Get(i)->GetName(), src.Get(i)->Get(), src.Get(i)->GetAlpha());
        VelkoraLoadMonitor monitor;
        // Points go first, as line records refer to their end points by id.
        ASSERT_TRUE(VelkoraLoadPointTask(doc, Utensil::JoinPath(folder, L"point.csv"), monitor));
        ASSERT_TRUE(VelkoraLoadFolderTask(doc, folder, VelkoraFormat110, monitor, parallel == 1));
        trees[parallel] = describe(doc.GetRDXElmDB().TopShape(), 0);
        // The document ends with this pass of the loop, so the application must drop it before
        // that.
        VistaVKV::Instance().RemoveDocItem(&doc);
    }
    // Two empty trees would be equal too; this asks for a real one.
    ASSERT_GT(trees[0].size(), 100u);
    ASSERT_EQ(trees[0].size(), trees[1].size());
    for (size_t i = 0; i < trees[0].size(); ++i)
        ASSERT_EQ(trees[0][i], trees[1][i]) << "shape " << i;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication is constructed, which is when Qt chooses its platform. Without
    // a display the tests then run offscreen.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

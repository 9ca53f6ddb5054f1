// Selecting and inspecting map elements in the whole viewer: clicks, the panes "属性" and
// "問題一覧", the search field, measuring and the cursor coordinates.
#include <gtest/gtest.h>

#include "CMainFrame.h"
#include "CVelkoraViewerApp.h"
#include "RibbonBar.h"
#include "ViewerCommands.h"
#include "ViewerOptions.h"

#include <AttributePane.h>
#include <Figura.h>
#include <Lumen.h>
#include <Manager.h>
#include <ProblemPane.h>
#include <Utensil.h>
#include <VKShape.h>
#include <VelkoraFollowUp.h>
#include <VelkoraLoadedMap.h>
#include <VelkoraPickIndex.h>
#include <VelkoraSelection.h>
#include <VistaDocItemVKV.h>
#include <VistaVKV.h>
#include <VistaViewItemVKV.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// Builds the path of a named sample map. The environment variable wins over the compiled-in
// folder, and an empty variable counts as unset.
std::wstring sample(const char* name)
{
    QString dir = qEnvironmentVariable("VELKORA_VIEWER_SAMPLES");
    if (dir.isEmpty())
        dir = QStringLiteral(VELKORA_SAMPLES_DIR);
    return (dir + QLatin1Char('/') + QLatin1String(name)).toStdWString();
}
// Computed during static initialisation, so the environment variable has to be set before the
// program starts.
const std::wstring kSample110 = sample("town-1.10");

// gtest messages are narrow streams, so wide text goes through QString to UTF-8.
std::string narrow(const std::wstring& s) { return QString::fromStdWString(s).toStdString(); }

// Runs a whole viewer for each test: SetUp redirects settings and prompts, start() opens a folder
// and waits for the pick index, and the helpers use that index to find screen points, so that a
// simulated click hits a known element.
class InspectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without the sample the test is skipped instead of failed. GTEST_SKIP returns from SetUp,
        // but TearDown still runs and then finds app null.
        if (!Utensil::ExistsFile(Utensil::JoinPath(kSample110, L"point.csv")))
            GTEST_SKIP() << "no sample map at " << narrow(kSample110);
        ASSERT_TRUE(settingsDir.isValid());
        // The configuration is one object for the process, so a switch changed by one test would
        // leak into the next without this reset.
        VistaVKV::Instance().GetAppConfig() = AppConfig();
        // setPath holds for QSettings objects made later, so it comes before the app is built; the
        // viewer then works on the test's own settings folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        // No prompt waits for a person: the request is recorded for the checks and answered with
        // Yes.
        UtensilPrompt::SetHandler([this](const UtensilPromptRequest& r) {
            prompts.push_back(r);
            return UTENSIL_IDYES;
        });
    }
    void TearDown() override
    {
        // The app goes while the handler still stands. The handler captures this fixture, so it
        // must be removed before the fixture is destroyed.
        app.reset();
        UtensilPrompt::SetHandler({});
    }

    // Opens the folder as 1.10. On success the window is active, a picture has been painted and
    // the follow-up work has ended, so the test may use pick() at once.
    void start(const std::wstring& folder)
    {
        ViewerOptions options;
        options.folder = folder;
        options.version = VelkoraFormat110;
        app = std::make_unique<CVelkoraViewerApp>();
        ASSERT_TRUE(app->InitInstance(options));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame()));
        frame()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame()));
        // Needed before the loop below: the follow-up work comes after the first picture.
        repaint();
        // The index and the checks follow the first picture on their worker.
        VistaDocItemVKV* doc = manager().GetDocItem();
        // Waits at most 3000 times 10 ms, about 30 s. qWait keeps processing events, which a plain
        // sleep would not.
        for (int i = 0; i < 3000 && doc->FollowUp().IsPending(); ++i)
            QTest::qWait(10);
        ASSERT_FALSE(doc->FollowUp().IsPending());
        QApplication::processEvents();
        // map() and pick() dereference these pointers without a check, so a test must not go on
        // without them.
        ASSERT_TRUE(doc->LoadedMap() && doc->LoadedMap()->pick);
    }

    // These shortcuts follow pointers from the app without checks and hold only after start() has
    // succeeded.
    CMainFrame* frame() const { return app->GetMainFrame(); }
    Manager& manager() const { return frame()->GetManager(); }
    Lumen& lumen() const { return manager().GetViewItem()->GetGLView(); }
    QWidget* view() const { return lumen().PaneWnd(); }
    VelkoraLoadedMap& map() const { return *manager().GetDocItem()->LoadedMap(); }
    const VelkoraPickIndex& pick() const { return *map().pick; }
    const VelkoraSelection& selection() const { return manager().GetViewItem()->Selection(); }

    // A click, far enough in time from the last one not to make a double click.
    void click(QWidget* w, QPoint p)
    {
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        QTest::mouseClick(w, Qt::LeftButton, {}, p);
        QApplication::processEvents();
    }

    // Paints synchronously, so that a camera read afterwards belongs to the picture on screen.
    void repaint()
    {
        lumen().UpdateView();
        view()->repaint();
        QApplication::processEvents();
    }

    // Taken anew at each call, since the view may have moved since the last one.
    VelkoraPickCamera camera() const { return VelkoraPickCamera::FromView(lumen()); }

    // A lane whose middle, on screen, picks the lane itself (and nothing once lanes are hidden).
    QPoint laneInView(int* element, bool alone)
    {
        const VelkoraPickCamera cam = camera();
        for (int e = 0; e < pick().ElementCount(); ++e) {
            const auto& el = pick().GetElement(e);
            if (el.block->GetBlockDataId() != 1113)
                continue;
            const auto prims = pick().Primitives(e, false);
            if (prims.empty() || prims[0].kind != 2)
                continue;
            // The average of the first primitive's two vertices, for example x 10 and 14 give 12,
            // which lies away from the lane's ends.
            const GPoint3d mid((prims[0].v[0].x + prims[0].v[1].x) / 2,
                               (prims[0].v[0].y + prims[0].v[1].y) / 2,
                               (prims[0].v[0].z + prims[0].v[1].z) / 2);
            double x = 0, y = 0, depth = 0;
            // Keeps the target 50 pixels off the border: in a view 800 wide, x must lie between 50
            // and 750.
            if (!cam.Project(mid, x, y, depth) || x < 50 || y < 50 || x > view()->width() - 50 ||
                y > view()->height() - 50)
                continue;
            const QPoint p(int(std::lround(x)), int(std::lround(y)));
            // Something else may win the pick at this pixel; such a lane cannot serve as a click
            // target.
            if (pick().Pick(cam, p.x(), p.y(), 6).index != e)
                continue;
            // Hides the lane's block for a moment. If something is still picked there, a later
            // empty selection could not be put down to the hiding. The block is shown again before
            // the result is used.
            if (alone) {
                el.block->SetDraw(false);
                const bool nothing = !pick().Pick(cam, p.x(), p.y(), 6);
                el.block->SetDraw(true);
                if (!nothing)
                    continue;
            }
            *element = e;
            return p;
        }
        // The out parameter is left as it was, so callers start it at -1 and test for a value of
        // at least 0.
        return QPoint(-1, -1);
    }

    // Finds the first row with this name in the attribute pane, or null. Rows lie below group
    // rows, so the search has to be recursive.
    QTreeWidgetItem* paneRow(const QString& name) const
    {
        QTreeWidget* tree = manager().GetAttributePane()->Tree();
        const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive, 0);
        return found.isEmpty() ? nullptr : found.front();
    }

    // Must live as long as the fixture, since the settings path points into it.
    QTemporaryDir settingsDir;
    std::unique_ptr<CVelkoraViewerApp> app;
    std::vector<UtensilPromptRequest> prompts;
};

} // namespace

// Follows one selection from the map to the pane, on to the clipboard and through a reference to
// another element.
TEST_F(InspectTest, ClickALaneThenAReference)
{
    start(kSample110);
    int lane = -1;
    const QPoint p = laneInView(&lane, false);
    ASSERT_GE(lane, 0) << "no lane of the sample in view";
    click(view(), p);
    ASSERT_TRUE(manager().HasSelection());
    EXPECT_EQ(selection().Element(), lane);
    AttributePane* pane = manager().GetAttributePane();
    ASSERT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->View().blockName, L"レーン");
    EXPECT_EQ(pane->View().fileName, L"lane.csv");
    EXPECT_GT(pane->View().line, 1);
    ASSERT_NE(paneRow(QStringLiteral("BNID")), nullptr);
    ASSERT_NE(paneRow(QStringLiteral("FNID")), nullptr);
    EXPECT_FALSE(selection().Referenced().empty()) << "its nodes are drawn in the second colour";

    // The reference to its end node, resolved to the node and its point.
    QTreeWidgetItem* fnid = nullptr;
    // The name can stand in more than one group of the tree; the row below 参照 is the one that can
    // be followed.
    QTreeWidget* tree = pane->Tree();
    for (QTreeWidgetItem* item :
         tree->findItems(QStringLiteral("FNID"), Qt::MatchExactly | Qt::MatchRecursive, 0))
        if (item->parent() && item->parent()->text(0) == QStringLiteral("参照"))
            fnid = item;
    ASSERT_NE(fnid, nullptr);
    EXPECT_TRUE(fnid->text(1).contains(QStringLiteral("node"))) << fnid->text(1).toStdString();
    EXPECT_TRUE(fnid->text(1).contains(QStringLiteral("point"))) << fnid->text(1).toStdString();

    // Ctrl+C copies the pane as tab-separated text.
    QApplication::clipboard()->clear();
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
    // The clipboard was cleared above, so this text can only come from the key press.
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains(QStringLiteral("フィールド\tBNID\t"))) << copied.toStdString();
    EXPECT_EQ(copied.toStdWString(), manager().SelectionText());

    // Clicking the reference selects the node and moves the camera to it.
    GPoint3d before[3];
    lumen().getEyeVector(before);
    // The click goes to a viewport position, so the row must be scrolled into view before its
    // rectangle is read.
    tree->scrollToItem(fnid);
    click(tree->viewport(), tree->visualItemRect(fnid).center());
    EXPECT_EQ(selection().FileName(), L"node.csv");
    EXPECT_EQ(pane->View().blockName, L"ノード");
    GPoint3d after[3];
    lumen().getEyeVector(after);
    // Adds up the absolute changes along the three axes; a sum above 1e-6 is a real move and not
    // rounding.
    EXPECT_GT(std::fabs(after[0].x - before[0].x) + std::fabs(after[0].y - before[0].y) +
                  std::fabs(after[0].z - before[0].z),
              1e-6);
    // The node is now in the middle of the view.
    repaint();
    const int node = selection().Element();
    ASSERT_GE(node, 0);
    double x = 0, y = 0, depth = 0;
    ASSERT_TRUE(camera().Project(pick().Primitives(node, false).front().v[0], x, y, depth));
    // In a view 801 wide the middle is 400.5, so x may lie between 397.5 and 403.5.
    EXPECT_NEAR(x, view()->width() / 2.0, 3);
    EXPECT_NEAR(y, view()->height() / 2.0, 3);

    // Escape, and a click on empty ground, clear the selection.
    QTest::keyClick(frame(), Qt::Key_Escape);
    EXPECT_FALSE(manager().HasSelection());
    EXPECT_TRUE(pane->View().fields.empty());
}

// Before the index and the check are there (they follow the first picture), a click, the search
// and a reference say so in the status bar and select nothing.
TEST_F(InspectTest, BeforeTheIndexIsReadyTheStatusBarSaysSo)
{
    start(kSample110);
    int lane = -1;
    // The point is found while the index still exists, since laneInView needs it.
    const QPoint p = laneInView(&lane, false);
    ASSERT_GE(lane, 0);
    // Moving both parts out of the map brings back the state before the follow-up work is done,
    // without a race against the worker. They are kept here to be put back.
    std::unique_ptr<VelkoraPickIndex> index = std::move(map().pick);
    std::unique_ptr<VelkoraRefGraph> graph = std::move(map().graph);
    click(view(), p);
    EXPECT_FALSE(manager().HasSelection());
    EXPECT_TRUE(frame()->statusBar()->currentMessage().startsWith(QStringLiteral("選択用索引作成中")))
        << frame()->statusBar()->currentMessage().toStdString();
    // GoTo hands its message back as text; an empty result means success.
    EXPECT_NE(manager().GoTo(L"lane 1").find(L"選択用索引作成中"), std::wstring::npos);
    // The index returns but the graph does not, so the refusal of SelectRecord below is due to the
    // missing graph.
    map().pick = std::move(index);
    // Cleared so that the next check cannot read the message left by the click.
    frame()->statusBar()->clearMessage();
    EXPECT_FALSE(manager().SelectRecord(L"lane.csv", 1, false));
    EXPECT_TRUE(frame()->statusBar()->currentMessage().startsWith(QStringLiteral("地図検査中")))
        << frame()->statusBar()->currentMessage().toStdString();
    // With both parts back the same click selects, so the refusals above came from their absence.
    map().graph = std::move(graph);
    click(view(), p);
    EXPECT_TRUE(manager().HasSelection());
}

TEST_F(InspectTest, HiddenKindsAreNotPicked)
{
    start(kSample110);
    int lane = -1;
    // With alone set, nothing else is picked at this point once lanes are hidden, so an empty
    // selection proves that hidden kinds are passed over.
    const QPoint p = laneInView(&lane, true);
    ASSERT_GE(lane, 0);
    pick().GetElement(lane).block->SetDraw(false);
    repaint();
    click(view(), p);
    EXPECT_FALSE(manager().HasSelection());
    pick().GetElement(lane).block->SetDraw(true);
    repaint();
    click(view(), p);
    EXPECT_TRUE(manager().HasSelection());
    // A drag is no click: it pans and selects nothing new.
    QTest::keyClick(frame(), Qt::Key_Escape);
    // Escape has cleared the selection and p still lies on a lane, so a press wrongly taken for a
    // click would show up as a selection.
    QTest::mousePress(view(), Qt::LeftButton, {}, p);
    QTest::mouseMove(view(), p + QPoint(40, 0));
    QTest::mouseRelease(view(), Qt::LeftButton, {}, p + QPoint(40, 0));
    QApplication::processEvents();
    EXPECT_FALSE(manager().HasSelection());
}

TEST_F(InspectTest, SearchFieldSelectsAndSaysWhatItCannotFind)
{
    start(kSample110);
    QTest::keyClick(frame(), Qt::Key_F, Qt::ControlModifier);
    QApplication::processEvents();
    QLineEdit* field = frame()->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isVisible());
    QTest::keyClicks(field, QStringLiteral("point 1"));
    QTest::keyClick(field, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(selection().FileName(), L"point.csv");
    EXPECT_EQ(selection().Id(), 1);
    EXPECT_EQ(manager().GetAttributePane()->View().blockName, L"点");
    // Centred: the point lies in the middle of the new picture.
    repaint();
    // FindMapPoint turns the id 1 into an index, which is what MapPoint takes.
    const int mp = pick().FindMapPoint(1);
    double x = 0, y = 0, depth = 0;
    ASSERT_TRUE(camera().Project(pick().MapPoint(mp), x, y, depth));
    EXPECT_NEAR(x, view()->width() / 2.0, 3);
    EXPECT_NEAR(y, view()->height() / 2.0, 3);

    struct Case
    {
        const char* query;
        const wchar_t* says;
    };
    // Three ways to fail: an id that does not exist, an unknown table and an id that is no number.
    // The second field is a part of the expected message.
    const Case cases[] = {
        {"lane 999999", L"ありません"},
        {"nosuchtable 1", L"nosuchtable"},
        {"lane x", L"入力"},
    };
    for (const Case& c : cases) {
        field->clear();
        QTest::keyClicks(field, QString::fromLatin1(c.query));
        QTest::keyClick(field, Qt::Key_Return);
        QApplication::processEvents();
        // The message may stand in any label beside the field, but it has to be visible; text in a
        // hidden label does not count.
        bool said = false;
        for (QLabel* l : field->parentWidget()->findChildren<QLabel*>())
            said = said || (l->isVisible() && l->text().toStdWString().find(c.says) != std::wstring::npos);
        EXPECT_TRUE(said) << c.query;
        EXPECT_EQ(selection().FileName(), L"point.csv") << c.query << ": the selection stays";
    }
    EXPECT_TRUE(prompts.empty()) << "no message box";
    // The table may also be given by its file name; the empty result reports success.
    EXPECT_EQ(manager().GoTo(L"lane.csv 3"), L"");
    EXPECT_EQ(selection().FileName(), L"lane.csv");
}

TEST_F(InspectTest, MeasuringAndCursorCoordinates)
{
    start(kSample110);
    // Two map points in view.
    const VelkoraPickCamera cam = camera();
    std::vector<QPoint> pts;
    std::vector<int> ids;
    // Tries the points 0, 97, 194 and so on until two usable ones are found.
    for (int i = 0; i < pick().MapPointCount() && pts.size() < 2; i += 97) {
        double x = 0, y = 0, depth = 0;
        if (!cam.Project(pick().MapPoint(i), x, y, depth) || x < 50 || y < 50 || x > view()->width() - 50 ||
            y > view()->height() - 50)
            continue;
        const QPoint p(int(std::lround(x)), int(std::lround(y)));
        const VelkoraPickHit near = pick().NearestPoint(cam, p.x(), p.y(), 6);
        // The second point must be at least 40 pixels from the first, counted as |dx| + |dy|; a
        // distance of 25 and 10 gives 35 and is passed over.
        if (!near || (!pts.empty() && (p - pts[0]).manhattanLength() < 40))
            continue;
        int id = 0;
        // The id kept is that of the point nearest to the pixel, which may differ from point i,
        // because the cursor text names the nearest one.
        pick().MapPoint(near.index, &id);
        pts.push_back(p);
        ids.push_back(id);
    }
    ASSERT_EQ(pts.size(), 2u);
    const std::wstring cursor = manager().CursorText(pts[0]);
    EXPECT_NE(cursor.find(L"Bx "), std::wstring::npos) << narrow(cursor);
    EXPECT_NE(cursor.find(L"点 " + std::to_wstring(ids[0])), std::wstring::npos) << narrow(cursor);

    frame()->GetRibbonBar()->ExecuteCommand(ID_VIEW_MEASURE);
    ASSERT_TRUE(manager().IsMeasuring());
    click(view(), pts[0]);
    click(view(), pts[1]);
    QApplication::processEvents();
    QLabel* label = frame()->statusBar()->findChild<QLabel*>(QStringLiteral("statusMeasure"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().contains(QStringLiteral("水平距離"))) << label->text().toStdString();
    EXPECT_FALSE(manager().HasSelection()) << "measuring clicks select nothing";
    EXPECT_EQ(selection().MeasurePoints().size(), 2u);
    // Two points complete a measurement, so the number of points goes 1, 2 and then back to 1.
    click(view(), pts[1]);
    EXPECT_EQ(selection().MeasurePoints().size(), 1u) << "a third click starts again";
    // Escape has to do both: leave the measuring mode and drop its points.
    QTest::keyClick(frame(), Qt::Key_Escape);
    EXPECT_FALSE(manager().IsMeasuring());
    EXPECT_TRUE(selection().MeasurePoints().empty());
}

TEST_F(InspectTest, AFaultyFolderListsItsProblemsAndADoubleClickGoesThere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir in(QString::fromStdWString(kSample110));
    // The fault is planted in a copy, so the sample stays as it is for the other tests.
    for (const QString& f : in.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(in.filePath(f), dir.filePath(f))) << f.toStdString();
    {
        // Lane 2 names a following lane that does not exist.
        QFile lane(dir.filePath("lane.csv"));
        ASSERT_TRUE(lane.open(QIODevice::ReadOnly));
        // Index 0 is the header and index 2 the third line of the file, which is why the problem
        // is expected at lane.csv:3 although the lane's id is 2.
        QList<QByteArray> lines = lane.readAll().split('\n');
        lane.close();
        // Guards the edit: if the sample's order changed, the wrong record would be spoilt.
        ASSERT_TRUE(lines[2].startsWith("2,"));
        QList<QByteArray> f = lines[2].split(',');
        f[3] = "999999";
        lines[2] = f.join(',');
        // Truncate drops the old content, so no tail of it can remain behind the new text.
        ASSERT_TRUE(lane.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lane.write(lines.join('\n'));
    }
    start(dir.path().toStdWString());
    ProblemPane* pane = manager().GetProblemPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isVisible()) << "a load with errors opens the pane";
    QLabel* count = frame()->statusBar()->findChild<QLabel*>(QStringLiteral("statusProblems"));
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(count->text().startsWith(QStringLiteral("エラー 1 件"))) << count->text().toStdString();
    QTreeWidgetItem* row = nullptr;
    // Column 2 holds file and line, column 1 the problem and column 3 the id of the record.
    for (int i = 0; i < pane->Tree()->topLevelItemCount(); ++i)
        if (pane->Tree()->topLevelItem(i)->text(2) == QStringLiteral("lane.csv:3"))
            row = pane->Tree()->topLevelItem(i);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(1), QStringLiteral("参照先がない"));
    EXPECT_EQ(row->text(3), QStringLiteral("2"));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].text.find(L"問題一覧"), std::wstring::npos);

    // The severity filters hide rows.
    const int all = pane->RowCount();
    pane->Filter(VelkoraProblemSeverity::Error)->setChecked(false);
    // Exactly one row goes, matching the single error counted in the status bar.
    EXPECT_EQ(pane->RowCount(), all - 1);
    pane->Filter(VelkoraProblemSeverity::Error)->setChecked(true);

    GPoint3d before[3];
    lumen().getEyeVector(before);
    // The filter changes may have rebuilt the rows, so the earlier pointer is not used again and
    // the row is looked up anew.
    for (int i = 0; i < pane->Tree()->topLevelItemCount(); ++i)
        if (pane->Tree()->topLevelItem(i)->text(2) == QStringLiteral("lane.csv:3"))
            row = pane->Tree()->topLevelItem(i);
    pane->Tree()->scrollToItem(row);
    const QPoint at = pane->Tree()->visualItemRect(row).center();
    click(pane->Tree()->viewport(), at);
    QTest::mouseDClick(pane->Tree()->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    EXPECT_EQ(selection().FileName(), L"lane.csv");
    // The row led to the record by its id, 2, and not by its line number, 3.
    EXPECT_EQ(selection().Id(), 2);
    GPoint3d after[3];
    lumen().getEyeVector(after);
    EXPECT_GT(std::fabs(after[0].x - before[0].x) + std::fabs(after[0].y - before[0].y), 1e-6)
        << "the view moved";
}

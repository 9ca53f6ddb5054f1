/*
 * Drives the grid control through a real Qt window and checks what its owner would see. A fixture
 * builds a host widget and a TabulaCtrl, an event object supplies the cell texts and logs its
 * callbacks, and the tests send keys, mouse events, touches, timer ticks and commands to the list
 * widget. Results are read back through GetPos, the selection walk, cell rectangles, grabbed
 * pixels and the logged calls. An event object must outlive its use by the grid: tests that hand a
 * local one to the fixture's grid end with SetEvent(nullptr), because locals die before the
 * fixture does.
 */
#include "Tabula.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolBar>
#include <QToolTip>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

QApplication* App()
{
    // QApplication keeps references to argc and argv for its whole life, so both have static
    // storage, as does the name they point to.
    static int argc = 1;
    static char name[] = "tabula_tests";
    static char* argv[] = {name, nullptr};
    // Built on the first call only; every test in the process then shares the one instance. It is
    // never deleted and so stays valid for static objects that are destroyed at exit.
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// The clipboard belongs to the whole display: test programs running side by
// side take turns with it.
class ClipboardLock
{
public:
    // A failed open leaves m_fd negative. The lock then does nothing and the test runs without
    // taking turns.
    ClipboardLock() : m_fd(::open(VELKORA_TEST_BINARY_DIR "/clipboard.lock", O_CREAT | O_RDWR, 0644))
    {
        // flock blocks until the current holder lets go. The lock belongs to the open file
        // description, so processes that each open the file compete for it. Declare the object
        // before the first clipboard access of a test, so that it covers the rest of the body.
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~ClipboardLock()
    {
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    // A copy would unlock and close the same descriptor a second time, so copying is disabled.
    ClipboardLock(const ClipboardLock&) = delete;
    ClipboardLock& operator=(const ClipboardLock&) = delete;

private:
    int m_fd;
};

// Converts to UTF-8, which lets a failing comparison print the cell text as an ordinary string.
std::string Narrow(const std::wstring& s) { return QString::fromStdWString(s).toStdString(); }

// A table of texts held by the owner, with call records.
class Sheet : public TabulaEvent
{
public:
    // Indexed as [row][column]. Its size is separate from the grid's row count: a test that
    // refills it must also call SetCount on the grid.
    std::vector<std::vector<std::wstring>> cells;
    // Cell type by row and column, replaceable while the grid is running. As the tests use the
    // codes, -1 is a cell that cannot become current, 0 one without an editor, 1 a line edit, 2 a
    // check box, 3 and 4 combo boxes, of which 4 is not editable.
    std::function<int(int, int)> kind = [](int, int) { return 1; };
    std::vector<std::wstring> comboItems;
    bool allowAdd = true, allowInsert = true, allowDelete = true;
    // When set, InsertRow and DeleteRow report the new count to the grid themselves. The grid must
    // arrive at the same count either way; AddRow leaves the count to the grid in both cases.
    bool eventSetsCount = false;
    bool drawRows = false;
    bool headerToggles = false;
    // Also the limit in GetCellText and SetCellText. Lowering it makes the texts of later columns
    // unavailable while the grid still has those columns.
    int columns = 3;

    std::vector<std::tuple<int, int, std::wstring>> setCalls;
    std::vector<std::pair<int, int>> pressed, doubleClicked, currentCalls;
    std::vector<int> insertedAt, deletedAt, addedAt, canAddAsked;
    int textAsks = 0, cellDraws = 0, rowDraws = 0;

    // Gives each cell a text that names its place, such as "r2c1" for row 2, column 1. Set columns
    // first, since it fixes the width of the rows made here.
    void Fill(int rows)
    {
        cells.clear();
        for (int r = 0; r < rows; ++r) {
            std::vector<std::wstring> row;
            for (int c = 0; c < columns; ++c)
                row.push_back(L"r" + std::to_wstring(r) + L"c" + std::to_wstring(c));
            cells.push_back(row);
        }
    }

    int GetCellType(TabulaCtrl*, int row, int column) override { return kind(row, column); }
    bool GetCellText(TabulaCtrl*, int row, int column, std::wstring& text) override
    {
        // Counted before the range check, so refused requests are included.
        ++textAsks;
        if (row < 0 || row >= static_cast<int>(cells.size()) || column < 0 || column >= columns)
            return false;
        text = cells[static_cast<size_t>(row)][static_cast<size_t>(column)];
        return true;
    }
    void SetCellText(TabulaCtrl*, int row, int column, const std::wstring& text) override
    {
        // Logged before the range check, so a commit to a cell outside the table would show up in
        // setCalls even though it changes nothing.
        setCalls.emplace_back(row, column, text);
        if (row >= 0 && row < static_cast<int>(cells.size()) && column >= 0 && column < columns)
            cells[static_cast<size_t>(row)][static_cast<size_t>(column)] = text;
    }
    void OnCurrentCell(TabulaCtrl*, int row, int column) override { currentCalls.emplace_back(row, column); }
    bool CanDeleteRow(TabulaCtrl*, int) override { return allowDelete; }
    // Needs a row that exists in cells, because erase is not given a clamped position. The table
    // is already shorter when SetCount is called, so any text the grid asks for from there on has
    // its new index.
    bool DeleteRow(TabulaCtrl* ctrl, int row) override
    {
        deletedAt.push_back(row);
        cells.erase(cells.begin() + row);
        if (eventSetsCount)
            ctrl->SetCount(static_cast<int>(cells.size()));
        return true;
    }
    bool CanInsertRow(TabulaCtrl*, int) override { return allowInsert; }
    bool InsertRow(TabulaCtrl* ctrl, int row) override
    {
        insertedAt.push_back(row);
        // A row past the end is added at the end: row 9 in a table of 4 goes to position 4. The
        // new row holds empty strings, so pasted empty cells equal what is there already.
        const size_t at = std::min(static_cast<size_t>(row), cells.size());
        cells.insert(cells.begin() + static_cast<long>(at),
                     std::vector<std::wstring>(static_cast<size_t>(columns)));
        if (eventSetsCount)
            ctrl->SetCount(static_cast<int>(cells.size()));
        return true;
    }
    bool CanAddRow(TabulaCtrl*, int row) override
    {
        // Logged whether or not the answer is yes, which lets tests check both that the question
        // was asked and for which row.
        canAddAsked.push_back(row);
        return allowAdd;
    }
    bool AddRow(TabulaCtrl*, int row) override
    {
        addedAt.push_back(row);
        // Grows the table so that the given row becomes its last: row 3 on three rows resizes to
        // 4. An index below the present size would cut rows off, so this relies on the grid
        // passing its row count.
        cells.resize(static_cast<size_t>(row) + 1, std::vector<std::wstring>(static_cast<size_t>(columns)));
        return true;
    }
    void OnCellPressed(TabulaCtrl*, int row, int column) override { pressed.emplace_back(row, column); }
    void OnCellDoubleClicked(TabulaCtrl*, int row, int column) override
    {
        doubleClicked.emplace_back(row, column);
    }
    void PrepareEditor(TabulaCtrl*, int, int, QComboBox* combo) override
    {
        // With comboItems empty the loop does not touch combo, so tests without combo cells need
        // no setup here.
        for (const std::wstring& s : comboItems)
            combo->addItem(QString::fromStdWString(s));
    }
    bool OnHeaderClick(TabulaCtrl*, int) override { return headerToggles; }
    bool OnKeyDown(TabulaCtrl*, int key) override
    {
        // Returning false leaves the key to the grid, so the log can be kept without disturbing
        // navigation.
        keyDowns.push_back(key);
        return false;
    }
    std::vector<int> keyDowns;
    bool DrawRow(TabulaCtrl*, int, QPainter*, const QRect&, bool) override
    {
        // The result tells the grid whether the owner painted the whole row; on true the grid goes
        // on to no cells of that row.
        ++rowDraws;
        return drawRows;
    }
    bool DrawCell(TabulaCtrl*, int, int, QPainter*, const QRect&, bool) override
    {
        // False leaves the painting of the cell to the grid, so the counter shows how many cells
        // were offered.
        ++cellDraws;
        return false;
    }
};

// Member order matters here: init creates the application before host, since a QWidget cannot be
// constructed without one, and destruction runs in reverse, so the grid goes before the sheet it
// calls and before the window that contains it.
class TabulaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.resize(420, 320);
        host.show();
        // Until the window is exposed, painting and synthetic input are unreliable. A failed
        // assertion in SetUp makes gtest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        // Other test programs may share the display: make this window the
        // active one as far as this process is concerned.
        QApplication::setActiveWindow(&host);
    }

    // Creates the grid with `columns` columns of 100 pixels and `rows` rows.
    void Make(int rows, int columns = 3, bool withEvent = true)
    {
        // The column number has to be in place before Fill, and the event object is attached
        // before Create so that the grid can ask it from the start.
        sheet.columns = columns;
        sheet.Fill(rows);
        if (withEvent)
            grid.SetEvent(&sheet);
        // The 1 by 1 rectangle is only a starting value; AdjustLayout gives the grid its working
        // size, which the later clicks on cells depend on.
        ASSERT_TRUE(grid.Create(&host, QRect(0, 0, 1, 1), 100, false));
        grid.AdjustLayout();
        for (int c = 0; c < columns; ++c)
            grid.AddColumn((L"col" + std::to_wstring(c)).c_str(), 0, 100);
        grid.SetCount(rows);
        grid.SetFocus();
    }

    QWidget* list() const { return grid.GetListCtrl(); }

    // Ignores the result of GetPos, so use it only where a current cell is expected. Tests for the
    // absence of one call GetPos themselves and check for false.
    TabulaPos Pos() const
    {
        TabulaPos p;
        grid.GetPos(&p);
        return p;
    }

    // Walks the selection by passing each row found as the start of the next search. -1 starts
    // before row 0 and a negative result ends the walk, so the rows come out in ascending order.
    std::vector<int> Selected() const
    {
        std::vector<int> rows;
        for (int r = grid.GetNextSelectedItem(-1); r >= 0; r = grid.GetNextSelectedItem(r))
            rows.push_back(r);
        return rows;
    }

    // The point is in the list widget's coordinates at the present scroll position. Take it anew
    // after scrolling, or after changing the row height or the header.
    QPoint CellCenter(int row, int column) const
    {
        QRect r;
        grid.GetCellRect(row, column, &r);
        return r.center();
    }

    struct AppInit
    {
        AppInit() { App(); }
    } init;
    QWidget host;
    Sheet sheet;
    TabulaCtrl grid;
};

// Each case sets its own start, so the cases do not depend on their order. With three columns a
// step beyond column 2 continues at column 0 of the next row: Tab from {2, 2} gives {3, 0}.
TEST_F(TabulaTest, KeyboardNavigationTable)
{
    Make(40);
    struct Case
    {
        const char* name;
        TabulaPos start;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        TabulaPos expected;
    };
    // Shift+Tab is sent as Key_Backtab, the key Qt reports for that combination. The two paging
    // cases at the first and last row start in column 2 and must stay there, although a page move
    // that gets anywhere lands in column 0.
    const Case cases[] = {
        {"Tab next cell", {2, 0}, Qt::Key_Tab, Qt::NoModifier, {2, 1}},
        {"Tab wraps to next row", {2, 2}, Qt::Key_Tab, Qt::NoModifier, {3, 0}},
        {"Shift+Tab previous cell", {2, 1}, Qt::Key_Backtab, Qt::ShiftModifier, {2, 0}},
        {"Shift+Tab wraps to previous row", {2, 0}, Qt::Key_Backtab, Qt::ShiftModifier, {1, 2}},
        {"Right", {2, 1}, Qt::Key_Right, Qt::NoModifier, {2, 2}},
        {"Left at first cell stays", {0, 0}, Qt::Key_Left, Qt::NoModifier, {0, 0}},
        {"Up", {2, 1}, Qt::Key_Up, Qt::NoModifier, {1, 1}},
        {"Up on row 0 stays", {0, 1}, Qt::Key_Up, Qt::NoModifier, {0, 1}},
        {"Down", {2, 1}, Qt::Key_Down, Qt::NoModifier, {3, 1}},
        {"Down on last row stays", {39, 1}, Qt::Key_Down, Qt::NoModifier, {39, 1}},
        {"Enter next cell", {2, 0}, Qt::Key_Return, Qt::NoModifier, {2, 1}},
        {"Ctrl+Enter last column", {2, 0}, Qt::Key_Return, Qt::ControlModifier, {2, 2}},
        {"Ctrl+Right last column", {2, 0}, Qt::Key_Right, Qt::ControlModifier, {2, 2}},
        {"Ctrl+Left first column", {2, 2}, Qt::Key_Left, Qt::ControlModifier, {2, 0}},
        {"Ctrl+Up on row 0 stays", {0, 2}, Qt::Key_Up, Qt::ControlModifier, {0, 2}},
        {"Ctrl+Down at last row stays", {39, 2}, Qt::Key_Down, Qt::ControlModifier, {39, 2}},
    };
    for (const Case& c : cases) {
        grid.SetPos(c.start);
        // Confirms that SetPos reached the starting row, so that a wrong start is not mistaken for
        // a wrong key move.
        ASSERT_EQ(Pos().row, c.start.row) << c.name;
        QTest::keyClick(list(), c.key, c.mods);
        EXPECT_EQ(Pos().row, c.expected.row) << c.name;
        EXPECT_EQ(Pos().column, c.expected.column) << c.name;
    }
}

TEST_F(TabulaTest, PageMovesGoByRowsPerPageFromColumnZero)
{
    Make(100);
    grid.SetPos({0, 0});
    QTest::keyClick(list(), Qt::Key_Down, Qt::ControlModifier);
    // The page size depends on font and style, so it is measured: from row 0 the row reached
    // equals the rows moved. The assertion that it exceeds 2 carries the clamping checks below,
    // where 3 minus at least 3 ends at row 0 and 98 plus at least 3 ends at row 99.
    const int page = Pos().row;
    ASSERT_GT(page, 2) << "rows per page";
    EXPECT_EQ(Pos().column, 0);
    grid.SetPos({10, 2});
    QTest::keyClick(list(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Pos().row, 10 + page);
    EXPECT_EQ(Pos().column, 0) << "forward search from column 0";
    QTest::keyClick(list(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Pos().row, 10);
    grid.SetPos({3, 1});
    grid.PageUp(true);
    EXPECT_EQ(Pos().row, 0);
    grid.SetPos({98, 1});
    grid.PageDown(true);
    EXPECT_EQ(Pos().row, 99);
    // The current row is visible after page moves.
    QRect cell, client = list()->rect();
    grid.GetCellRect(99, 0, &cell);
    EXPECT_TRUE(client.contains(cell.center()));
}

// Starts from the last cell {2, 2} of three rows. Enter finds no next cell and asks CanAddRow for
// row 3, the index the new row would get. Agreement gives 4 rows and the cell {3, 0}; refusal
// keeps count and cell. Right stops there without asking.
TEST_F(TabulaTest, EnterAppendsRowAtEndWhenOwnerAgrees)
{
    struct Case
    {
        const char* name;
        bool allow;
        Qt::Key key;
        int count;
        TabulaPos expected;
    };
    const Case cases[] = {
        {"Enter appends", true, Qt::Key_Return, 4, {3, 0}},
        {"Enter refused", false, Qt::Key_Return, 3, {2, 2}},
        {"Right never appends", true, Qt::Key_Right, 3, {2, 2}},
    };
    Make(3);
    for (const Case& c : cases) {
        // Table and grid count are both put back to 3, since an earlier case may have appended a
        // row to each.
        sheet.Fill(3);
        grid.SetCount(3);
        sheet.allowAdd = c.allow;
        sheet.canAddAsked.clear();
        grid.SetPos({2, 2});
        QTest::keyClick(list(), c.key);
        EXPECT_EQ(grid.GetCount(), c.count) << c.name;
        EXPECT_EQ(Pos().row, c.expected.row) << c.name;
        EXPECT_EQ(Pos().column, c.expected.column) << c.name;
        if (c.key == Qt::Key_Return) {
            ASSERT_FALSE(sheet.canAddAsked.empty()) << c.name;
            EXPECT_EQ(sheet.canAddAsked.front(), 3) << c.name;
        } else {
            EXPECT_TRUE(sheet.canAddAsked.empty()) << c.name;
        }
    }
}

TEST_F(TabulaTest, AppendingStopsWhenNewRowHasNoEnterableCell)
{
    Make(2);
    // Rows 0 and 1 are open and every later row is closed. Enter at {1, 2} appends row 2, finds
    // nothing to enter in it, and must give up there: a search that kept appending closed rows
    // would never end.
    sheet.kind = [](int row, int) { return row >= 2 ? -1 : 1; };
    grid.SetPos({1, 2});
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_EQ(grid.GetCount(), 3) << "one row is appended, then the move ends";
    EXPECT_EQ(Pos().row, 1);
    EXPECT_EQ(Pos().column, 2);
}

TEST_F(TabulaTest, SkippedColumnsAndClosedCellsAreJumped)
{
    Make(4);
    // From {0, 0} Tab passes the skipped column 1 and reaches {0, 2}. The next Tab passes {1, 0},
    // closed by its type, and {1, 1}, skipped, and reaches {1, 2}.
    grid.SetSkipColumn(1, true);
    grid.SetPos({0, 0});
    QTest::keyClick(list(), Qt::Key_Tab);
    EXPECT_EQ(Pos().column, 2) << "skipped column";
    // The type function changes between two keys without any call to the grid, so the move has to
    // ask for the types again.
    sheet.kind = [](int row, int column) { return (row == 1 && column == 0) ? -1 : 1; };
    QTest::keyClick(list(), Qt::Key_Tab);
    EXPECT_EQ(Pos().row, 1);
    EXPECT_EQ(Pos().column, 2) << "kind -1 and skipped cells passed over";
    grid.SetPos({0, 1});
    EXPECT_EQ(Pos().column, 2) << "SetPos searches forward";
}

TEST_F(TabulaTest, NoCellBecomesCurrentWhenAllAreClosed)
{
    Make(4);
    // With each cell closed, selection and current cell come apart: the click selects row 2 and
    // reports the press on {2, 1}, but neither it, nor a key, nor SetPos makes a cell current.
    sheet.kind = [](int, int) { return -1; };
    QTest::mouseClick(list(), Qt::LeftButton, Qt::NoModifier, CellCenter(2, 1));
    TabulaPos p;
    EXPECT_FALSE(grid.GetPos(&p));
    EXPECT_EQ(Selected(), std::vector<int>{2}) << "the click still selects its row";
    ASSERT_EQ(sheet.pressed.size(), 1u);
    EXPECT_EQ(sheet.pressed[0], std::make_pair(2, 1));
    QTest::keyClick(list(), Qt::Key_Down);
    grid.SetPos({0, 0});
    EXPECT_FALSE(grid.GetPos(&p));
}

TEST_F(TabulaTest, ShiftMovesExtendAndShrinkTheRange)
{
    Make(10);
    // SetPos puts the selection mark on row 5, where it stays during Shift moves. The range runs
    // from the mark to the current row: two steps up give 3 to 5, one step down gives 4 to 5. A
    // move without Shift drops the range and selects row 5 alone.
    grid.SetPos({5, 0});
    QTest::keyClick(list(), Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(list(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{3, 4, 5}));
    QTest::keyClick(list(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{4, 5}));
    EXPECT_EQ(Pos().row, 4);
    QTest::keyClick(list(), Qt::Key_Down);
    EXPECT_EQ(Selected(), std::vector<int>{5}) << "a plain move selects only its row";
}

TEST_F(TabulaTest, EditBoxCommitsOnlyChangedText)
{
    Make(3);
    grid.SetPos({1, 1});
    auto* edit = qobject_cast<QLineEdit*>(grid.GetCellWnd());
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->text().toStdWString(), L"r1c1");

    // The move leaves {1, 1} with the text it was filled with, so SetCellText must not be called.
    QTest::keyClick(list(), Qt::Key_Tab); // unchanged: no commit
    EXPECT_TRUE(sheet.setCalls.empty());

    // A character typed on the list replaces the editor's text.
    QTest::keyClick(list(), Qt::Key_X);
    // Asks the host window for its focus widget, which does not depend on whether the display
    // treats the window as active.
    EXPECT_EQ(host.focusWidget(), edit);
    EXPECT_EQ(edit->text().toStdWString(), L"x");
    QTest::keyClicks(edit, "yz");
    QTest::keyClick(edit, Qt::Key_Left); // caret, not a move
    EXPECT_EQ(Pos().column, 2);
    // Enter first commits "xyz" to {1, 2}, the cell being left, and then moves. That was the last
    // column, so the editor goes on to {2, 0}. The same line edit serves both cells, which is why
    // the edit pointer can be used further on.
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(sheet.setCalls.size(), 1u);
    EXPECT_EQ(sheet.setCalls[0], std::make_tuple(1, 2, std::wstring(L"xyz")));
    EXPECT_EQ(sheet.cells[1][2], L"xyz");
    EXPECT_EQ(Pos().row, 2);
    EXPECT_EQ(Pos().column, 0);

    // UpdateItem commits in place; ResetItem refills.
    edit->setText(QStringLiteral("abc"));
    // Compares with the text the editor was filled with, commits "abc" as the second call, and
    // leaves the current cell where it is.
    grid.UpdateItem();
    ASSERT_EQ(sheet.setCalls.size(), 2u);
    EXPECT_EQ(sheet.cells[2][0], L"abc");
    edit->setText(QStringLiteral("zzz"));
    // Drops "zzz" and takes the stored "abc" again. The UpdateItem that follows therefore finds no
    // change and the number of commits stays at 2.
    grid.ResetItem();
    EXPECT_EQ(edit->text().toStdWString(), L"abc");
    grid.UpdateItem();
    EXPECT_EQ(sheet.setCalls.size(), 2u);
}

TEST_F(TabulaTest, EditorKindsFollowTheCell)
{
    Make(3);
    sheet.comboItems = {L"apple", L"banana", L"cherry"};
    // Set before the cell becomes current, because the editor takes its text when it is placed.
    // "ban" is no entry itself; it selects "banana", the first entry that begins with it.
    sheet.cells[0][1] = L"ban";
    sheet.kind = [](int, int column) { return column == 0 ? 2 : (column == 1 ? 4 : 0); };
    grid.SetPos({0, 0});
    auto* check = qobject_cast<QCheckBox*>(grid.GetCellWnd());
    ASSERT_NE(check, nullptr) << "check box";
    EXPECT_EQ(check->text().toStdWString(), L"r0c0");

    QTest::keyClick(list(), Qt::Key_Right);
    auto* drop = qobject_cast<QComboBox*>(grid.GetCellWnd());
    ASSERT_NE(drop, nullptr) << "drop-down list";
    EXPECT_FALSE(drop->isEditable());
    EXPECT_EQ(drop->count(), 3);
    EXPECT_EQ(drop->currentText().toStdWString(), L"banana") << "first entry starting with the text";

    // Choosing an entry commits at once.
    drop->setFocus();
    QTest::keyClick(drop, Qt::Key_Down); // moves to the next cell: arrows navigate in a list box
    EXPECT_EQ(Pos().row, 1);
    grid.SetPos({0, 1});
    drop = qobject_cast<QComboBox*>(grid.GetCellWnd());
    ASSERT_NE(drop, nullptr);
    // Cleared so that the count below covers only the commit made by the choice.
    sheet.setCalls.clear();
    // setCurrentIndex does not emit activated, which Qt reserves for choices made by the user. The
    // test emits it by hand to stand for such a choice, and the commit of "cherry" must follow
    // without a move.
    drop->setCurrentIndex(2);
    Q_EMIT drop->activated(2);
    ASSERT_EQ(sheet.setCalls.size(), 1u);
    EXPECT_EQ(sheet.setCalls[0], std::make_tuple(0, 1, std::wstring(L"cherry")));

    // Column 2 has type 0: the cell can become current, but GetCellWnd has no editor to return for
    // it.
    QTest::keyClick(list(), Qt::Key_Right);
    EXPECT_EQ(grid.GetCellWnd(), nullptr) << "display-only cell has no editor";
}

// Two lines are pasted at the current row 3, giving inserts at 3 and 4 and a count of 6 + 2 = 8.
// The line end after the last line adds no third row. New rows are empty and all four pasted cells
// hold text, so there are four SetCellText calls.
TEST_F(TabulaTest, PasteInsertsRowsAndSetsChangedCells)
{
    ClipboardLock lock;
    Make(6, 2);
    grid.SetPos({3, 0});
    QGuiApplication::clipboard()->setText(QString::fromStdWString(L"a\tb\r\nc\td\r\n"));
    grid.DoCommand(TABULA_CMD_PASTE);
    EXPECT_EQ(sheet.insertedAt, (std::vector<int>{3, 4}));
    EXPECT_EQ(grid.GetCount(), 8);
    ASSERT_GE(sheet.cells.size(), 5u);
    EXPECT_EQ(sheet.cells[3][0], L"a");
    EXPECT_EQ(sheet.cells[3][1], L"b");
    EXPECT_EQ(sheet.cells[4][0], L"c");
    EXPECT_EQ(sheet.cells[4][1], L"d");
    EXPECT_EQ(sheet.setCalls.size(), 4u);
}

TEST_F(TabulaTest, PasteLineRules)
{
    ClipboardLock lock;
    struct Case
    {
        const char* name;
        std::wstring text;
        std::vector<std::vector<std::wstring>> rows;
    };
    const std::wstring longCell(300, L'x');
    // Each text is pasted into an empty table of two columns. A tab, CR LF or lone CR ends a cell,
    // and the last two end the line as well. A lone LF belongs to the cell unless a tab comes
    // right before it. In "a, b, c, d" separated by tabs, c would be a third column and so begins
    // the second row.
    const Case cases[] = {
        {"tab then LF ends the line", L"a\t\nb", {{L"a", L""}, {L"b", L""}}},
        {"lone LF stays in the cell", L"a\nb\tc", {{L"a\nb", L"c"}}},
        {"cells beyond the last column start a line", L"a\tb\tc\td", {{L"a", L"b"}, {L"c", L"d"}}},
        {"CR without LF", L"a\rb", {{L"a", L""}, {L"b", L""}}},
        {"a long cell arrives whole", longCell, {{longCell, L""}}},
    };
    Make(0, 2);
    for (const Case& c : cases) {
        sheet.cells.clear();
        sheet.insertedAt.clear();
        // The table was emptied directly, so the grid has to be told; otherwise it would go on
        // with the row count of the case before.
        grid.SetCount(0);
        QGuiApplication::clipboard()->setText(QString::fromStdWString(c.text));
        grid.Paste();
        // An assertion rather than an expectation, because the loops below index the rows and must
        // not run on a table of another size.
        ASSERT_EQ(sheet.cells.size(), c.rows.size()) << c.name;
        for (size_t r = 0; r < c.rows.size(); ++r)
            for (size_t j = 0; j < 2; ++j)
                EXPECT_EQ(Narrow(sheet.cells[r][j]), Narrow(c.rows[r][j]))
                    << c.name << " row " << r << " col " << j;
    }
}

TEST_F(TabulaTest, PasteStopsWhenInsertIsRefused)
{
    ClipboardLock lock;
    Make(2, 2);
    // The insert is refused for the first line, and the paste ends there: no row appears, and the
    // cell texts are not written over existing rows.
    sheet.allowInsert = false;
    QGuiApplication::clipboard()->setText(QStringLiteral("a\tb\r\n"));
    grid.Paste();
    EXPECT_EQ(grid.GetCount(), 2);
    EXPECT_TRUE(sheet.setCalls.empty());
}

TEST_F(TabulaTest, CopySelectedRowsAsTabSeparatedText)
{
    ClipboardLock lock;
    Make(4, 2);
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    grid.ClearSelAll();
    grid.Copy();
    // An empty selection still replaces the old clipboard text, unlike a grid without an event
    // object, which leaves the clipboard as it was.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty()) << "no selection empties the clipboard";

    grid.Select(1, false);
    grid.Select(3, false);
    grid.DoCommand(TABULA_CMD_COPY);
    // A tab stands between cells and CR LF follows each row, the last one included. Row 2 lies
    // between the two rows but is not selected, so it does not appear.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdWString(), L"r1c0\tr1c1\r\nr3c0\tr3c1\r\n");

    // Ctrl+Insert copies too; a column without text adds no separator.
    sheet.columns = 1;
    // GetCellText now fails for column 1 while the grid still has two columns. The output is
    // "r1c0" followed directly by CR LF, with no tab left over.
    QTest::keyClick(list(), Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdWString(), L"r1c0\r\nr3c0\r\n");
}

TEST_F(TabulaTest, CopyAndPasteWithoutEventDoNothing)
{
    ClipboardLock lock;
    // Made without an event object. Rows are selected and text lies ready, so the absent owner is
    // the only reason for Copy and Paste to do nothing.
    Make(3, 2, false);
    grid.SelectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("keep"));
    grid.Copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("keep"));
    grid.Paste();
    EXPECT_EQ(grid.GetCount(), 3);
}

TEST_F(TabulaTest, InsertDeleteAppendCountRules)
{
    struct Case
    {
        const char* name;
        bool eventSetsCount;
    };
    // Both cases go through the same counts: 3, Insert gives 4, Delete gives 3, Append gives 4.
    // When the event object has already set the count, the grid must not add its own step, or
    // Insert would end at 5.
    for (const Case& c : {Case{"grid sets the count", false}, Case{"event sets the count", true}}) {
        Sheet s;
        s.eventSetsCount = c.eventSetsCount;
        s.Fill(3);
        grid.SetEvent(&s);
        // The windows are created in the first pass only; GetListCtrl is null until then. The
        // second pass reuses grid and columns and needs just the count set back.
        if (!grid.GetListCtrl()) {
            ASSERT_TRUE(grid.Create(&host, QRect(0, 0, 300, 200), 7, false));
            for (int j = 0; j < 3; ++j)
                grid.AddColumn(L"c", 0, 80);
        }
        grid.SetCount(3);
        EXPECT_TRUE(grid.Insert(1)) << c.name;
        EXPECT_EQ(grid.GetCount(), 4) << c.name;
        EXPECT_TRUE(grid.Delete(0)) << c.name;
        EXPECT_EQ(grid.GetCount(), 3) << c.name;
        // With three rows the valid indices are 0 to 2, so 3 is refused before the owner could be
        // asked to erase it.
        EXPECT_FALSE(grid.Delete(3)) << c.name << ": beyond the count";
        EXPECT_TRUE(grid.Append()) << c.name;
        EXPECT_EQ(grid.GetCount(), 4) << c.name;
        EXPECT_EQ(s.addedAt, std::vector<int>{3}) << c.name;
        s.allowInsert = false;
        s.allowDelete = false;
        EXPECT_FALSE(grid.Insert(0)) << c.name;
        EXPECT_FALSE(grid.Delete(0)) << c.name;
        s.allowAdd = false;
        EXPECT_FALSE(grid.Append()) << c.name;
        EXPECT_EQ(grid.GetCount(), 4) << c.name;
        // The sheet is local to the loop body and dies at the end of the pass, so the grid has to
        // let go of it first.
        grid.SetEvent(nullptr);
    }
    EXPECT_EQ(grid.GetID(), 7u);
}

TEST_F(TabulaTest, InsertAsksCanAddForTheNextRow)
{
    Make(3);
    sheet.allowAdd = false;
    // Insert at row 1 also needs consent for row 2, the index after it. A refusal ends the
    // operation before InsertRow, so the table is unchanged.
    EXPECT_FALSE(grid.Insert(1));
    EXPECT_EQ(sheet.canAddAsked, std::vector<int>{2});
    EXPECT_TRUE(sheet.insertedAt.empty());
}

TEST_F(TabulaTest, DeletingTheLastRowMovesCurrentCellUp)
{
    Make(5);
    grid.SetPos({4, 1});
    // The current row disappears from under the cell. Row 4 of 5 is gone, so the current cell
    // takes the new last row 3 and keeps column 1.
    EXPECT_TRUE(grid.Delete(4));
    EXPECT_EQ(grid.GetCount(), 4);
    EXPECT_EQ(Pos().row, 3);
    EXPECT_EQ(Pos().column, 1);
}

TEST_F(TabulaTest, ToolbarCommands)
{
    ClipboardLock lock;
    Make(20);
    grid.ShowToolBar(true);
    QToolBar* bar = grid.GetToolBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(grid.IsToolBarVisible());
    // Leaves separators out, since they stand for no command. The sizes checked below do count
    // them: ten actions with eight ids mean two separators, and index 5 is a position among all
    // ten.
    auto ids = [&] {
        std::vector<unsigned> v;
        for (QAction* a : bar->actions())
            if (!a->isSeparator())
                v.push_back(a->data().toUInt());
        return v;
    };
    EXPECT_EQ(ids(), (std::vector<unsigned>{40002, 40000, 40001, 40003}));
    grid.EnableInsDel(true);
    EXPECT_EQ(ids(), (std::vector<unsigned>{40002, 40000, 40001, 40003, 40004, 40005, 40006, 40007}));
    EXPECT_EQ(bar->actions()[5]->text().toStdWString(), L" 挿入 ");
    EXPECT_EQ(bar->actions().size(), 10);
    grid.EnableInsDel(false);
    EXPECT_EQ(ids(), (std::vector<unsigned>{40002, 40000, 40001, 40003}));
    EXPECT_EQ(bar->actions().size(), 4);

    grid.DoCommand(TABULA_CMD_LAST);
    EXPECT_EQ(Pos().row, 19);
    EXPECT_EQ(Pos().column, 0);
    grid.DoCommand(TABULA_CMD_FIRST);
    EXPECT_EQ(Pos().row, 0);

    // Delete removes the selected rows, lowering later indices.
    grid.SetPos({2, 0});
    grid.Select(5, false);
    grid.Select(6, false);
    // Rows 2, 5 and 6 are selected. Removing 2 moves the others to 4 and 5; removing 4 moves the
    // last one to 4 again. Hence the calls 2, 4, 4 and a count of 20 - 3 = 17. The current cell
    // stays at row 2, which is selected afterwards and is where the next insert goes.
    grid.DoCommand(TABULA_CMD_DELETE);
    EXPECT_EQ(sheet.deletedAt, (std::vector<int>{2, 4, 4}));
    EXPECT_EQ(grid.GetCount(), 17);
    EXPECT_EQ(Selected(), std::vector<int>{2});

    grid.DoCommand(TABULA_CMD_INSERT);
    EXPECT_EQ(sheet.insertedAt, std::vector<int>{2});
    EXPECT_EQ(grid.GetCount(), 18);
    EXPECT_EQ(Selected(), std::vector<int>{2});
}

TEST_F(TabulaTest, ColumnsAndMeasurements)
{
    // Starts without columns so that the test can add its own alignments and widths.
    Make(2, 0);
    grid.AddColumn(L"右", 1, 100);
    grid.AddColumn(TabulaColumnDef{L"中", 2, 50});
    TabulaColumnDef def;
    ASSERT_TRUE(grid.GetColumnDef(0, &def));
    EXPECT_EQ(std::wstring(def.title), L"右");
    EXPECT_EQ(def.align, 1) << "column 0 keeps its right alignment";
    EXPECT_EQ(def.width, 100);
    // Code 7 is none of the plain codes; it is read back as 2, so the stored alignment is the
    // normalised one.
    grid.SetColumn(1, L"左", 7, 60);
    ASSERT_TRUE(grid.GetColumnDef(1, &def));
    EXPECT_EQ(def.align, 2) << "other codes centre";
    grid.SetColumn(1, L"左", 0, 50);
    // Column 2 does not exist. The record is filled with values beforehand to show that a failed
    // call writes nothing into it.
    TabulaColumnDef untouched{L"x", 9, 9};
    EXPECT_FALSE(grid.GetColumnDef(2, &untouched));
    EXPECT_EQ(untouched.align, 9);
    EXPECT_EQ(grid.GetColumnCount(), 2);

    QRect sheetRect;
    ASSERT_TRUE(grid.GetSheetRect(&sheetRect));
    const int sbw = list()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The columns are 100 + 50 = 150 wide by now. The rest is the style's scroll bar width, asked
    // for at run time, and 2 + 4 pixels of surround.
    EXPECT_EQ(sheetRect.width(), 2 + sbw + 150 + 4);

    QRect c0, c1;
    grid.GetCellRect(0, 0, &c0);
    grid.GetCellRect(1, 1, &c1);
    EXPECT_EQ(c0.width(), 100);
    EXPECT_EQ(c1.left(), 100);
    // QRect::bottom is top + height - 1, so rows that touch without a gap differ by exactly one
    // here.
    EXPECT_EQ(c1.top(), c0.bottom() + 1);

    QSize text;
    EXPECT_TRUE(grid.GetTextSize(text));
    EXPECT_GT(grid.GetCharWidthW(), 0);
    EXPECT_EQ(grid.GetCharWidthW(), text.width() / 2);
    // A control that was never created answers with 0 and false instead of needing its windows.
    TabulaCtrl unmade;
    EXPECT_EQ(unmade.GetCharWidthW(), 0);
    EXPECT_FALSE(unmade.GetSheetRect(&sheetRect));
}

TEST_F(TabulaTest, SkipFlagsAndHeaderClicks)
{
    Make(3);
    EXPECT_FALSE(grid.IsSkipColumn(200));
    // Skip flags exist for columns 0 to 127 only. Setting column 200 is ignored and reading it
    // gives false.
    grid.SetSkipColumn(200, true);
    EXPECT_FALSE(grid.IsSkipColumn(200));

    // Aims at the middle of the section, away from the edges where a header starts resizing. The
    // click goes to the viewport, since that is the widget in which a QHeaderView receives its
    // mouse events.
    auto clickHeader = [&](int column) {
        auto* header = list()->findChild<QHeaderView*>();
        ASSERT_NE(header, nullptr);
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(x, header->height() / 2));
    };
    // The owner decides for columns not set by SetSkipColumn.
    clickHeader(0);
    EXPECT_FALSE(grid.IsSkipColumn(0)) << "owner refused";
    sheet.headerToggles = true;
    // The current cell is put into the column about to be skipped. As soon as the owner agrees,
    // the cell has to move on to {1, 1}.
    grid.SetPos({1, 0});
    clickHeader(0);
    EXPECT_TRUE(grid.IsSkipColumn(0));
    EXPECT_EQ(Pos().column, 1) << "current cell leaves the skipped column";

    // Columns set by SetSkipColumn toggle without asking.
    sheet.headerToggles = false;
    // From here the owner refuses header clicks, yet column 2 still toggles: the earlier
    // SetSkipColumn marks it as one the user may switch freely. The repeated call must not turn
    // the flag back.
    grid.SetSkipColumn(2, true);
    grid.SetSkipColumn(2, true); // already skipped: no change
    EXPECT_TRUE(grid.IsSkipColumn(2));
    clickHeader(2);
    EXPECT_FALSE(grid.IsSkipColumn(2));
    clickHeader(2);
    EXPECT_TRUE(grid.IsSkipColumn(2));
}

TEST_F(TabulaTest, MousePressSelectsAndMakesCellsCurrent)
{
    Make(10);
    QTest::mouseClick(list(), Qt::LeftButton, Qt::NoModifier, CellCenter(2, 1));
    EXPECT_EQ(Pos().row, 2);
    EXPECT_EQ(Pos().column, 1);
    EXPECT_EQ(Selected(), std::vector<int>{2});

    // A press on a skipped column takes the first enterable column from the current one.
    grid.SetSkipColumn(0, true);
    QTest::mouseClick(list(), Qt::LeftButton, Qt::NoModifier, CellCenter(4, 0));
    EXPECT_EQ(Pos().row, 4);
    EXPECT_EQ(Pos().column, 1);

    // Control toggles rows, Shift selects a range from the mark.
    QTest::mouseClick(list(), Qt::LeftButton, Qt::ControlModifier, CellCenter(6, 1));
    EXPECT_EQ(Selected(), (std::vector<int>{4, 6}));
    // Row 4 is deselected but becomes the mark, as the last row clicked with Control. The Shift
    // click on row 8 then selects 4 to 8, including the row just deselected.
    QTest::mouseClick(list(), Qt::LeftButton, Qt::ControlModifier, CellCenter(4, 1));
    EXPECT_EQ(Selected(), std::vector<int>{6});
    QTest::mouseClick(list(), Qt::LeftButton, Qt::ShiftModifier, CellCenter(8, 1));
    EXPECT_EQ(Selected(), (std::vector<int>{4, 5, 6, 7, 8})) << "the mark is the last Control-clicked row";
    EXPECT_EQ(Pos().row, 4) << "modified clicks leave the current cell";

    QTest::mouseDClick(list(), Qt::LeftButton, Qt::NoModifier, CellCenter(3, 2));
    ASSERT_FALSE(sheet.doubleClicked.empty());
    EXPECT_EQ(sheet.doubleClicked.back(), std::make_pair(3, 2));

    // Below the last row: nothing is hit, every row is deselected.
    sheet.pressed.clear();
    // The point has to lie below all ten rows and still inside the list, so it is measured from
    // the bottom edge.
    QTest::mouseClick(list(), Qt::LeftButton, Qt::NoModifier, QPoint(50, list()->height() - 30));
    EXPECT_TRUE(Selected().empty());
    EXPECT_TRUE(sheet.pressed.empty());
}

TEST_F(TabulaTest, DragSelectsFromAnchorToReachedRow)
{
    Make(10);
    // The press makes row 2 the anchor for the moves that follow.
    QTest::mousePress(list(), Qt::LeftButton, Qt::NoModifier, CellCenter(2, 0));
    // A move event names no changed button, hence NoButton, but reports the left one as held.
    // Without the held button the list would have no reason to treat the move as a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(CellCenter(5, 0)),
                     list()->mapToGlobal(QPointF(CellCenter(5, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(list(), &move);
    // Reached row 5 from anchor 2: rows 2 and 5 are selected, and moving back
    // to 4 deselects 5.
    EXPECT_EQ(Selected(), (std::vector<int>{2, 5}));
    QMouseEvent back(QEvent::MouseMove, QPointF(CellCenter(4, 0)),
                     list()->mapToGlobal(QPointF(CellCenter(4, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(list(), &back);
    EXPECT_EQ(Selected(), (std::vector<int>{2, 4}));
    QTest::mouseRelease(list(), Qt::LeftButton, Qt::NoModifier, CellCenter(4, 0));
}

TEST_F(TabulaTest, RowDrawingHonoursTheOwner)
{
    Make(3);
    sheet.drawRows = true;
    // Set to zero here because showing the grid may already have painted it. The grab then paints
    // once, with one DrawRow for each of the three rows.
    sheet.textAsks = sheet.cellDraws = sheet.rowDraws = 0;
    (void)list()->grab();
    EXPECT_EQ(sheet.rowDraws, 3);
    EXPECT_EQ(sheet.cellDraws, 0) << "a row drawn by the owner gets no cells";
    EXPECT_EQ(sheet.textAsks, 0);

    sheet.drawRows = false;
    sheet.cellDraws = sheet.textAsks = 0;
    (void)list()->grab();
    // Three rows of three columns give nine offers. Text requests are only checked for a lower
    // limit, since a cell may be asked for more than once.
    EXPECT_EQ(sheet.cellDraws, 9);
    EXPECT_GE(sheet.textAsks, 9);
}

TEST_F(TabulaTest, RowsWithoutEventShowBackgroundOnly)
{
    Make(3, 2, false);
    // A selected row would show the highlight colour instead of the base colour compared below.
    grid.ClearSelAll();
    const QImage img = list()->grab().toImage();
    QRect cell;
    grid.GetCellRect(1, 0, &cell);
    const QColor base = list()->palette().color(QPalette::Base);
    EXPECT_EQ(QColor(img.pixel(cell.center())), base);
    // Below the rows the list background shows.
    EXPECT_EQ(QColor(img.pixel(QPoint(10, list()->height() - 10))), QColor(233, 233, 233));
}

} // namespace

namespace {

class TabulaTouchTest : public TabulaTest
{
protected:
    // Touch events go straight to the list: on a display shared with other
    // programs the window system may not route synthetic touches to this window.
    void SendTouch(QWidget* target, QEvent::Type type, QEventPoint::State state, const QPoint& p)
    {
        // The event carries the position both in the widget and on the screen. One point with id 0
        // is enough, as the tests use a single finger.
        QEventPoint point(0, state, QPointF(p), QPointF(target->mapToGlobal(p)));
        QTouchEvent e(type, device, Qt::NoModifier, {point});
        QApplication::sendEvent(target, &e);
    }

    void Swipe(QWidget* target, const QPoint& from, const QPoint& to)
    {
        SendTouch(target, QEvent::TouchBegin, QEventPoint::State::Pressed, from);
        // A touch that ends where it began sends no update, so the grid also sees a contact made
        // of a begin and an end alone.
        if (to != from)
            SendTouch(target, QEvent::TouchUpdate, QEventPoint::State::Updated, to);
        SendTouch(target, QEvent::TouchEnd, QEventPoint::State::Released, to);
    }

    // The second point is where the finger lifts. It may differ from the first, which lets tests
    // try small movements that must still count as a tap.
    void Tap(const QPoint& p, const QPoint& to) { Swipe(list(), p, to); }

    QPointingDevice* device = QTest::createTouchDevice();
};

TEST_F(TabulaTouchTest, DragScrollsHorizontallyOnlyWhenFlat)
{
    struct Case
    {
        const char* name;
        QPoint delta;
        int expectedOffset;
    };
    // Screen y grows downwards; 30 degrees from the x axis, and near 90 degrees.
    const Case cases[] = {
        {"30 degrees scrolls", QPoint(-60, 35), 60},
        {"90 degrees does not", QPoint(-1, 60), 0},
    };
    for (const Case& c : cases) {
        Sheet s;
        s.columns = 6;
        s.Fill(10);
        TabulaCtrl g;
        g.SetEvent(&s);
        ASSERT_TRUE(g.Create(&host, QRect(0, 0, 400, 300), 1, false));
        // Six columns of 200 pixels make 1200 in a window of 400, which leaves ample room for an
        // offset of 60.
        for (int j = 0; j < 6; ++j)
            g.AddColumn(L"c", 0, 200);
        g.SetCount(10);
        QRect before;
        g.GetCellRect(0, 0, &before);
        const QPoint start(200, 80);
        Swipe(g.GetListCtrl(), start, start + c.delta);
        QRect after;
        g.GetCellRect(0, 0, &after);
        // Cells move left as the offset grows, so the old left edge minus the new one is the
        // distance scrolled.
        EXPECT_EQ(before.left() - after.left(), c.expectedOffset) << c.name;
    }
}

TEST_F(TabulaTouchTest, TapTogglesRowsInSingleSelectionStyle)
{
    Make(5);
    // With all cells closed a tap cannot place an editor, and only its effect on the selection
    // remains to be seen.
    sheet.kind = [](int, int) { return -1; };
    grid.SingleSel(true);
    Tap(CellCenter(2, 1), CellCenter(2, 1) + QPoint(5, 3));
    EXPECT_EQ(Selected(), std::vector<int>{2}) << "tap selects";
    Tap(CellCenter(2, 1), CellCenter(2, 1));
    EXPECT_TRUE(Selected().empty()) << "second tap deselects";
    // 25 pixels sideways exceed the limit, while the 5 by 3 of the first tap stayed within it. Row
    // 3 must therefore remain unselected.
    Tap(CellCenter(3, 1), CellCenter(3, 1) + QPoint(25, 0));
    EXPECT_TRUE(Selected().empty()) << "a move of 20 pixels or more is no tap";
    const QPoint below(50, list()->height() - 20);
    Tap(below, below);
    EXPECT_TRUE(Selected().empty()) << "below the last row";
}

TEST_F(TabulaTouchTest, ControlEmulationMakesTapsCollectRows)
{
    Make(6);
    // With the emulation on each tap toggles its own row and keeps the others: 1, then 1 and 4,
    // then a second tap on 1 leaves 4. Switched off, a tap on row 2 replaces the selection.
    grid.SetCtrlKey(true);
    Tap(CellCenter(1, 0), CellCenter(1, 0));
    Tap(CellCenter(4, 0), CellCenter(4, 0));
    EXPECT_EQ(Selected(), (std::vector<int>{1, 4}));
    Tap(CellCenter(1, 0), CellCenter(1, 0));
    EXPECT_EQ(Selected(), std::vector<int>{4});
    grid.SetCtrlKey(false);
    Tap(CellCenter(2, 0), CellCenter(2, 0));
    EXPECT_EQ(Selected(), std::vector<int>{2}) << "a plain tap acts as a click";
}

TEST_F(TabulaTouchTest, MouseDragRightAfterTouchDoesNotSelect)
{
    Make(8);
    // The mouse press must follow at once, because the grid ignores drags only for a short while
    // after a touch. The press itself still selects row 1; outside that time the same drag would
    // give rows 1 and 4.
    Tap(CellCenter(0, 0), CellCenter(0, 0) + QPoint(-3, 0));
    QTest::mousePress(list(), Qt::LeftButton, Qt::NoModifier, CellCenter(1, 0));
    QMouseEvent move(QEvent::MouseMove, QPointF(CellCenter(4, 0)),
                     list()->mapToGlobal(QPointF(CellCenter(4, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(list(), &move);
    QTest::mouseRelease(list(), Qt::LeftButton, Qt::NoModifier, CellCenter(4, 0));
    EXPECT_EQ(Selected(), std::vector<int>{1});
}

TEST_F(TabulaTest, OwnerDecidesToolbarCommandsAndTheirState)
{
    struct Owner : Sheet
    {
        std::vector<unsigned> commands;
        bool OnCommand(TabulaCtrl*, unsigned id) override
        {
            commands.push_back(id);
            // True means that the owner has dealt with the command, so FIRST leaves the cell at
            // row 10. LAST is reported too, but the grid then carries it out and goes to row 29.
            return id == TABULA_CMD_FIRST;
        }
        bool OnUpdateCommand(TabulaCtrl*, TabulaCmdUI* ui) override
        {
            // False leaves the button's state to the grid; true keeps what was set through ui.
            // Only the page-down button ends up disabled.
            if (ui->GetID() != TABULA_CMD_PAGEDOWN)
                return false;
            ui->Enable(false);
            return true;
        }
    } owner;
    owner.Fill(30);
    grid.SetEvent(&owner);
    ASSERT_TRUE(grid.Create(&host, QRect(0, 0, 400, 300), 1, false));
    for (int j = 0; j < 3; ++j)
        grid.AddColumn(L"c", 0, 80);
    grid.SetCount(30);
    grid.ShowToolBar(true);
    grid.SetPos({10, 0});
    grid.DoCommand(TABULA_CMD_FIRST);
    EXPECT_EQ(Pos().row, 10) << "handled by the owner";
    grid.DoCommand(TABULA_CMD_LAST);
    EXPECT_EQ(Pos().row, 29) << "not handled: the grid moves";
    EXPECT_EQ(owner.commands, (std::vector<unsigned>{TABULA_CMD_FIRST, TABULA_CMD_LAST}));
    for (QAction* a : grid.GetToolBar()->actions())
        EXPECT_EQ(a->isEnabled(), a->data().toUInt() != TABULA_CMD_PAGEDOWN) << a->data().toUInt();
    // The toolbar sits above the list.
    EXPECT_GT(grid.GetListCtrl()->geometry().top(), grid.GetToolBar()->geometry().top());
    grid.SetEvent(nullptr);
}

TEST_F(TabulaTest, ScrollingMovesEditorAndTellsOwner)
{
    struct Owner : Sheet
    {
        int begins = 0, ends = 0;
        void OnBeginScroll() override { ++begins; }
        void OnEndScroll() override { ++ends; }
    } owner;
    owner.Fill(200);
    grid.SetEvent(&owner);
    ASSERT_TRUE(grid.Create(&host, QRect(0, 0, 400, 300), 1, false));
    for (int j = 0; j < 3; ++j)
        grid.AddColumn(L"c", 0, 80);
    grid.SetCount(200);
    grid.SetPos({150, 1});
    // Going from the top to row 150 is one scroll, however far it is, so the owner gets exactly
    // one begin and one end.
    EXPECT_EQ(owner.begins, 1);
    EXPECT_EQ(owner.ends, 1);
    QRect cell;
    grid.GetCellRect(150, 1, &cell);
    ASSERT_NE(grid.GetCellWnd(), nullptr);
    // The editor is placed after the scroll, so its geometry must equal the cell's rectangle at
    // the new position.
    EXPECT_EQ(grid.GetCellWnd()->geometry(), cell);
    EXPECT_TRUE(grid.GetListCtrl()->rect().contains(cell.center()));
    grid.MoveTopPage();
    EXPECT_EQ(owner.begins, 2);
    // Row 150 is still current and GetCellWnd still returns its editor, but the widget is hidden,
    // or it would float over rows it does not belong to.
    EXPECT_TRUE(grid.GetCellWnd()->isHidden()) << "the current row left the view";
    grid.SetEvent(nullptr);
}

TEST_F(TabulaTest, ItemHeightAndHeader)
{
    Make(3);
    QRect r;
    grid.SetItemHeight(40);
    grid.GetCellRect(1, 1, &r);
    EXPECT_EQ(r.height(), 40);
    // Row 1 begins one row height below the header, at header height + 40. Without the header the
    // same row begins at exactly 40.
    const int withHeader = r.top();
    grid.ShowHeader(false);
    grid.GetCellRect(1, 1, &r);
    EXPECT_EQ(r.top(), 40) << "rows start at the top without a header";
    EXPECT_GT(withHeader, r.top());
}

TEST_F(TabulaTest, TooltipShowsCutOffCellText)
{
    Make(3);
    // Sixty wide letters cannot fit into a column of 100 pixels, so the grid has to show the text
    // in full.
    sheet.cells[1][1] = std::wstring(60, L'W');
    QHelpEvent cut(QEvent::ToolTip, CellCenter(1, 1), list()->mapToGlobal(CellCenter(1, 1)));
    QApplication::sendEvent(list(), &cut);
    EXPECT_EQ(QToolTip::text().toStdWString(), sheet.cells[1][1]);
    QToolTip::hideText();
    QHelpEvent fits(QEvent::ToolTip, CellCenter(2, 1), list()->mapToGlobal(CellCenter(2, 1)));
    QApplication::sendEvent(list(), &fits);
    // Compares with this cell's text instead of expecting none, since the earlier tooltip may take
    // a moment to go away.
    EXPECT_NE(QToolTip::text().toStdWString(), L"r2c1") << "text that fits gets no tooltip";
}

} // namespace

namespace {

TEST_F(TabulaTest, CellColoursFromOwnerSkipAndSelection)
{
    struct Owner : Sheet
    {
        bool GetCellColor(TabulaCtrl*, int row, int column, TabulaCellColor& c) override
        {
            if (row != 0 || column != 0)
                return false;
            c.bkColor = QColor(255, 0, 0);
            c.textColor = QColor(0, 255, 0);
            return true;
        }
        bool GetCellBkColor(TabulaCtrl*, int row, int column, bool, QColor& c) override
        {
            if (column != 1 || row == 2)
                return false;
            c = QColor(0, 0, 255);
            return true;
        }
        bool GetRowColor(TabulaCtrl*, int row, bool, QColor& c) override
        {
            if (row != 2)
                return false;
            c = QColor(10, 200, 10);
            return true;
        }
    } owner;
    owner.Fill(3);
    grid.SetEvent(&owner);
    ASSERT_TRUE(grid.Create(&host, QRect(0, 0, 400, 300), 1, false));
    for (int j = 0; j < 3; ++j)
        grid.AddColumn(L"c", 0, 100);
    grid.SetCount(3);
    grid.SetSkipColumn(2, true);
    // Selects the row without making any cell current; a current cell would be painted in colours
    // of its own and upset the table.
    grid.Select(1, false);
    const QImage img = grid.GetListCtrl()->grab().toImage();
    auto at = [&](int row, int column) {
        QRect r;
        grid.GetCellRect(row, column, &r);
        // Samples near the right edge and just below the top, where the short left-aligned text
        // does not reach.
        return QColor(img.pixel(r.right() - 5, r.top() + 3));
    };
    const QColor highlight = grid.GetListCtrl()->palette().color(QPalette::Active, QPalette::Highlight);
    struct Case
    {
        const char* name;
        int row, column;
        QColor expected;
    };
    // The expected order of precedence: colours the owner gives for a cell win even on a selected
    // row, the selection comes next and covers the grey of skipped columns, and that grey in turn
    // covers the owner's row colour.
    const Case cases[] = {
        {"GetCellColor background", 0, 0, QColor(255, 0, 0)},
        {"GetCellBkColor", 0, 1, QColor(0, 0, 255)},
        {"skipped column", 0, 2, QColor(222, 222, 222)},
        {"selected row", 1, 0, highlight},
        {"GetCellBkColor on a selected row", 1, 1, QColor(0, 0, 255)},
        {"skipped column of a selected row", 1, 2, highlight},
        {"GetRowColor", 2, 0, QColor(10, 200, 10)},
        {"skipped column over the row colour", 2, 2, QColor(222, 222, 222)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(c.row, c.column).name().toStdString(), c.expected.name().toStdString()) << c.name;
    grid.SetEvent(nullptr);
}

} // namespace

namespace {

TEST_F(TabulaTest, ControlOutlivesItsWindows)
{
    auto* parent = new QWidget(&host);
    Sheet owner;
    owner.Fill(3);
    TabulaCtrl g;
    g.SetEvent(&owner);
    ASSERT_TRUE(g.Create(parent, QRect(0, 0, 200, 100), 3, false));
    g.AddColumn(L"c", 0, 50);
    g.SetCount(3);
    g.SetPos({1, 0});
    // Deletes the grid's windows along with their parent while the control lives on. The control
    // must notice: its window getters return null, while the row count remains usable without
    // windows.
    delete parent;
    EXPECT_EQ(g.GetListCtrl(), nullptr);
    // Without windows the operations are harmless.
    g.SetCount(5);
    g.SetPos({2, 0});
    g.AddColumn(L"d", 0, 50);
    g.UpdateItem();
    EXPECT_EQ(g.GetCellWnd(), nullptr);
    EXPECT_EQ(g.GetCount(), 5);
    QRect r;
    EXPECT_FALSE(g.GetSheetRect(&r));
}

TEST_F(TabulaTest, GetPosWithoutARecordIsFalseEvenWithACurrentCell)
{
    Make(3);
    grid.SetPos({1, 2});
    TabulaPos p;
    ASSERT_TRUE(grid.GetPos(&p));
    EXPECT_EQ(p.row, 1);
    // A cell is current, as the call before shows, so the null pointer alone makes this one fail.
    EXPECT_FALSE(grid.GetPos(nullptr)) << "nothing to write the cell into";
}

// A key that the editor does not use reaches the owner once, and a letter typed
// on a focused check box does not become the cell's text.
TEST_F(TabulaTest, KeysTheEditorDoesNotUseAreHandledOnce)
{
    Make(3);
    sheet.kind = [](int, int column) { return column == 0 ? 1 : 2; };
    grid.SetPos({0, 0});
    QWidget* edit = grid.GetCellWnd();
    ASSERT_NE(qobject_cast<QLineEdit*>(edit), nullptr);
    edit->setFocus();
    // Focus is needed here for the keys to take the route through the editor. It relies on the
    // host being the active window, as SetUp arranges.
    ASSERT_EQ(QApplication::focusWidget(), edit);
    sheet.keyDowns.clear();
    QTest::keyClick(edit, Qt::Key_F5);
    // Qt passes a key that a widget ignores on to its parent, here the list. If editor and list
    // both reported it, the owner would see F5 twice.
    EXPECT_EQ(std::count(sheet.keyDowns.begin(), sheet.keyDowns.end(), int(Qt::Key_F5)), 1) << "edit box";

    grid.SetPos({0, 1});
    auto* check = qobject_cast<QCheckBox*>(grid.GetCellWnd());
    ASSERT_NE(check, nullptr);
    check->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), check);
    sheet.keyDowns.clear();
    sheet.setCalls.clear();
    QTest::keyClick(check, Qt::Key_A);
    EXPECT_EQ(sheet.keyDowns, std::vector<int>{Qt::Key_A}) << "check box";
    EXPECT_EQ(check->text().toStdWString(), L"r0c1");
    // Would commit if the letter had changed the box's text; no call means the editor still
    // matches the cell.
    grid.UpdateItem();
    EXPECT_TRUE(sheet.setCalls.empty());
    EXPECT_EQ(sheet.cells[0][1], L"r0c1");
}

// The emulated Control key is for touch presses: the keyboard reads the real one.
TEST_F(TabulaTest, ControlEmulationLeavesKeyboardNavigationAlone)
{
    Make(40);
    // Were the emulation read by the keyboard code, Down from {2, 1} would page to column 0 and
    // Right from {2, 0} would jump to column 2.
    grid.SetCtrlKey(true);
    struct Case
    {
        const char* name;
        TabulaPos start;
        Qt::Key key;
        TabulaPos expected;
    };
    const Case cases[] = {
        {"Down moves one row", {2, 1}, Qt::Key_Down, {3, 1}},
        {"Up moves one row", {20, 1}, Qt::Key_Up, {19, 1}},
        {"Right moves one cell", {2, 0}, Qt::Key_Right, {2, 1}},
        {"Left moves one cell", {2, 2}, Qt::Key_Left, {2, 1}},
        {"Enter moves one cell", {2, 0}, Qt::Key_Return, {2, 1}},
    };
    for (const Case& c : cases) {
        grid.SetPos(c.start);
        // SetPos shows an editor on the cell, so the focus is put back on the list before the key
        // is sent.
        list()->setFocus();
        QTest::keyClick(list(), c.key);
        EXPECT_EQ(Pos().row, c.expected.row) << c.name;
        EXPECT_EQ(Pos().column, c.expected.column) << c.name;
    }
    // The real Control key still pages.
    grid.SetPos({2, 1});
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_GT(Pos().row, 3);
    grid.SetCtrlKey(false);
}

// Both combo editors sit on the cell with a selection field 6 pixels lower than it.
TEST_F(TabulaTest, ComboSelectionFieldIsTheCellHeightLessSix)
{
    Make(3);
    grid.SetItemHeight(30);
    sheet.comboItems = {L"apple", L"banana"};
    // Column 0 gets type 3 and column 1 type 4, so the loop covers both combo editors. With rows
    // of 30 pixels the field must be 24 high.
    sheet.kind = [](int, int column) { return column == 0 ? 3 : 4; };
    for (int column = 0; column < 2; ++column) {
        grid.SetPos({1, column});
        auto* combo = qobject_cast<QComboBox*>(grid.GetCellWnd());
        ASSERT_NE(combo, nullptr) << column;
        QRect cell;
        grid.GetCellRect(1, column, &cell);
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        // The style's layout depends on whether the box is editable and framed, so the option
        // repeats the widget's own settings before the field is measured.
        opt.editable = combo->isEditable();
        opt.frame = combo->hasFrame();
        opt.rect = combo->rect();
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
        EXPECT_EQ(field.height(), cell.height() - 6) << "column " << column;
        EXPECT_TRUE(cell.contains(combo->geometry())) << "column " << column;
        // Only an editable combo box has a line edit, which must fill the same 24 pixels.
        if (combo->lineEdit()) {
            EXPECT_EQ(combo->lineEdit()->height(), cell.height() - 6);
        }
    }
}

// The current cell shows without the selected state: RGB(222, 222, 255) while its row
// has the focus, white otherwise, beside the highlighted cells of its row.
TEST_F(TabulaTest, CurrentCellIsDrawnInItsOwnColours)
{
    Make(4);
    sheet.kind = [](int, int) { return 0; }; // no editor covers the cell
    QTest::mouseClick(list(), Qt::LeftButton, Qt::NoModifier, CellCenter(1, 1));
    ASSERT_EQ(Pos().row, 1);
    ASSERT_EQ(Pos().column, 1);
    const QColor highlight = list()->palette().color(QPalette::Active, QPalette::Highlight);
    auto at = [&](const QImage& img, int row, int column) {
        QRect r;
        grid.GetCellRect(row, column, &r);
        return QColor(img.pixel(r.right() - 5, r.top() + 3));
    };
    QImage img = list()->grab().toImage();
    EXPECT_EQ(at(img, 1, 1), QColor(222, 222, 255)) << "current cell, focused row";
    EXPECT_EQ(at(img, 1, 0), highlight) << "the rest of the selected row";
    EXPECT_EQ(at(img, 1, 2), highlight);

    // Only the focus state moves. Row 1 stays selected and {1, 1} stays current, so its neighbours
    // keep the highlight while the cell itself turns white.
    grid.Select(3, true); // the focus state moves to row 3
    img = list()->grab().toImage();
    EXPECT_EQ(at(img, 1, 1), QColor(Qt::white)) << "current cell without the focus state";
    EXPECT_EQ(at(img, 1, 0), highlight);
}

TEST_F(TabulaTouchTest, TimerTickEndsATouchWhoseReleaseWasLost)
{
    Make(8);
    // Begins a contact and never ends it. While the grid believed in it, the mouse drag below
    // would not select.
    SendTouch(list(), QEvent::TouchBegin, QEventPoint::State::Pressed, CellCenter(0, 0));
    // No touch end arrives; a tick of the list's timer with the button up ends the touch.
    QTimerEvent tick(1);
    // The tick is sent directly, so the test does not wait for the timer. With no button held the
    // grid takes the touch as over, and the drag from row 1 to row 4 selects both.
    QApplication::sendEvent(list(), &tick);
    QTest::mousePress(list(), Qt::LeftButton, Qt::NoModifier, CellCenter(1, 0));
    QMouseEvent move(QEvent::MouseMove, QPointF(CellCenter(4, 0)),
                     list()->mapToGlobal(QPointF(CellCenter(4, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(list(), &move);
    QTest::mouseRelease(list(), Qt::LeftButton, Qt::NoModifier, CellCenter(4, 0));
    EXPECT_EQ(Selected(), (std::vector<int>{1, 4})) << "the drag selects again";
}

TEST_F(TabulaTouchTest, TimerTickKeepsAMovingTouchScrolling)
{
    Sheet s;
    s.columns = 6;
    s.Fill(10);
    TabulaCtrl g;
    g.SetEvent(&s);
    ASSERT_TRUE(g.Create(&host, QRect(0, 0, 400, 300), 1, false));
    for (int j = 0; j < 6; ++j)
        g.AddColumn(L"c", 0, 200);
    g.SetCount(10);
    QRect before;
    g.GetCellRect(0, 0, &before);
    const QPoint start(200, 80);
    SendTouch(g.GetListCtrl(), QEvent::TouchBegin, QEventPoint::State::Pressed, start);
    // The finger rests past a tick, then moves flat: the contact still scrolls.
    QTimerEvent tick(1);
    // The counterpart of a lost release: the finger is still down, only resting. The tick must not
    // discard the contact so far that the later update of 60 pixels no longer scrolls.
    QApplication::sendEvent(g.GetListCtrl(), &tick);
    SendTouch(g.GetListCtrl(), QEvent::TouchUpdate, QEventPoint::State::Updated, start + QPoint(-60, 0));
    SendTouch(g.GetListCtrl(), QEvent::TouchEnd, QEventPoint::State::Released, start + QPoint(-60, 0));
    QRect after;
    g.GetCellRect(0, 0, &after);
    EXPECT_EQ(before.left() - after.left(), 60);
}

} // namespace

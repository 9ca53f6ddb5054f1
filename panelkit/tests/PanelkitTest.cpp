/*
 * Drives real widgets and checks what a user would meet: colours are read from rendered images,
 * keys are sent with QTest and signals are counted with QSignalSpy. The fixture creates the one
 * QApplication before a test body builds a widget. Window sizes and focus can settle later than
 * the call that asks for them, so tests that depend on them wait for the state before checking it.
 * Tests with a table of cases add the case to the failure message, because a failed EXPECT does
 * not stop the loop.
 */
#include "Panelkit.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Created on the first call and shared by all later tests, as a process can have only one. argc
// and argv are static because QApplication keeps referring to them for its whole life.
QApplication* App()
{
    static int argc = 1;
    static char name[] = "panelkit_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// Calls App before each test body, since a QWidget cannot be constructed without an application.
class PanelkitTest : public ::testing::Test
{
protected:
    void SetUp() override { App(); }
};

TEST_F(PanelkitTest, ColorButtonTypesSetTheirColours)
{
    struct Case
    {
        int type;
        QColor b1, b2, border;
    };
    const Case cases[] = {
        {0, QColor(204, 235, 190), QColor(187, 228, 169), QColor(0, 150, 0)},
        {1, QColor(255, 247, 187), QColor(255, 238, 117), QColor(220, 150, 0)},
    };
    ColorButton button;
    EXPECT_EQ(button.GetBack1(), QColor(255, 245, 230));
    EXPECT_EQ(button.GetBack2(), QColor(255, 238, 230));
    EXPECT_EQ(button.GetBorder(), QColor(255, 0, 0));
    for (const Case& c : cases) {
        button.SetColorType(c.type);
        EXPECT_EQ(button.GetColorType(), c.type) << "type " << c.type;
        EXPECT_EQ(button.GetBack1(), c.b1) << "type " << c.type;
        EXPECT_EQ(button.GetBack2(), c.b2) << "type " << c.type;
        EXPECT_EQ(button.GetBorder(), c.border) << "type " << c.type;
    }
    // Type 7 is not among the cases; the button must still report 1, the type the loop set last,
    // with the border of that type.
    button.SetColorType(7);
    EXPECT_EQ(button.GetColorType(), 1);
    EXPECT_EQ(button.GetBorder(), QColor(220, 150, 0));
}

TEST_F(PanelkitTest, ColorButtonPaintsGradientAndBorder)
{
    ColorButton button(QStringLiteral("X"));
    button.SetColorType(0);
    button.resize(120, 30);
    QImage img(button.size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    button.render(&img);
    // Border colour on the frame, the gradient inside near the top-left.
    EXPECT_EQ(QColor(img.pixel(60, 0)), QColor(0, 150, 0));
    // Type 0 blends from (204, 235, 190) to (187, 228, 169), so close to the start green is just
    // under 235 and red just under 204. The tolerance of 3 leaves room for the exact place on the
    // gradient.
    const QColor inner(img.pixel(12, 5));
    EXPECT_NEAR(inner.green(), 234, 3);
    EXPECT_NEAR(inner.red(), 203, 3);
}

TEST_F(PanelkitTest, ColorPickerPaletteAndSelection)
{
    QWidget parent;
    CComboColorPicker picker;
    ASSERT_TRUE(picker.Create(&parent, 100));
    EXPECT_EQ(picker.parentWidget(), &parent);
    EXPECT_EQ(picker.GetID(), 100u);
    EXPECT_EQ(picker.GetSelectedColorRef(), 0u); // no palette

    // These numbers hold red in the low byte: 0x0000FF at index 0 reads back as pure red and
    // 0xFF0000 at index 2 as pure blue. A new palette selects nothing, and no selection reads as
    // black.
    picker.SetPaletteRef({0x0000FFu, 0x00FF00u, 0xFF0000u});
    EXPECT_EQ(picker.count(), 3);
    EXPECT_EQ(picker.GetCurSel(), -1);
    EXPECT_EQ(picker.GetSelectedColor(), QColor(0, 0, 0));

    struct Case
    {
        int index;
        int sel;
        QColor colour;
    };
    const Case cases[] = {
        {0, 0, QColor(255, 0, 0)},
        {2, 2, QColor(0, 0, 255)},
        {3, -1, QColor(0, 0, 0)},
        {-1, -1, QColor(0, 0, 0)},
    };
    // An index outside the palette clears the selection instead of keeping it: after 2 was
    // selected, 3 gives -1 and black.
    for (const Case& c : cases) {
        EXPECT_EQ(picker.SetCurSel(c.index), c.sel) << "index " << c.index;
        EXPECT_EQ(picker.GetCurSel(), c.sel) << "index " << c.index;
        EXPECT_EQ(picker.GetSelectedColor(), c.colour) << "index " << c.index;
    }
    picker.SetCurSel(1);
    EXPECT_EQ(picker.GetSelectedColorRef(), 0x00FF00u);
}

TEST_F(PanelkitTest, ColorPickerReportsUserChoiceAndFocusLoss)
{
    QWidget parent;
    parent.resize(200, 100);
    QLineEdit other(&parent);
    other.move(0, 60);
    CComboColorPicker picker;
    picker.Create(&parent, 100);
    picker.SetPalette({Qt::red, Qt::green, Qt::blue});
    QSignalSpy changed(&picker, &CComboColorPicker::selectionChanged);
    QSignalSpy lost(&picker, &CComboColorPicker::focusLost);

    picker.SetCurSel(0);
    EXPECT_EQ(changed.count(), 0); // set by the owner, not the user

    parent.show();
    picker.show();
    // The window must be exposed and active before a child can hold the focus, and the picker must
    // hold it before moving to the other edit can count as a loss.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QApplication::setActiveWindow(&parent);
    picker.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker.hasFocus(); }));
    // Down steps from entry 0, chosen above, to entry 1, which the signal carries as its first
    // argument.
    QTest::keyClick(&picker, Qt::Key_Down);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 1);
    EXPECT_EQ(picker.GetSelectedColor(), QColor(Qt::green));

    other.setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return lost.count() == 1; }));
}

TEST_F(PanelkitTest, ResizeAnchorsFollowEdges)
{
    DlgResize dlg;
    dlg.resize(200, 100);
    QWidget right(&dlg), stretch(&dlg);
    right.setGeometry(150, 70, 40, 20);
    stretch.setGeometry(10, 10, 180, 20);
    // Called at 200 x 100, the size that the last check expects as the minimum.
    dlg.InitResize();
    dlg.AddAnchor(&right, DlgResize::AnchorRight | DlgResize::AnchorBottom);
    dlg.AddAnchor(&stretch, DlgResize::AnchorLeft | DlgResize::AnchorRight | DlgResize::AnchorTop);
    dlg.show();
    dlg.resize(260, 130);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.size() == QSize(260, 130); }));
    // The host grew by 60 x 30. The first child keeps its size and moves from (150, 70) to (210,
    // 100); the second keeps its left edge and widens from 180 to 240.
    EXPECT_EQ(right.geometry(), QRect(210, 100, 40, 20));
    EXPECT_EQ(stretch.geometry(), QRect(10, 10, 240, 20));
    EXPECT_EQ(dlg.minimumSize(), QSize(200, 100));
}

// A control registered after the dialog was resized keeps its place, and a control deleted
// meanwhile is forgotten.
TEST_F(PanelkitTest, AnchorsTakenAtAnySizeAndDeletedControls)
{
    DlgResize dlg;
    dlg.resize(200, 100);
    dlg.InitResize();
    dlg.show();
    dlg.resize(300, 150);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.size() == QSize(300, 150); }));
    QWidget late(&dlg);
    late.setGeometry(250, 120, 40, 20);
    // Registered at 300 x 150, so growing to 320 x 160 moves it by (20, 10), from (250, 120) to
    // (270, 130). Measured from the first size of 200 x 100 it would move by (120, 60).
    dlg.AddAnchor(&late, DlgResize::AnchorRight | DlgResize::AnchorBottom);
    auto* gone = new QWidget(&dlg);
    dlg.AddAnchor(gone, DlgResize::AnchorRight);
    delete gone;
    dlg.resize(320, 160);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.size() == QSize(320, 160); }));
    EXPECT_EQ(late.geometry(), QRect(270, 130, 40, 20));
}

TEST_F(PanelkitTest, FormAnchorsFollowTheForm)
{
    FormResize form;
    form.resize(200, 120);
    QWidget list(&form), ok(&form), fixed(&form);
    list.setGeometry(10, 10, 180, 70);
    ok.setGeometry(140, 90, 50, 20);
    fixed.setGeometry(10, 90, 50, 20);
    form.InitResize();
    // The form grows by 50 x 30: the list stretches from 180 x 70 to 230 x 100, the second control
    // moves from (140, 90) to (190, 120) and the third stays in place.
    struct Case
    {
        QWidget* control;
        unsigned anchors;
        QRect placed;
    } cases[] = {
        {&list,
         FormResize::AnchorLeft | FormResize::AnchorTop | FormResize::AnchorRight | FormResize::AnchorBottom,
         QRect(10, 10, 230, 100)},
        {&ok, FormResize::AnchorRight | FormResize::AnchorBottom, QRect(190, 120, 50, 20)},
        {&fixed, FormResize::AnchorLeft | FormResize::AnchorTop, QRect(10, 90, 50, 20)},
    };
    for (const Case& c : cases)
        form.AddAnchor(c.control, c.anchors);
    form.show();
    form.resize(250, 150);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.size() == QSize(250, 150); }));
    for (const Case& c : cases)
        EXPECT_EQ(c.control->geometry(), c.placed) << c.anchors;
    EXPECT_EQ(form.minimumSize(), QSize(200, 120));
    // Going back must restore the first rectangle exactly, so placement may not drift from one
    // resize to the next.
    form.resize(200, 120);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.size() == QSize(200, 120); }));
    EXPECT_EQ(list.geometry(), QRect(10, 10, 180, 70)) << "back at the reference size";
}

TEST_F(PanelkitTest, GroupBoxColoursAndContents)
{
    CGroupBox box(QStringLiteral("表示"));
    box.resize(160, 100);
    QLineEdit inner(&box);
    inner.setGeometry(10, 30, 100, 20);
    box.SetFrameColor(QColor(0, 0, 255));
    QImage img(box.size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    box.render(&img);
    // In an image of 160 x 100, column 0 and row 99 are outermost pixels. The inside sample at row
    // 60 lies below the edit, which ends at row 49.
    EXPECT_EQ(QColor(img.pixel(0, 80)), QColor(0, 0, 255)) << "left side of the frame";
    EXPECT_EQ(QColor(img.pixel(80, 99)), QColor(0, 0, 255)) << "bottom of the frame";
    EXPECT_NE(QColor(img.pixel(80, 60)), QColor(0, 0, 255)) << "inside";

    box.EnableContents(false);
    EXPECT_FALSE(inner.isEnabled());
    // Disabling the box itself would disable its children too, so this check proves that only the
    // contents were switched.
    EXPECT_TRUE(box.isEnabled());
    box.EnableContents(true);
    EXPECT_TRUE(inner.isEnabled());
}

TEST_F(PanelkitTest, NumericEditTakesOnlyNumbersOfItsRange)
{
    // The text column is checked before Return and the shown column after it. With a maximum of
    // 100 the third 9 is refused, as 999 could not come back into the range, whereas 5 under a
    // minimum of 10 is accepted because more digits may follow, and is clamped only at the end.
    struct Case
    {
        const char* name;
        double min, max;
        int decimals;
        const char* typed;
        const char* text;  // while editing
        double value;      // after Return
        const char* shown; // after Return
    } cases[] = {
        {"letters refused", 0, 100, 1, "12a.5", "12.5", 12.5, "12.5"},
        {"too many decimals", 0, 100, 2, "1.2345", "1.23", 1.23, "1.23"},
        {"no point for integers", 0, 100, 0, "4.2", "42", 42, "42"},
        {"digit past the maximum refused", 0, 100, 0, "999", "99", 99, "99"},
        {"no sign without negatives", 0, 100, 0, "-5", "5", 5, "5"},
        {"negative range", -50, 50, 0, "-7", "-7", -7, "-7"},
        {"below the minimum is clamped", 10, 100, 0, "5", "5", 10, "10"},
        {"fraction below one", 0.5, 2, 1, "0.7", "0.7", 0.7, "0.7"},
        {"sign alone keeps the value", -5, 5, 0, "-", "-", 0, "0"},
    };
    QWidget host;
    for (const Case& c : cases) {
        NumericEdit edit(&host);
        edit.SetRange(c.min, c.max);
        edit.SetDecimals(c.decimals);
        // Starts from zero or the bound nearest to it, for example 10 in the range 10 to 100, so
        // the value before the edit is known.
        edit.SetValue(std::clamp(0.0, std::min(c.min, c.max), std::max(c.min, c.max)));
        const double before = edit.GetValue();
        QSignalSpy changed(&edit, &NumericEdit::valueChanged);
        edit.clear();
        QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.text().toStdString(), c.text) << c.name;
        QTest::keyClick(&edit, Qt::Key_Return);
        EXPECT_DOUBLE_EQ(edit.GetValue(), c.value) << c.name;
        EXPECT_EQ(edit.text().toStdString(), c.shown) << c.name;
        EXPECT_TRUE(edit.HasValidText()) << c.name;
        // A signal is due only if the value differs: 5 clamped to 10 ends where that case began,
        // and so does a lone sign, so neither sends one.
        EXPECT_EQ(changed.count(), c.value != before ? 1 : 0) << c.name;
    }
    NumericEdit edit;
    edit.SetRange(100, -100); // reversed
    EXPECT_EQ(edit.GetMinimum(), -100);
    edit.SetDecimals(2);
    // The swapped range ends at 100, so 1234.5 is clamped and then shown with two decimals.
    edit.SetValue(1234.5);
    EXPECT_EQ(edit.text(), QStringLiteral("100.00"));
}

TEST_F(PanelkitTest, LimitEditCountsCharactersAndCutsPastes)
{
    LimitEdit edit;
    edit.SetLimit(5);
    QTest::keyClicks(&edit, QStringLiteral("abcdefg"));
    EXPECT_EQ(edit.text(), QStringLiteral("abcde")) << "typing stops at the limit";

    edit.SetText(QStringLiteral("ab"));
    edit.setCursorPosition(1);
    // Two of five characters are taken, so three fit: XYZ goes in at position 1 and the rest is
    // dropped. The cursor ends behind the pasted part, at 1 + 3 = 4.
    QApplication::clipboard()->setText(QStringLiteral("XYZW\nV"));
    edit.paste();
    EXPECT_EQ(edit.text(), QStringLiteral("aXYZb")) << "a paste keeps what fits, without the line break";
    EXPECT_EQ(edit.cursorPosition(), 4);

    // A character outside the basic plane is one character (two UTF-16 units).
    edit.SetText(QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80xyz"));
    // Three emoji, x and y fill the limit of five and z is cut; in UTF-16 that makes 3 * 2 + 2 = 8
    // units.
    EXPECT_EQ(edit.GetCharacterCount(), 5);
    EXPECT_EQ(edit.text().size(), 8);
    edit.SetLimit(2);
    EXPECT_EQ(edit.text(), QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80")) << "no half character left";

    // A limit of 0 does not empty the field: all four letters stay. The tab goes as well, although
    // the excluded set names only the quote and the asterisk.
    edit.SetLimit(0);
    edit.SetExcluded(QStringLiteral("\"*"));
    edit.SetText(QStringLiteral("a\"b*c\td"));
    EXPECT_EQ(edit.text(), QStringLiteral("abcd"));
    edit.setCursorPosition(2);
    // The refused asterisk must leave the cursor at 2, so that x lands between b and c.
    QTest::keyClicks(&edit, QStringLiteral("*x"));
    EXPECT_EQ(edit.text(), QStringLiteral("abxcd"));
}

} // namespace

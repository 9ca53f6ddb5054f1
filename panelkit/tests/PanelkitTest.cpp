#include "Panelkit.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QApplication* App()
{
    static int argc = 1;
    static char name[] = "panelkit_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QApplication::setActiveWindow(&parent);
    picker.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker.hasFocus(); }));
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
    dlg.InitResize();
    dlg.AddAnchor(&right, DlgResize::AnchorRight | DlgResize::AnchorBottom);
    dlg.AddAnchor(&stretch, DlgResize::AnchorLeft | DlgResize::AnchorRight | DlgResize::AnchorTop);
    dlg.show();
    dlg.resize(260, 130);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.size() == QSize(260, 130); }));
    EXPECT_EQ(right.geometry(), QRect(210, 100, 40, 20));
    EXPECT_EQ(stretch.geometry(), QRect(10, 10, 240, 20));
    EXPECT_EQ(dlg.minimumSize(), QSize(200, 100));
}

} // namespace

/*
 * Drives a RibbonBar on its own, without the viewer's frame. A shared fixture builds a small bar,
 * records the ids of the commands that ran and holds the state which its update handler turns into
 * enabled and checked buttons. State reaches the buttons through an update pass, so the tests call
 * UpdateCommandUI or bring a pass about by a command or by input.
 */
#include <gtest/gtest.h>

#include "RibbonBar.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <set>

namespace {

// A bar with one panel of a large button and a 3 x 3 block, and one toggle.
struct Fixture
{
    RibbonBar bar;
    std::vector<unsigned> ran;
    bool enabled = false;
    bool checked = false;

    Fixture()
    {
        RibbonPanel* p = bar.AddCategory(L"ホーム", L"H")->AddPanel(L"表示");
        p->AddLargeButton(10, L"上空全体")->SetKeys(L"BB");
        // The same keys as the large button's. They do not clash, because the tips of the bar and
        // those inside a tab are shown one level after the other.
        bar.SetApplicationKeys(L"BB");
        // The buttons fill the block column by column: 1 to 3, 4 to 6, then 7 and 8. So 5 lands in
        // the middle, with 4 above, 6 below, 2 to the left and 8 to the right.
        const unsigned ids[] = {1, 2, 3, 4, 5, 6, 7, 8};
        const wchar_t* texts[] = {L"", L"西", L"", L"北", L"■", L"南", L"", L"東"};
        for (int i = 0; i < 8; ++i)
            p->AddSmallButton(ids[i], texts[i]);
        bar.GetCategory(0)->AddPanel(L"補助表示")->AddLargeButton(20, L"コンパス OFF");
        bar.AddApplicationMenuItem(30, L"Velkoraデータ読込(ver1.10)");
        // Both handlers capture this, so a Fixture has to stay where it was built.
        bar.SetCommandHandler([this](unsigned id) {
            ran.push_back(id);
            if (id == 20)
                checked = !checked;
        });
        // Ids 1, 3 and 7 match no branch and so have no rule; one of the tests relies on that.
        bar.SetUpdateHandler([this](RibbonCmdUI& ui) {
            if (ui.id == 30)
                ui.Enable(true);
            else if (ui.id == 20) {
                ui.Enable(enabled);
                ui.SetCheck(checked);
            } else if (ui.id == 2 || ui.id == 4 || ui.id == 5 || ui.id == 6 || ui.id == 8 || ui.id == 10)
                ui.Enable(enabled);
        });
        bar.resize(900, 130);
        bar.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&bar));
        // Applies the rules once with enabled still false, so a test starts with the ruled buttons
        // disabled and only the menu item 30 enabled.
        bar.UpdateCommandUI();
    }
};

TEST(RibbonBar, UpdatePassAppliesEnableAndCheckRules)
{
    Fixture f;
    RibbonButton* compass = f.bar.FindByID(20);
    ASSERT_NE(compass, nullptr);
    EXPECT_FALSE(compass->isEnabled());
    QTest::mouseClick(compass, Qt::LeftButton);
    EXPECT_TRUE(f.ran.empty()) << "a disabled button must not run its command";

    f.enabled = true;
    f.bar.UpdateCommandUI();
    ASSERT_TRUE(compass->isEnabled());
    EXPECT_FALSE(compass->isChecked());
    QTest::mouseClick(compass, Qt::LeftButton);
    // Exactly one entry: the earlier click on the disabled button left none.
    ASSERT_EQ(f.ran, std::vector<unsigned>{20});
    // The pass after the command shows the new check state at once.
    EXPECT_TRUE(compass->isChecked());
    QTest::mouseClick(compass, Qt::LeftButton);
    EXPECT_FALSE(compass->isChecked());

    // Elements without a rule (the corner placeholders) stay disabled.
    for (unsigned id : {1u, 3u, 7u})
        EXPECT_FALSE(f.bar.FindByID(id)->isEnabled()) << "placeholder " << id;
}

TEST(RibbonBar, SmallButtonsFormAThreeByThreeBlock)
{
    Fixture f;
    auto centre = [&](unsigned id) { return f.bar.FindByID(id)->geometry().center(); };
    const QPoint model = centre(5);
    EXPECT_LT(centre(4).y(), model.y()) << "北 above ■";
    EXPECT_EQ(centre(4).x(), model.x());
    EXPECT_GT(centre(6).y(), model.y()) << "南 below ■";
    EXPECT_EQ(centre(6).x(), model.x());
    EXPECT_LT(centre(2).x(), model.x()) << "西 left of ■";
    EXPECT_EQ(centre(2).y(), model.y());
    EXPECT_GT(centre(8).x(), model.x()) << "東 right of ■";
    EXPECT_EQ(centre(8).y(), model.y());
    EXPECT_GT(f.bar.FindByID(10)->height(), f.bar.FindByID(5)->height()) << "large button";
}

TEST(RibbonBar, TooltipsCarryTitleAndDescription)
{
    Fixture f;
    f.bar.SetToolTip(20, L"コンパス表示切替", L"コンパス表示を\n切替えます");
    // No element has the id 99 at this point; one is added further down.
    f.bar.SetToolTip(99, L"Velkoraデータ読込 ver1.00", L"Velkoraデータを読込みます");
    RibbonButton* compass = f.bar.FindByID(20);
    EXPECT_EQ(compass->GetToolTipTitle(), L"コンパス表示切替");
    EXPECT_EQ(compass->GetDescription(), L"コンパス表示を\n切替えます");
    EXPECT_TRUE(compass->toolTip().contains(QStringLiteral("<b>コンパス表示切替</b>")));
    // The tooltip is rich text, where a plain newline would count as a space, so it has to become
    // <br>.
    EXPECT_TRUE(compass->toolTip().contains(QStringLiteral("コンパス表示を<br>切替えます")));
    // A command without an element keeps its tooltip for elements added later.
    EXPECT_EQ(f.bar.GetToolTipTitle(99), L"Velkoraデータ読込 ver1.00");
    QAction* later = f.bar.AddApplicationMenuItem(99, L"Velkoraデータ読込(ver1.00)");
    EXPECT_TRUE(later->toolTip().contains(QStringLiteral("Velkoraデータ読込 ver1.00")));
}

TEST(RibbonBar, ApplicationMenuRunsItsCommands)
{
    Fixture f;
    QAction* load = f.bar.FindMenuItem(30);
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->text(), QStringLiteral("Velkoraデータ読込(ver1.10)"));
    EXPECT_TRUE(load->isEnabled());
    load->trigger();
    EXPECT_EQ(f.ran, std::vector<unsigned>{30});
    // ExecuteCommand runs the command by its id although the button is disabled here, as enabled
    // is still false.
    f.bar.ExecuteCommand(20);
    EXPECT_EQ(f.ran.back(), 20u);
    EXPECT_EQ(f.bar.FindByID(20)->GetText(), L"コンパス OFF");
    f.bar.FindByID(20)->SetText(L"コンパス ON");
    EXPECT_EQ(f.bar.FindByID(20)->text(), QStringLiteral("コンパス ON"));
}

TEST(RibbonBar, InputElsewhereSchedulesAnUpdatePass)
{
    Fixture f;
    QWidget other;
    other.resize(50, 50);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    f.enabled = true; // state changed behind the ribbon's back
    QTest::mouseClick(&other, Qt::LeftButton);
    // The test makes no call of UpdateCommandUI, so the click on the unrelated window must bring
    // the pass about within two seconds.
    QTRY_VERIFY_WITH_TIMEOUT(f.bar.FindByID(20)->isEnabled(), 2000);
}

TEST(RibbonBar, KeyTipsOpenTheMenuAndRunButtons)
{
    Fixture f;
    // The sequence Alt, H, B, B runs button 10, which has to be enabled for that.
    f.enabled = true;
    f.bar.UpdateCommandUI();
    QMenu* menu = f.bar.GetApplicationMenu();
    // Returned as a set, since the order of the tips is not part of the check.
    auto tips = [&] {
        std::vector<std::wstring> t = f.bar.GetShownKeyTips();
        return std::set<std::wstring>(t.begin(), t.end());
    };

    // Alt alone, then B B: the application menu.
    QTest::keyClick(&f.bar, Qt::Key_Alt);
    ASSERT_TRUE(f.bar.IsKeyTipMode());
    EXPECT_EQ(tips(), (std::set<std::wstring>{L"BB", L"H"}));
    QTest::keyClick(&f.bar, Qt::Key_B);
    EXPECT_TRUE(f.bar.IsKeyTipMode()) << "one B is only the start of BB";
    EXPECT_FALSE(menu->isVisible());
    QTest::keyClick(&f.bar, Qt::Key_B);
    EXPECT_FALSE(f.bar.IsKeyTipMode());
    // The menu may need the event loop to open, hence the wait instead of an immediate check.
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 2000);
    menu->close();
    EXPECT_TRUE(f.ran.empty()) << "the menu opens, no command runs";

    // Alt, H opens the tab's tips; B B there runs the large button.
    QTest::keyClick(&f.bar, Qt::Key_Alt);
    QTest::keyClick(&f.bar, Qt::Key_H);
    ASSERT_TRUE(f.bar.IsKeyTipMode());
    EXPECT_EQ(tips(), (std::set<std::wstring>{L"BB"}));
    QTest::keyClick(&f.bar, Qt::Key_B);
    QTest::keyClick(&f.bar, Qt::Key_B);
    EXPECT_EQ(f.ran, std::vector<unsigned>{10});
    // The same letters that opened the menu from the first level now reach the button instead.
    EXPECT_FALSE(menu->isVisible());

    // Esc and unknown letters end the mode; Alt with another key never starts it.
    QTest::keyClick(&f.bar, Qt::Key_Alt);
    QTest::keyClick(&f.bar, Qt::Key_Escape);
    EXPECT_FALSE(f.bar.IsKeyTipMode());
    QTest::keyClick(&f.bar, Qt::Key_Alt);
    QTest::keyClick(&f.bar, Qt::Key_Q);
    EXPECT_FALSE(f.bar.IsKeyTipMode());
    QTest::keyClick(&f.bar, Qt::Key_X, Qt::AltModifier);
    EXPECT_FALSE(f.bar.IsKeyTipMode());
    EXPECT_TRUE(f.bar.GetShownKeyTips().empty());
    // Still the one command from Alt, H, B, B: the sequences after it ran nothing.
    EXPECT_EQ(f.ran.size(), 1u);
}

} // namespace

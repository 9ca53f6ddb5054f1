// Application, document items, view items and the active view.

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>
#include <QWheelEvent>

#include <memory>

#include "VistaTestUtil.h"

// The pointer is not a stack: when the second application goes, GetApp returns null, although the
// first is still alive.
TEST(Vista, SingletonIsTheNewestApplication)
{
    EXPECT_EQ(Vista::GetApp(), nullptr);
    {
        Vista first;
        EXPECT_EQ(Vista::GetApp(), &first);
        {
            Vista second;
            EXPECT_EQ(Vista::GetApp(), &second);
        }
        EXPECT_EQ(Vista::GetApp(), nullptr) << "cleared by the newest one";
    }
    EXPECT_EQ(Vista::GetApp(), nullptr);
}

// Checks the links between document items and view items from both ends: either side may be
// destroyed first, and the other must not keep a pointer to it. Indexes below zero or past the end
// give null.
TEST(Vista, DocumentItemsAndTheirViewItems)
{
    Vista app;
    QObject docA, docB;
    auto a = std::make_unique<VistaDocItem>();
    auto b = std::make_unique<VistaDocItem>();
    a->Init(&app, &docA);
    b->Init(&app, &docB);
    ASSERT_EQ(app.GetDocCount(), 2);
    EXPECT_EQ(app.GetDocItem(0), a.get());
    EXPECT_EQ(app.GetDocItem(1), b.get());
    EXPECT_EQ(app.GetDocItem(2), nullptr);
    EXPECT_EQ(app.GetDocItem(-1), nullptr);
    EXPECT_EQ(a->GetApp(), &app);
    EXPECT_EQ(a->GetMFCDocument(), &docA);

    // a view item attaches to the first document item with its document
    auto item = std::make_unique<CountingViewItem>();
    item->Init(&app, nullptr);
    // The document is the key: docB belongs to b, so the item joins b and not the first document
    // item a.
    item->OnInitialUpdate(&docB);
    EXPECT_EQ(item->GetDocItem(), b.get());
    ASSERT_EQ(b->GetViewCount(), 1);
    EXPECT_EQ(b->GetViewItem(0), item.get());
    EXPECT_EQ(b->GetViewItem(1), nullptr);
    EXPECT_EQ(a->GetViewCount(), 0);
    // The fallback looks only at the first document item, a, which is empty; the view item in b is
    // not considered.
    EXPECT_EQ(app.GetActiveViewItem(), nullptr) << "the first document item has no view item";

    // without a host view there is no window: its operations do nothing
    item->OnCreate();
    EXPECT_EQ(item->GetGLView().PaneWnd(), nullptr);
    item->UpdateView();

    item.reset();
    EXPECT_EQ(b->GetViewCount(), 0) << "a destroyed item leaves its document item";

    auto survivor = std::make_unique<CountingViewItem>();
    survivor->Init(&app, nullptr);
    survivor->OnInitialUpdate(&docA);
    a.reset();
    EXPECT_EQ(survivor->GetDocItem(), nullptr) << "the document item clears its items";
    EXPECT_EQ(app.GetDocCount(), 1);
    EXPECT_EQ(app.GetDocItem(0), b.get());
}

namespace {

// One document item with two 3D view items in host widgets.
class VistaViews : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!HasDisplay())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        TestApp();
        doc.Init(&app, &document);
        // The hosts stand side by side without overlap: the first covers x from 20 up to 260 and
        // the second starts at 280. The wheel test needs this to find one view under the cursor.
        for (int i = 0; i < 2; ++i) {
            hosts[i] = new QWidget;
            hosts[i]->setGeometry(20 + 260 * i, 20, 240, 180);
            hosts[i]->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(hosts[i]));
            items[i].Init(&app, hosts[i]);
            items[i].OnCreate();
            items[i].OnInitialUpdate(&document);
            items[i].GetGLView().UpdateView();
        }
        // Waits until both views have rendered, so that the first render is not taken for the
        // effect of a later step.
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(QTest::qWaitFor([&] { return items[i].draws > 0; }, 5000));
    }
    // The hosts go while the items still exist, as the items are members and are destroyed after
    // TearDown. If SetUp was skipped, both pointers are null and the deletes do nothing.
    void TearDown() override
    {
        for (QWidget* h : hosts)
            delete h;
    }
    // Read the count for before ahead of the action under test, or the render it causes may be
    // missed.
    bool Redrawn(int i, int before)
    {
        return QTest::qWaitFor([&] { return items[i].draws > before; }, 3000);
    }
    // True when view i has rendered no more than `before` times: a repaint of the 2D pass only is
    // asked for and waited for, and a render still pending would run in it instead.
    bool NotRendered(int i, int before)
    {
        // Taken before the invalidation, so the wait ends only on a paint that came after it.
        const int paints = items[i].paints;
        items[i].GetGLView().InvalidateView();
        return QTest::qWaitFor([&] { return items[i].paints > paints; }, 3000) && items[i].draws == before;
    }

    Vista app;
    QObject document;
    VistaDocItem doc;
    CountingViewItem items[2];
    QWidget* hosts[2] = {nullptr, nullptr};
};

} // namespace

// The user data is the address of the item as a number, which leads from a view back to its item.
// With no command running, the item gets both the press and the release, unlike in the command
// tests.
TEST_F(VistaViews, OnCreateWiresTheItemIntoItsView)
{
    Lumen& view = items[0].GetGLView();
    ASSERT_NE(view.PaneWnd(), nullptr);
    EXPECT_EQ(view.BaseWnd(), hosts[0]);
    EXPECT_EQ(view.GroupID(), 20130222);
    EXPECT_EQ(view.GetUserData(L"Vista"), reinterpret_cast<unsigned long long>(&items[0]));
    QTest::mouseClick(view.PaneWnd(), Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(items[0].log, (std::vector<std::string>{"down", "up"}));
    EXPECT_EQ(items[0].GetMFCView(), hosts[0]);
    EXPECT_EQ(items[0].GetApp(), &app);
}

// Each step reads the draw counts anew and then checks both views where it matters: the view that
// changes state must render, and a view that was not involved must not.
TEST_F(VistaViews, ActivationRerendersTheViews)
{
    EXPECT_EQ(app.GetActiveViewItem(), &items[0]) << "first view item of the first document item";

    int before0 = items[0].draws, before1 = items[1].draws;
    items[1].OnActivateView(1, hosts[1], hosts[0]);
    EXPECT_EQ(app.GetActiveViewItem(), &items[1]);
    EXPECT_TRUE(Redrawn(1, before1)) << "the activated view is re-rendered";
    // GetActiveViewItem gave item 0 only as a fallback. The active slot itself was empty, so there
    // was no previous view to render again.
    EXPECT_TRUE(NotRendered(0, before0)) << "no item was active before";

    before0 = items[0].draws;
    before1 = items[1].draws;
    app.OnActivateView(1, hosts[0], hosts[1]);
    EXPECT_EQ(app.GetActiveViewItem(), &items[0]);
    EXPECT_TRUE(Redrawn(0, before0));
    EXPECT_TRUE(Redrawn(1, before1)) << "the previous active view too";

    before0 = items[0].draws;
    before1 = items[1].draws;
    app.OnActivateView(1, hosts[0], nullptr); // already active: nothing
    EXPECT_TRUE(NotRendered(0, before0));

    // View 1 lost its active state when view 0 was activated, so a late deactivation for it must
    // neither clear the slot nor render anything.
    app.OnActivateView(0, nullptr, hosts[1]); // not the active one: nothing
    EXPECT_EQ(app.GetActiveViewItem(), &items[0]);
    EXPECT_TRUE(NotRendered(0, before0));
    EXPECT_TRUE(NotRendered(1, before1));
    app.OnActivateView(1, hosts[1], nullptr);
    before1 = items[1].draws;
    app.OnActivateView(0, nullptr, hosts[1]);
    EXPECT_TRUE(Redrawn(1, before1)) << "deactivation re-renders";
    EXPECT_EQ(app.GetActiveViewItem(), &items[0]) << "falls back to the first item";
}

// Adding the document back doesn't restore the earlier activation: item 1 was active before the
// removal, and afterwards the fallback gives item 0.
TEST_F(VistaViews, RemovingTheDocumentClearsTheActiveItem)
{
    app.OnActivateView(1, hosts[1], nullptr);
    ASSERT_EQ(app.GetActiveViewItem(), &items[1]);
    app.RemoveDocItem(&doc);
    EXPECT_EQ(app.GetActiveViewItem(), nullptr);
    app.AddDocItem(&doc);
    EXPECT_EQ(app.GetActiveViewItem(), &items[0]) << "not active any more";
}

// The extra item never gets OnCreate, so it has no window. It can be active all the same, since
// activation finds it by its host widget. The host is declared first and so outlives the item.
TEST_F(VistaViews, DestroyedActiveItemIsForgotten)
{
    auto extraHost = std::make_unique<QWidget>();
    auto extra = std::make_unique<CountingViewItem>();
    extra->Init(&app, extraHost.get());
    extra->OnInitialUpdate(&document);
    app.OnActivateView(1, extraHost.get(), nullptr);
    ASSERT_EQ(app.GetActiveViewItem(), extra.get());
    extra.reset();
    EXPECT_EQ(app.GetActiveViewItem(), &items[0]);
}

// The event is addressed to the focused view 0, but the cursor is over view 1, and that one must
// get it. The result 1 says that the event was handled and must not also go to the focused widget.
TEST_F(VistaViews, WheelGoesToTheViewUnderTheCursor)
{
    QWidget* focused = items[0].GetGLView().PaneWnd();
    QWidget* under = items[1].GetGLView().PaneWnd();
    focused->setFocus();
    QCursor::setPos(under->mapToGlobal(QPoint(50, 50)));
    // Moving the cursor takes effect with a delay on some platforms, so the test waits until the
    // pane is really found there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::widgetAt(QCursor::pos()) == under; }, 3000));
    QWheelEvent wheel(QPointF(10, 10), QPointF(focused->mapToGlobal(QPoint(10, 10))), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    EXPECT_EQ(app.PreTranslateMessage(focused, &wheel), 1);
    EXPECT_EQ(items[1].wheels, 1);
    EXPECT_EQ(items[0].wheels, 0);

    // with no window under the cursor the wheel is still consumed, by nobody
    QCursor::setPos(QPoint(1590, 990));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::widgetAt(QCursor::pos()) == nullptr; }, 3000));
    EXPECT_EQ(app.PreTranslateMessage(focused, &wheel), 1);
    // The sum is still the 1 from the first wheel, so neither view got the second one.
    EXPECT_EQ(items[0].wheels + items[1].wheels, 1);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    EXPECT_EQ(app.PreTranslateMessage(focused, &press), 0) << "other events pass";
}

// Shows the two passes of a 2D view: A is kept between renders and runs again only on request,
// while InvalidateView asks for B alone. UpdateAllGeneralViews asks for both.
TEST_F(VistaViews, GeneralViewItemOnAnEasel)
{
    QWidget host;
    host.resize(100, 80);
    host.show();
    CountingGeneralViewItem general;
    general.Init(&app, &host);
    general.OnCreate();
    general.OnInitialUpdate(&document);
    Easel& easel = general.GetEasel();
    EXPECT_EQ(easel.GroupID(), 20130222);
    EXPECT_EQ(easel.GetUserData(L"Vista"), reinterpret_cast<unsigned long long>(&general));
    ASSERT_NE(easel.PaneWnd(), nullptr);
    EXPECT_EQ(easel.BaseWnd(), &host);
    EXPECT_EQ(doc.GetGeneralViewItem(0), &general);
    EXPECT_EQ(app.GetActiveGeneralViewItem(), &general);

    // Showing the view may already have run some passes; they are dropped so that the next
    // comparison is exact.
    general.log.clear();
    easel.Render();
    EXPECT_EQ(general.log, (std::vector<std::string>{"A", "B"}));
    general.log.clear();
    general.InvalidateView();
    easel.Render();
    EXPECT_EQ(general.log, (std::vector<std::string>{"B"})) << "InvalidateView reruns only B";
    general.log.clear();
    doc.UpdateAllGeneralViews();
    easel.Render();
    EXPECT_EQ(general.log, (std::vector<std::string>{"A", "B"}));
}

// Needs no display and is never skipped, because TestApp chooses the offscreen platform when there
// is none.
TEST(VistaOffscreen, ViewItemRendersWithoutAWindow)
{
    TestApp();
    Vista app;
    QObject document;
    VistaDocItem doc;
    doc.Init(&app, &document);
    struct Item : CountingViewItem
    {
        bool sawContext = false;
        void OnDraw(Lumen* view) override
        {
            CountingViewItem::OnDraw(view);
            // IsRendering is recorded inside the draw, since it is true only during a render;
            // after RenderOffscreen it must be false again.
            sawContext = view->IsRendering();
        }
        void OnPaintB(Lumen*, QPainter& p) override { p.fillRect(0, 0, 5, 5, Qt::red); }
    } item;
    item.Init(&app, nullptr);
    ASSERT_TRUE(item.OnCreateOffscreen(QSize(40, 30)));
    EXPECT_FALSE(item.OnCreateOffscreen(QSize(40, 30))) << "only once";
    item.OnInitialUpdate(&document);
    Lumen& view = item.GetGLView();
    EXPECT_EQ(view.GroupID(), 20130222);
    EXPECT_EQ(view.GetUserData(L"Vista"), reinterpret_cast<unsigned long long>(&item));
    const QImage img = view.RenderOffscreen();
    EXPECT_EQ(item.draws, 1) << "one draw event, registered once";
    EXPECT_TRUE(item.sawContext);
    EXPECT_FALSE(view.IsRendering());
    ASSERT_EQ(img.size(), QSize(40, 30));
    // Point (2, 2) lies within the 5 by 5 red square of the B pass, so that pass is in the image.
    // Point (30, 20) lies outside and shows the background.
    EXPECT_EQ(img.pixelColor(2, 2), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(30, 20), QColor(153, 204, 255));
    EXPECT_EQ(app.GetActiveViewItem(), &item);
}

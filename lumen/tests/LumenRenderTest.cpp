// The repaint without a window: EGL offscreen framebuffer, 2D pass, picking.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QPainter>

#include <string>
#include <vector>

#include "ImageCompare.h"
#include "Lumen.h"
#include "TestApp.h"

namespace {

// A few lines on a floor 0.2 below the origin, and one post standing on it, seen from the south:
//
//        y
//        ^      blue post at (0, 0.2), 0.3 high
//   +----|----+ black square, half side 0.4
//   |    |    |
// --|----+----|--> x   red line along x, green along y
//   |    |    |
//   +----|----+
class LinesScene : public LumenDrawEvent
{
public:
    void OnDraw(Lumen*) override
    {
        const double z = -0.2;
        glLineWidth(3.0f);
        glBegin(GL_LINES);
        glColor4f(1, 0, 0, 1);
        glVertex3d(-0.4, 0, z);
        glVertex3d(0.4, 0, z);
        glColor4f(0, 0.6f, 0, 1);
        glVertex3d(0, -0.4, z);
        glVertex3d(0, 0.4, z);
        glColor4f(0, 0, 1, 1);
        glVertex3d(0, 0.2, z);
        glVertex3d(0, 0.2, z + 0.3);
        glEnd();
        glColor4f(0, 0, 0, 1);
        glBegin(GL_LINE_LOOP);
        glVertex3d(-0.4, -0.4, z);
        glVertex3d(0.4, -0.4, z);
        glVertex3d(0.4, 0.4, z);
        glVertex3d(-0.4, 0.4, z);
        glEnd();
    }
};

// A grey ground square at z = 0 filling the lower part of the south view.
class GroundScene : public LumenDrawEvent
{
public:
    void OnDraw(Lumen*) override
    {
        glColor4f(0.5f, 0.5f, 0.5f, 1);
        glBegin(GL_QUADS);
        glVertex3d(-0.5, -0.5, 0);
        glVertex3d(0.5, -0.5, 0);
        glVertex3d(0.5, 0.5, 0);
        glVertex3d(-0.5, 0.5, 0);
        glEnd();
    }
};

// Records the calls it receives.
class Recorder : public LumenDrawEvent
{
public:
    explicit Recorder(std::vector<std::string>* log, const char* name) : log_(log), name_(name) {}
    void OnDraw(Lumen*) override { log_->push_back(name_ + ".OnDraw"); }
    void OnRenderScene(Lumen*) override { log_->push_back(name_ + ".OnRenderScene"); }
    void OnPaintB(Lumen*, QPainter&) override { log_->push_back(name_ + ".OnPaintB"); }

private:
    std::vector<std::string>* log_;
    std::string name_;
};

class RecordingCommand : public LumenCommand
{
public:
    explicit RecordingCommand(std::vector<std::string>* log) : log_(log) {}
    void OnDraw(Lumen*) override { log_->push_back("cmd.OnDraw"); }
    void OnRenderScene(Lumen*) override { log_->push_back("cmd.OnRenderScene"); }
    void OnPaintB(Lumen*, QPainter&) override { log_->push_back("cmd.OnPaintB"); }

private:
    std::vector<std::string>* log_;
};

// Fills a vertical half of the view with one colour in OpenGL.
class HalfFill : public LumenDrawEvent
{
public:
    HalfFill(bool left, QColor color) : left_(left), color_(color) {}
    void OnDraw(Lumen*) override
    {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glColor4f(color_.redF(), color_.greenF(), color_.blueF(), 1);
        const double x0 = left_ ? -1.0 : 0.0, x1 = left_ ? 0.0 : 1.0;
        glRectd(x0, -1.0, x1, 1.0);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }

private:
    bool left_;
    QColor color_;
};

class LumenRender : public ::testing::Test
{
protected:
    void SetUp() override { TestApp(); }
};

} // namespace

TEST_F(LumenRender, SouthViewOfLinesMatchesBaseline)
{
    Lumen view;
    LinesScene scene;
    view.AddDrawEvent(&scene);
    const QImage image = view.RenderOffscreen(QSize(160, 120));
    ASSERT_TRUE(view.HasGLContext()) << "no offscreen OpenGL context";
    ASSERT_EQ(image.size(), QSize(160, 120));
    QString message;
    EXPECT_TRUE(MatchesBaseline(image, QStringLiteral(VELKORA_TEST_SOURCE_DIR "/baselines"),
                                QStringLiteral(VELKORA_TEST_BINARY_DIR),
                                QStringLiteral("lines-south-160x120"), &message))
        << message.toStdString();
}

TEST_F(LumenRender, ClearColourAndStoredEye)
{
    Lumen view;
    const QImage image = view.RenderOffscreen(QSize(64, 48));
    ASSERT_TRUE(view.HasGLContext());
    const QColor c = image.pixelColor(10, 10);
    EXPECT_NEAR(c.red(), 153, 1);
    EXPECT_NEAR(c.green(), 204, 1);
    EXPECT_EQ(c.blue(), 255);
    GPoint3d eye;
    view.GetEyePosition(eye);
    EXPECT_NEAR(eye.y, -0.5, 1e-12) << "the repaint stores the world eye";
    EXPECT_NEAR(eye.z, 0.05, 1e-12);
}

TEST_F(LumenRender, PickingReadsTheDepthOfTheLastRepaint)
{
    Lumen view;
    GroundScene ground;
    view.AddDrawEvent(&ground);
    view.RenderOffscreen(QSize(200, 150));
    ASSERT_TRUE(view.HasGLContext());

    // the ground square lies at z = 0 in the lower part of the picture
    struct Case
    {
        int x, y;
        const char* name;
    };
    const Case cases[] = {{100, 110, "centre column"}, {40, 140, "lower left"}, {170, 100, "right"}};
    for (const Case& c : cases) {
        GPoint3d p;
        ASSERT_TRUE(view.ToObjectXYZ(c.x, c.y, p)) << c.name;
        EXPECT_NEAR(p.z, 0.0, 2e-3) << c.name;
        EXPECT_LT(std::abs(p.x), 0.5) << c.name;
        GPoint3d w;
        ASSERT_TRUE(view.ToWindowXYZ(p, w)) << c.name;
        EXPECT_NEAR(w.x, c.x, 1.0) << c.name;
        EXPECT_NEAR(w.y, c.y, 1.0) << c.name;
        GPoint3d ray[2];
        view.ToObjectVector(c.x, c.y, ray);
        EXPECT_NEAR(ray[0].y, -0.5, 1e-12) << c.name << ": ray starts at the eye";
        EXPECT_NEAR(ray[1].z, p.z, 1e-12) << c.name;
    }
    // the sky reads as the far plane: far beyond the model
    GPoint3d sky;
    ASSERT_TRUE(view.ToObjectXYZ(100, 5, sky));
    EXPECT_GT((sky - GPoint3d(0, -0.5, 0.05)).Length(), 40.0);
    // outside the picture too, without reading outside the framebuffer
    GPoint3d outside;
    ASSERT_TRUE(view.ToObjectXYZ(-5, 400, outside));
    EXPECT_GT((outside - GPoint3d(0, -0.5, 0.05)).Length(), 40.0);

    // a camera move without repaint keeps the matrices of the last repaint
    GPoint3d before, after;
    view.ToObjectXYZ(100, 110, before);
    view.MoveEyePositionEx(0.1, 0, 0);
    view.ToObjectXYZ(100, 110, after);
    EXPECT_NEAR((after - before).Length(), 0.0, 1e-12);
    GMatrix3d mv, proj;
    int vp[4];
    view.GetMatrix(mv, proj, vp);
    EXPECT_EQ(vp[2], 200);
    EXPECT_EQ(vp[3], 150);
}

TEST_F(LumenRender, PickingInsideTheRepaintLeavesItIntact)
{
    // a draw event that picks in the middle of its drawing
    struct PickingScene : GroundScene
    {
        GPoint3d picked;
        bool ok = false;
        void OnDraw(Lumen* view) override
        {
            ok = view->ToObjectXYZ(10, 10, picked);
            GroundScene::OnDraw(view);
        }
    } scene;
    Lumen view;
    view.AddDrawEvent(&scene);
    view.RenderOffscreen(QSize(100, 80));
    const QImage img = view.RenderOffscreen();
    EXPECT_TRUE(scene.ok);
    EXPECT_EQ(img.pixelColor(50, 75), QColor(128, 128, 128)) << "the ground is still drawn";
}

TEST_F(LumenRender, ZoomTowardsThePickedPoint)
{
    // wheel-style zoom at the centre moves a quarter of the distance to the picked point
    Lumen view;
    GroundScene ground;
    view.AddDrawEvent(&ground);
    view.RenderOffscreen(QSize(200, 150));
    ASSERT_TRUE(view.HasGLContext());
    GPoint3d p;
    view.ToObjectXYZ(100, 75, p);
    GPoint3d eye;
    view.GetEyePosition(eye);
    const double dist = (p - eye).Length();
    GPoint3d before[3], after[3];
    view.getEyeVector(before);
    view.ZoomInOut(100, 75, 1.0);
    view.getEyeVector(after);
    const double expected = std::min(dist * 0.25, 0.1);
    EXPECT_NEAR((after[0] - before[0]).Length(), expected, 1e-6);
    view.getEyeVector(before);
    view.ZoomInOut(100, 75, 0.1);
    view.getEyeVector(after);
    EXPECT_NEAR((after[0] - before[0]).Length(), expected * 0.1, 1e-6) << "a tenth step";
}

TEST_F(LumenRender, RepaintOrderAndReusedImage)
{
    std::vector<std::string> log;
    Lumen view;
    Recorder a(&log, "a"), b(&log, "b");
    view.AddDrawEvent(&a);
    view.AddDrawEvent(&b);
    RecordingCommand cmd(&log);
    view.GroupID(77);
    ASSERT_TRUE(cmd.Run(5, 77, true, false));
    view.RenderOffscreen(QSize(32, 32));
    const std::vector<std::string> full = {"a.OnDraw",        "a.OnRenderScene", "b.OnDraw",
                                           "b.OnRenderScene", "cmd.OnDraw",      "cmd.OnRenderScene",
                                           "a.OnPaintB",      "b.OnPaintB",      "cmd.OnPaintB"};
    EXPECT_EQ(log, full);

    log.clear();
    view.InvalidateView();
    view.RenderOffscreen();
    const std::vector<std::string> paintOnly = {"a.OnPaintB", "b.OnPaintB", "cmd.OnPaintB"};
    EXPECT_EQ(log, paintOnly) << "InvalidateView reruns only the 2D passes";

    log.clear();
    view.RenderOffscreen();
    EXPECT_EQ(log, full) << "the reuse lasts one repaint";

    log.clear();
    view.InvalidateView();
    view.UpdateView();
    view.RenderOffscreen();
    EXPECT_EQ(log, full) << "UpdateView after InvalidateView renders anew";

    log.clear();
    view.UpdateView();
    view.InvalidateView();
    view.RenderOffscreen();
    EXPECT_EQ(log, full) << "a pending render is not turned into a reuse";
    cmd.Exit(false);
}

TEST_F(LumenRender, EveryDrawEventKeepsItsDrawingAndThe2DPassPaintsOnTop)
{
    // two events: the second one's render must not wipe out the first one's
    Lumen view;
    HalfFill left(true, QColor(255, 0, 0)), right(false, QColor(0, 0, 255));
    view.AddDrawEvent(&left);
    view.AddDrawEvent(&right);
    struct Overlay : LumenDrawEvent
    {
        void OnPaintB(Lumen*, QPainter& p) override { p.fillRect(0, 0, 4, 4, Qt::green); }
    } overlay;
    view.AddDrawEvent(&overlay);
    const QImage img = view.RenderOffscreen(QSize(40, 20));
    ASSERT_TRUE(view.HasGLContext());
    EXPECT_EQ(img.pixelColor(30, 10), QColor(0, 0, 255)) << "right half";
    EXPECT_EQ(img.pixelColor(10, 10), QColor(255, 0, 0)) << "left half";
    EXPECT_EQ(img.pixelColor(1, 1), QColor(0, 255, 0)) << "2D pass";
    EXPECT_EQ(view.LastRenderedImage().pixelColor(1, 1), QColor(255, 0, 0))
        << "the kept image has no 2D pass";
}

// The flat view maps its world area onto the window, y up, and pans and zooms it:
//
//   world -0.6 ... 0.6 on a 120 x 120 window: 100 pixels a unit, (0, 0) at pixel (60, 60)
//   red square (0, 0)-(0.3, 0.3): pixels x 60..90, rows 30..60
TEST_F(LumenRender, FlatViewRepaint)
{
    struct Square : LumenDrawEvent
    {
        int paints = 0;
        void OnDraw(Lumen*) override
        {
            glColor4f(1, 0, 0, 1);
            glBegin(GL_QUADS);
            glVertex3d(0, 0, 0);
            glVertex3d(0.3, 0, 0);
            glVertex3d(0.3, 0.3, 0);
            glVertex3d(0, 0.3, 0);
            glEnd();
        }
        void OnPaintB(Lumen*, QPainter&) override { ++paints; }
    } square;
    Lumen view;
    view.AddDrawEvent(&square);
    view.Set2DMode(true);
    ASSERT_TRUE(view.CreateOffscreen(QSize(120, 120)));
    view.Home();
    QImage img = view.RenderOffscreen();
    const QColor red(255, 0, 0), sky(153, 204, 255);
    EXPECT_EQ(img.pixelColor(75, 45), red);
    EXPECT_EQ(img.pixelColor(45, 75), sky) << "below left of the origin";
    EXPECT_EQ(img.pixelColor(95, 45), sky) << "right of the square";
    EXPECT_EQ(img.pixelColor(75, 25), sky) << "above the square";
    EXPECT_EQ(square.paints, 1) << "the 2D pass runs on the flat view too";
    GPoint w;
    ASSERT_TRUE(view.ToObjectXY(75, 45, w));
    EXPECT_NEAR(w.x, 0.15, 1e-9);
    EXPECT_NEAR(w.y, 0.15, 1e-9);

    // twice the size about the origin: the square reaches the window's right edge and top
    ASSERT_TRUE(view.Zoom2d(60, 60, 2.0));
    img = view.RenderOffscreen();
    EXPECT_EQ(img.pixelColor(115, 5), red);
    EXPECT_EQ(img.pixelColor(55, 65), sky);
    // dragging 30 pixels to the left moves the square along
    ASSERT_TRUE(view.MoveEyePosition2d(30, 0));
    img = view.RenderOffscreen();
    EXPECT_EQ(img.pixelColor(35, 5), red);
    EXPECT_EQ(img.pixelColor(25, 5), sky);
}

TEST_F(LumenRender, ResizeRendersAtTheNewSize)
{
    Lumen view;
    EXPECT_TRUE(view.RenderOffscreen(QSize(30, 20)).size() == QSize(30, 20));
    view.ChangeViewSize(50, 40);
    EXPECT_EQ(view.RenderOffscreen().size(), QSize(50, 40));
    EXPECT_EQ(view.FormRect(), QRect(0, 0, 50, 40));
    double fovy, aspect, zNear, zFar;
    view.getPerspectiveParam(fovy, aspect, zNear, zFar);
    EXPECT_DOUBLE_EQ(aspect, 50.0 / 40.0);
}

TEST_F(LumenRender, ViewWithoutWindowOrContext)
{
    Lumen view;
    EXPECT_EQ(view.FormRect(), QRect());
    EXPECT_EQ(view.PaneWnd(), nullptr);
    EXPECT_FALSE(view.HasGLContext());
    view.UpdateView(); // nothing to repaint yet
    view.InvalidateView();
    // picking before any repaint works from the camera alone
    view.ChangeViewSize(200, 150);
    GPoint3d p;
    ASSERT_TRUE(view.ToObjectXYZ(100, 75, p));
    GPoint3d w;
    ASSERT_TRUE(view.ToWindowXYZ(GPoint3d(0, 0.424, -0.333), w));
    EXPECT_NEAR(w.x, 100, 0.5) << "the target is in the centre";
    EXPECT_NEAR(w.y, 75, 0.5);
}

// One golden-image case: velkora-render's picture of a map folder against its baseline.
// Command line: NAME FOLDER [velkora-render options ...]

#include "ImageCompare.h"

#include <VelkoraViewerManager.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Set by main before the tests run, because a test body takes no arguments of its own.
QString g_name;
QStringList g_args;

} // namespace

TEST(RenderGolden, MatchesBaseline)
{
    ASSERT_FALSE(g_name.isEmpty()) << "usage: RenderGolden NAME FOLDER [options]";
    VelkoraRenderOptions options;
    std::string error;
    QStringList args = g_args;
    // The test reads the picture from `image` and never opens a file of this name.
    args << "--out" << "unused.png";
    ASSERT_TRUE(VelkoraParseRenderArgs(args, options, error)) << error;
    QImage image;
    ASSERT_TRUE(VelkoraRenderImage(options, image, error)) << error;

    const QString baseline = QStringLiteral(VELKORA_BASELINE_DIR "/") + g_name + ".png";
    const QString fresh = QStringLiteral(VELKORA_TEST_BINARY_DIR "/") + g_name + ".png";
    QImage expected(baseline);
    // A QImage is null when its file is missing or can't be read, so both cases end here and not
    // in a misleading size mismatch.
    if (expected.isNull()) {
        image.save(fresh);
        FAIL() << "no baseline " << baseline.toStdString() << "; the new picture is " << fresh.toStdString()
               << ": look at it and copy it there";
    }
    std::string why;
    if (!ImagesMatch(image, expected, why)) {
        image.save(fresh);
        FAIL() << g_name.toStdString() << ": " << why << "; the new picture is " << fresh.toStdString();
    }
}

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    // Comes after InitGoogleTest, which takes its own flags out of argv; NAME, FOLDER and the
    // options are left.
    QGuiApplication app(argc, argv);
    QStringList rest = app.arguments();
    rest.removeFirst();
    // Without arguments g_name stays empty and the test stops at its first assertion.
    if (!rest.isEmpty())
        g_name = rest.takeFirst();
    g_args = rest;
    return RUN_ALL_TESTS();
}

// One golden-image case: velkora-render's picture of a map folder against its baseline.
// Command line: NAME FOLDER [velkora-render options ...]

#include "ImageCompare.h"

#include <VelkoraRender.h>
#include <VelkoraViewerManager.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A TEST body takes no arguments, so main leaves the case name and options here before
// RUN_ALL_TESTS.
QString g_name;
QStringList g_args;

} // namespace

TEST(RenderGolden, MatchesBaseline)
{
    ASSERT_FALSE(g_name.isEmpty()) << "usage: RenderGolden NAME FOLDER [options]";
    VelkoraRenderOptions options;
    std::string error;
    QStringList args = g_args;
    // The parser refuses a line with neither output nor pick. The picture comes back in image, so
    // this name just satisfies that rule.
    args << "--out"
         << "unused.png";
    ASSERT_TRUE(VelkoraParseRenderArgs(args, options, error)) << error;
    QImage image;
    ASSERT_TRUE(VelkoraRenderImage(options, image, error)) << error;

    QString message;
    EXPECT_TRUE(MatchesBaseline(image, QStringLiteral(VELKORA_BASELINE_DIR),
                                QStringLiteral(VELKORA_TEST_BINARY_DIR), g_name, &message))
        << message.toStdString();
}

int main(int argc, char** argv)
{
    // Must come before QGuiApplication, which picks its platform when constructed; a value already
    // set is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    // InitGoogleTest has already taken its own flags out, leaving program name, NAME and the
    // render options.
    QStringList rest = app.arguments();
    rest.removeFirst();
    if (!rest.isEmpty())
        g_name = rest.takeFirst();
    g_args = rest;
    return RUN_ALL_TESTS();
}

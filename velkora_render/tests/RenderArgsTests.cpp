/*
 * Checks which velkora-render command lines the parser takes and which it refuses, and what exit
 * code follows. Accepted parses three lines into one options object, so it also shows that a parse
 * starts again from the defaults. Refused gives each bad line a fresh object and expects false
 * together with a message.
 */
#include <VelkoraRender.h>
#include <VelkoraViewerManager.h>

#include <QStringList>

#include <gtest/gtest.h>

TEST(RenderArgs, Accepted)
{
    VelkoraRenderOptions o;
    std::string error;
    ASSERT_TRUE(
        VelkoraParseRenderArgs({"map", "--out", "a.png", "--format", "1.00", "--view", "north", "--size",
                                "320x200", "--peculiar", "--arrows", "--compass", "--no-bottom"},
                               o, error))
        << error;
    EXPECT_EQ(o.folder, L"map");
    EXPECT_EQ(o.out, L"a.png");
    EXPECT_EQ(o.version, VelkoraFormat100);
    EXPECT_EQ(o.view, 3);
    EXPECT_EQ(o.size, QSize(320, 200));
    EXPECT_TRUE(o.peculiar && o.arrows && o.compass);
    EXPECT_FALSE(o.bottom);

    // Leaving out --out is accepted here because --pick is given; the output name of the first
    // parse must be gone.
    ASSERT_TRUE(VelkoraParseRenderArgs({"map", "--pick", "12,34", "--select", "白線.csv:5"}, o, error))
        << error;
    EXPECT_TRUE(o.pick);
    EXPECT_EQ(o.pickPixel, QPoint(12, 34));
    EXPECT_EQ(o.selectFile, L"白線.csv");
    EXPECT_EQ(o.selectId, 5);
    EXPECT_TRUE(o.out.empty()) << "a pick needs no picture written";

    // The pick of the second parse and the north view, format and --no-bottom of the first must
    // not carry over.
    ASSERT_TRUE(VelkoraParseRenderArgs({"map", "--out", "a.png"}, o, error));
    EXPECT_EQ(o.view, 2) << "south by default";
    EXPECT_FALSE(o.pick);
    EXPECT_EQ(o.version, -1) << "format from the folder";
    EXPECT_TRUE(o.bottom);
}

TEST(RenderArgs, Refused)
{
    struct Case
    {
        const char* name;
        QStringList args;
    } cases[] = {
        {"no folder", {"--out", "a.png"}},
        {"no output", {"map"}},
        {"bad view", {"map", "--out", "a.png", "--view", "up"}},
        {"bad size", {"map", "--out", "a.png", "--size", "10x"}},
        {"zero size", {"map", "--out", "a.png", "--size", "0x10"}},
        {"bad format", {"map", "--out", "a.png", "--format", "2.0"}},
        {"missing value", {"map", "--out"}},
        {"unknown option", {"map", "--out", "a.png", "--fast"}},
        {"two folders", {"map", "other", "--out", "a.png"}},
        {"bad pixel", {"map", "--pick", "12"}},
        {"negative pixel", {"map", "--pick", "-1,3"}},
        {"bad record", {"map", "--out", "a.png", "--select", "lane.csv"}},
        {"bad record id", {"map", "--out", "a.png", "--select", "lane.csv:x"}},
    };
    for (const Case& c : cases) {
        VelkoraRenderOptions o;
        std::string error;
        EXPECT_FALSE(VelkoraParseRenderArgs(c.args, o, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    // Exit code 2 stands for a line that does not parse, here --view without its value; 1 for a
    // good line whose folder cannot be rendered.
    EXPECT_EQ(VelkoraRenderMain({"--view"}), 2);
    EXPECT_EQ(VelkoraRenderMain({"/nonexistent-folder", "--out", "/tmp/x.png"}), 1);
}

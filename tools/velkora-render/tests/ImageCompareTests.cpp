/*
 * Checks the image comparison on both sides of its two limits, and with pictures that differ in
 * size or are null. Each case changes a copy of one plain picture, so the number of differing
 * pixels is known exactly.
 */
#include "ImageCompare.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

namespace {

QImage filled(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGBA8888);
    img.fill(c);
    return img;
}

} // namespace

TEST(ImageCompare, ToleranceAndShare)
{
    const QImage base = filled(100, 100, QColor(100, 150, 200));
    struct Case {
        const char* name;
        int pixels;   // pixels changed
        int delta;    // by this much in red
        bool match;
    } cases[] = {
        {"identical", 0, 0, true},
        {"every pixel within the tolerance", 10000, kPixelTolerance, true},
        {"few pixels beyond it", 50, 100, true},
        {"too many pixels beyond it", 51, 100, false},
        {"one step over the tolerance everywhere", 10000, kPixelTolerance + 1, false},
    };
    for (const Case& c : cases) {
        QImage other = base;
        // Changed pixels run row by row from the top left: 50 fill half of the first row, 10000
        // the whole picture.
        for (int i = 0; i < c.pixels; ++i)
            other.setPixelColor(i % 100, i / 100, QColor(100 + c.delta, 150, 200));
        std::string why;
        EXPECT_EQ(ImagesMatch(base, other, why), c.match) << c.name << ": " << why;
    }
}

TEST(ImageCompare, SizeMismatchNeverMatches)
{
    std::string why;
    EXPECT_FALSE(ImagesMatch(filled(10, 10, Qt::red), filled(10, 11, Qt::red), why));
    EXPECT_NE(why.find("sizes differ"), std::string::npos);
    // Null pictures agree in size, yet must not count as a match.
    EXPECT_FALSE(ImagesMatch(QImage(), QImage(), why));
}

/*
 * Checks the picture comparison at the edges of its two limits, the tolerance per pixel and the
 * share of differing pixels, and then the failure path for a baseline that does not exist.
 */
#include <gtest/gtest.h>

#include "ImageCompare.h"

namespace {

QImage Filled(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

} // namespace

TEST(ImageCompare, ToleranceAndShare)
{
    const QImage base = Filled(10, 10, qRgb(100, 100, 100));
    struct Case
    {
        QImage other;
        bool match;
        const char* name;
    };
    // QImage copies share their pixels until one is written, so setPixel changes this copy and
    // leaves base alone.
    QImage within = base;
    within.setPixel(3, 3, qRgb(100 + kPixelTolerance, 100, 100 - kPixelTolerance));
    QImage onePixel = base; // 1 of 100 pixels beyond: exactly the allowed share
    onePixel.setPixel(0, 0, qRgb(255, 100, 100));
    QImage overEverywhere = base; // every pixel one step beyond the tolerance
    // Red becomes 125 against 100, a difference of 25 where 24 is allowed, so all 100 pixels
    // count.
    overEverywhere.fill(qRgb(100 + kPixelTolerance + 1, 100, 100));
    // Two of 100 pixels give a share of 0.02, above the allowed 0.01.
    QImage twoPixels = onePixel;
    twoPixels.setPixel(9, 9, qRgb(100, 100, 0));
    const Case cases[] = {
        {base, true, "identical"},
        {within, true, "within the per-pixel tolerance"},
        {onePixel, true, "one differing pixel in a hundred"},
        {twoPixels, false, "two differing pixels in a hundred"},
        {overEverywhere, false, "one step over the tolerance everywhere"},
        {Filled(10, 11, qRgb(100, 100, 100)), false, "other size"},
        {QImage(), false, "null image"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImagesMatch(CompareImages(c.other, base)), c.match) << c.name;
    EXPECT_EQ(CompareImages(twoPixels, base).differing, 2);
    // The pixel at (0, 0) differs by 255 - 100 = 155 and the one at (9, 9) by 100; the larger is
    // kept.
    EXPECT_EQ(CompareImages(twoPixels, base).maxChannelDelta, 155);
}

TEST(ImageCompare, MissingBaselineFailsAndWritesThePicture)
{
    const QImage img = Filled(4, 4, qRgb(1, 2, 3));
    QString message;
    EXPECT_FALSE(MatchesBaseline(img, QStringLiteral(VELKORA_TEST_SOURCE_DIR "/baselines"),
                                 QStringLiteral(VELKORA_TEST_BINARY_DIR), QStringLiteral("no-such-baseline"),
                                 &message));
    EXPECT_TRUE(message.contains("no baseline")) << message.toStdString();
    QImage written;
    ASSERT_TRUE(written.load(QStringLiteral(VELKORA_TEST_BINARY_DIR "/no-such-baseline.png")));
    // PNG is lossless, so the saved file must load back as the same picture.
    EXPECT_TRUE(ImagesMatch(CompareImages(written, img)));
}

/*
 * Measures how far two pictures differ and turns the numbers into a verdict. CompareImages fills
 * an ImageDiff, and ImagesMatch holds it against the limits from the header and puts the reason
 * for a mismatch into words.
 */
#include "ImageCompare.h"

#include <algorithm>
#include <cstdlib>

ImageDiff CompareImages(const QImage& a, const QImage& b)
{
    ImageDiff d;
    // Two null images have equal sizes, so the null check is what keeps sameSize false for them.
    if (a.size() != b.size() || a.isNull())
        return d;
    d.sameSize = true;
    // One common four-byte layout makes p[col * 4 + c] the same channel in both pictures, whatever
    // formats came in.
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage y = b.convertToFormat(QImage::Format_RGBA8888);
    d.total = static_cast<long long>(x.width()) * x.height();
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int col = 0; col < x.width(); ++col) {
            int worst = 0;
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(int(p[col * 4 + c]) - int(q[col * 4 + c])));
            d.maxDelta = std::max(d.maxDelta, worst);
            if (worst > kPixelTolerance)
                ++d.differing;
        }
    }
    return d;
}

bool ImagesMatch(const QImage& a, const QImage& b, std::string& why)
{
    const ImageDiff d = CompareImages(a, b);
    if (!d.sameSize) {
        why = "sizes differ: " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " and " +
              std::to_string(b.width()) + "x" + std::to_string(b.height());
        return false;
    }
    // The limit itself still passes: of 10000 pixels 50 may differ, 51 may not.
    if (static_cast<double>(d.differing) > kMaxDifferingShare * static_cast<double>(d.total)) {
        why = std::to_string(d.differing) + " of " + std::to_string(d.total) +
              " pixels differ (largest channel difference " + std::to_string(d.maxDelta) + ")";
        return false;
    }
    return true;
}

/*
 * Measures how far two pictures differ and turns the measure into a pass or fail. CompareImages
 * counts the differing pixels, ImagesMatch weighs their share, and MatchesBaseline applies both to
 * a PNG on disk, saving the actual picture whenever it fails.
 */
#include "ImageCompare.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

ImageDiff CompareImages(const QImage& actual, const QImage& expected, int tolerance)
{
    ImageDiff diff;
    // The untouched result has sizeMatches false and total 0, so Share() gives 1.0 and ImagesMatch
    // fails.
    if (actual.isNull() || expected.isNull() || actual.size() != expected.size())
        return diff;
    diff.sizeMatches = true;
    // One common format lets each scan line be read as QRgb values; alpha takes no part in the
    // comparison.
    const QImage a = actual.convertToFormat(QImage::Format_RGB32);
    const QImage b = expected.convertToFormat(QImage::Format_RGB32);
    diff.total = qint64(a.width()) * a.height();
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // The largest channel difference decides, not the sum: differences of 10, 20 and 5
            // give 20, within a tolerance of 24.
            const int d =
                std::max({std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                          std::abs(qBlue(pa[x]) - qBlue(pb[x]))});
            diff.maxChannelDelta = std::max(diff.maxChannelDelta, d);
            if (d > tolerance)
                ++diff.differing;
        }
    }
    return diff;
}

bool ImagesMatch(const ImageDiff& diff, double maxShare)
{
    return diff.sizeMatches && diff.Share() <= maxShare;
}

bool MatchesBaseline(const QImage& actual, const QString& baselineDir, const QString& outDir,
                     const QString& name, QString* message)
{
    const QString baseline = baselineDir + "/" + name + ".png";
    const QString written = outDir + "/" + name + ".png";
    QImage expected;
    // A baseline that exists but cannot be decoded is handled like a missing one.
    if (!QFileInfo::exists(baseline) || !expected.load(baseline)) {
        QDir().mkpath(outDir);
        actual.save(written);
        if (message)
            *message =
                QStringLiteral("no baseline %1; the new picture is in %2: look at it and copy it there")
                    .arg(baseline, written);
        return false;
    }
    const ImageDiff diff = CompareImages(actual, expected);
    if (ImagesMatch(diff))
        return true;
    QDir().mkpath(outDir);
    actual.save(written);
    if (message)
        *message = QStringLiteral("%1 differs from %2: size %3, %4 of %5 pixels beyond %6 (max delta %7); "
                                  "the picture is in %8")
                       .arg(name, baseline, diff.sizeMatches ? "same" : "different")
                       .arg(diff.differing)
                       .arg(diff.total)
                       .arg(kPixelTolerance)
                       .arg(diff.maxChannelDelta)
                       .arg(written);
    return false;
}

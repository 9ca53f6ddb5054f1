#pragma once
// Comparison of rendered pictures with committed baselines.

#include <QImage>
#include <QString>

struct ImageDiff
{
    bool sizeMatches = false;
    long long differing = 0;  // pixels with a channel beyond the tolerance
    long long total = 0;
    int maxChannelDelta = 0;
    double Share() const { return total ? double(differing) / double(total) : 1.0; }
};

// Software rasterisers differ in the last bits: a pixel differs when one of its
// red, green or blue channels is more than kPixelTolerance apart, and two pictures
// match when at most kMaxDifferingShare of their pixels differ.
constexpr int kPixelTolerance = 16;
constexpr double kMaxDifferingShare = 0.01;

ImageDiff CompareImages(const QImage& actual, const QImage& expected, int tolerance = kPixelTolerance);
bool ImagesMatch(const ImageDiff& diff, double maxShare = kMaxDifferingShare);

// Compares with <source>/tests/baselines/<name>.png. A missing baseline writes the picture
// to <build>/<name>.png and fails, so that a person looks at it before it is committed.
// On failure, message says why.
bool MatchesBaseline(const QImage& actual, const QString& name, QString* message);

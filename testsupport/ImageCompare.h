#pragma once
// The one comparison of rendered pictures with their committed baselines.

#include <QImage>
#include <QString>

struct ImageDiff
{
    bool sizeMatches = false;
    long long differing = 0; // pixels with a channel beyond the tolerance
    long long total = 0;
    int maxChannelDelta = 0;
    double Share() const { return total ? double(differing) / double(total) : 1.0; }
};

// Software rasterisers differ in the last bits: a pixel differs when one of its red, green or
// blue channels is more than kPixelTolerance apart, and two pictures match when at most
// kMaxDifferingShare of their pixels differ.
constexpr int kPixelTolerance = 24;
constexpr double kMaxDifferingShare = 0.01;

ImageDiff CompareImages(const QImage& actual, const QImage& expected, int tolerance = kPixelTolerance);
bool ImagesMatch(const ImageDiff& diff, double maxShare = kMaxDifferingShare);

// Compares with <baselineDir>/<name>.png. A missing baseline writes the picture to
// <outDir>/<name>.png and fails, so that a person looks at it before it is committed; so does a
// picture that differs. On failure, message says why.
bool MatchesBaseline(const QImage& actual, const QString& baselineDir, const QString& outDir,
                     const QString& name, QString* message);

#pragma once
// The one comparison of rendered pictures with their baselines.

#include <QImage>

#include <string>

// Software rasterisers differ in the last bits: a pixel counts as different when one of its
// channels differs by more than kPixelTolerance, and two pictures match when at most
// kMaxDifferingShare of their pixels differ.
constexpr int kPixelTolerance = 24;
constexpr double kMaxDifferingShare = 0.005;

struct ImageDiff {
    bool sameSize = false;
    long long differing = 0;
    long long total = 0;
    int maxDelta = 0;
};

ImageDiff CompareImages(const QImage& a, const QImage& b);
// True when the pictures match; otherwise `why` says how they differ.
bool ImagesMatch(const QImage& a, const QImage& b, std::string& why);

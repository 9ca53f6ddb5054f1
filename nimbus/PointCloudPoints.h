/*
 * Stores points and optional intensities in two parallel lists of 4096-element blocks, both
 * addressed by the same point index. Add appends a point and widens the running extent;
 * AddIntensity then applies to that newest point, so it has to be called before the next Add. The
 * intensity list may be shorter than the point list, and reads past its end give 0.
 */
#pragma once
// Growing list of coloured points, stored in fixed blocks so that adding
// never moves a stored point.

#include "Ortho.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PointWithRGB : public GPoint3d
{
public:
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;

    PointWithRGB() = default;
    PointWithRGB(double x_, double y_, double z_, unsigned char r = 0, unsigned char g = 0,
                 unsigned char b = 0)
        : GPoint3d(x_, y_, z_), red(r), green(g), blue(b)
    {}
    PointWithRGB(const GPoint3d& p, unsigned char r, unsigned char g, unsigned char b)
        : GPoint3d(p), red(r), green(g), blue(b)
    {}
};

class PointCloudPoints
{
public:
    static constexpr int BlockSize = 4096;

    PointCloudPoints();
    ~PointCloudPoints();
    PointCloudPoints(const PointCloudPoints&) = delete;
    PointCloudPoints& operator=(const PointCloudPoints&) = delete;

    void Add(const PointWithRGB& p);
    // Sets the intensity of the last added point.
    void AddIntensity(unsigned short value);
    void RemoveAll();

    int GetPointCount() const { return count_; }
    const PointWithRGB* GetPoint(int i) const
    {
        if (i < 0 || i >= count_)
            return nullptr;
        // Index 5000 reads block 1, slot 904. The pointer stays valid through later Add calls,
        // until RemoveAll or destruction.
        return &points_[i / BlockSize][i % BlockSize];
    }
    // Turns true with the first recorded intensity, even if its value is 0.
    bool IsIntensityAvalable() const { return intensityCount_ > 0; }
    // 0 outside the stored range.
    unsigned short GetIntensity(int i) const
    {
        if (i < 0 || i >= intensityCount_)
            return 0;
        return intensities_[i / BlockSize][i % BlockSize];
    }

    // Both corners describe real points once count_ is above 0.
    const GPoint3d& GetMin() const { return min_; }
    const GPoint3d& GetMax() const { return max_; }

    void SetName(const std::wstring& name) { name_ = name; }
    const std::wstring& GetName() const { return name_; }
    void SetIntValue(int v) { intValue_ = v; }
    int GetIntValue() const { return intValue_; }

private:
    std::vector<std::unique_ptr<PointWithRGB[]>> points_;
    std::vector<std::unique_ptr<unsigned short[]>> intensities_;
    int count_ = 0;
    int intensityCount_ = 0;
    GPoint3d min_;
    GPoint3d max_;
    std::wstring name_;
    int intValue_ = 0;
};

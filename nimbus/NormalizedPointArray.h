#pragma once
// Points held relative to the centre of their extent, scaled to a unit cube,
// with nearest-point searches.

#include "PointCloudPoints.h"

class NormalizedPointArraySet;

class NormalizedPointArray
{
public:
    NormalizedPointArray();
    ~NormalizedPointArray();
    NormalizedPointArray(const NormalizedPointArray&) = default;
    NormalizedPointArray& operator=(const NormalizedPointArray&) = default;

    // Replaces the content; min/max give the source area (the input's extent when null).
    void SetPoints(const PointCloudPoints& in, bool normalize, const GPoint3d* min = nullptr,
                   const GPoint3d* max = nullptr);
    // The same for points of one colour, without a cloud in between (no name, no intensity).
    void SetPoints(std::vector<GPoint3d> points, unsigned char red, unsigned char green, unsigned char blue,
                   bool normalize, const GPoint3d* min = nullptr, const GPoint3d* max = nullptr);
    void RemoveAll();

    bool isNormalized() const { return normalized_; }
    void Normalize();
    void Denormalize();
    // Exchanges x and y; toggles IsAxisChanged().
    void ChangeAxis();
    bool IsAxisChanged() const { return axisChanged_; }

    int GetPointCount() const { return static_cast<int>(points_.size()); }
    const GPoint3d* GetPoint(int i) const
    {
        if (i < 0 || i >= GetPointCount())
            return nullptr;
        return &points_[i];
    }
    // Red, green, blue of point i; null outside the range.
    const unsigned char* GetColor(int i) const
    {
        if (i < 0 || i >= GetPointCount())
            return nullptr;
        return &colors_[3 * static_cast<size_t>(i)];
    }
    bool IsIntensityAvalable() const { return !intensities_.empty(); }
    unsigned short GetIntensity(int i) const
    {
        if (i < 0 || i >= static_cast<int>(intensities_.size()))
            return 0;
        return intensities_[i];
    }
    const std::wstring& GetName() const { return name_; }
    int GetIntValue() const { return intValue_; }

    double GetScale() const { return scale_; }
    const GPoint3d& GetCenter() const { return center_; }
    void GetMinMax(GPoint3d& min, GPoint3d& max) const;
    void GetMinMaxOfPoints(GPoint3d& min, GPoint3d& max) const;
    void GetNormalizedMinMax(GPoint3d& min, GPoint3d& max) const;
    void GetNormalizedMinMaxOfPoints(GPoint3d& min, GPoint3d& max) const;

    // Conversions; false (out untouched) when not normalized.
    bool ToNormalValue(double v, double& out) const;
    bool ToDenormalValue(double v, double& out) const;
    bool ToNormalPoint(const GPoint3d& p, GPoint3d& out) const;
    bool ToDenormalPoint(const GPoint3d& p, GPoint3d& out) const;

    // Point nearest to the ray ray[0] -> ray[1]; index or -1.
    int Find(const GPoint3d ray[2], GPoint3d& found) const;
    // Nearest point around p in x and y; mode 1 below p.z, 2 above, else any height.
    int FindXY(const GPoint3d& p, int mode, GPoint3d& found) const;
    int Find2d(const GPoint3d& p, int mode, GPoint3d& found) const;

private:
    friend class NormalizedPointArraySet;

    // Empty, with the name and value given, as SetPoints starts.
    void reset(const std::wstring& name, int intValue);
    int findRay(const GPoint3d ray[2], GPoint3d& found, double& bestCos, double& bestDist) const;
    int findBox(const GPoint3d& p, int mode, bool withZ, double halfSize, GPoint3d& found,
                double& best) const;
    double boxHalfSize() const;

    std::vector<GPoint3d> points_;
    std::vector<unsigned char> colors_;
    std::vector<unsigned short> intensities_;
    GArea3d area_;
    GArea3d pointsArea_;
    GArea3d normalizedArea_;
    GArea3d normalizedPointsArea_;
    bool normalized_ = false;
    double scale_ = 1.0;
    GPoint3d center_;
    bool axisChanged_ = false;
    std::wstring name_;
    int intValue_ = 0;
};

// Arrays searched together; the arrays are not owned.
class NormalizedPointArraySet
{
public:
    void Add(const NormalizedPointArray& a) { arrays_.push_back(&a); }
    void RemoveAll() { arrays_.clear(); }
    int GetCount() const { return static_cast<int>(arrays_.size()); }
    const NormalizedPointArray* Get(int i) const
    {
        if (i < 0 || i >= GetCount())
            return nullptr;
        return arrays_[i];
    }

    // Index in the array whose number goes to `array` (-1 and -1 when nothing is found).
    int Find(const GPoint3d ray[2], GPoint3d& found, int& array) const;
    int FindXY(const GPoint3d& p, int mode, GPoint3d& found, int& array) const;
    int Find2d(const GPoint3d& p, int mode, GPoint3d& found, int& array) const;

private:
    int findBox(const GPoint3d& p, int mode, bool withZ, GPoint3d& found, int& array) const;

    std::vector<const NormalizedPointArray*> arrays_;
};

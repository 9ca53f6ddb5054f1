// Block-stored input list of coloured points.

#include "PointCloudPoints.h"

PointCloudPoints::PointCloudPoints() = default;
PointCloudPoints::~PointCloudPoints() = default;

void PointCloudPoints::Add(const PointWithRGB& p)
{
    // The last block is full when count_ is a multiple of BlockSize: at count_ 4096, block is 1
    // while points_ holds one entry, so a second block is allocated.
    const int block = count_ / BlockSize;
    if (block >= static_cast<int>(points_.size()))
        points_.emplace_back(new PointWithRGB[BlockSize]);
    points_[block][count_ % BlockSize] = p;
    // The first point has to set both corners, since comparing it with leftover corner values
    // would mix something that is no stored point into the extent.
    if (count_ == 0) {
        min_ = max_ = GPoint3d(p.x, p.y, p.z);
    } else {
        if (p.x < min_.x)
            min_.x = p.x;
        if (p.y < min_.y)
            min_.y = p.y;
        if (p.z < min_.z)
            min_.z = p.z;
        if (p.x > max_.x)
            max_.x = p.x;
        if (p.y > max_.y)
            max_.y = p.y;
        if (p.z > max_.z)
            max_.z = p.z;
    }
    ++count_;
}

void PointCloudPoints::AddIntensity(unsigned short value)
{
    // Without a point, index would be -1 and the final write would land before the first block.
    if (count_ == 0)
        return;
    const int index = count_ - 1;
    // Points added without an intensity read as 0.
    while (intensityCount_ <= index) {
        const int block = intensityCount_ / BlockSize;
        if (block >= static_cast<int>(intensities_.size()))
            intensities_.emplace_back(new unsigned short[BlockSize]());
        intensities_[block][intensityCount_ % BlockSize] = 0;
        ++intensityCount_;
    }
    intensities_[index / BlockSize][index % BlockSize] = value;
}

void PointCloudPoints::RemoveAll()
{
    // Frees the blocks, so pointers obtained from GetPoint dangle afterwards; name_ and intValue_
    // keep their values.
    points_.clear();
    intensities_.clear();
    count_ = 0;
    intensityCount_ = 0;
    min_ = max_ = GPoint3d();
}

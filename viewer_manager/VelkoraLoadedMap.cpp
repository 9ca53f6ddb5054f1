#include "VelkoraLoadedMap.h"

#include <VelkoraRoad.h>

VelkoraLoadedMap::VelkoraLoadedMap() = default;
VelkoraLoadedMap::~VelkoraLoadedMap() = default;

int VelkoraLoadedMap::FindTable(const std::wstring& fileName) const
{
    for (int i = 0; i < count && i < static_cast<int>(listing.size()); ++i)
        if (listing[static_cast<std::size_t>(i)].fileName == fileName)
            return i;
    return -1;
}

int VelkoraLoadedMap::FindKind(int fileTypeId) const
{
    for (int i = 0; i < count && i < static_cast<int>(listing.size()); ++i)
        if (listing[static_cast<std::size_t>(i)].fileTypeId == fileTypeId)
            return i;
    return -1;
}

GPoint3d VelkoraLoadedMap::ToMap(const GPoint3d& drawing) const
{
    GPoint3d p = drawing;
    if (param.axisChanged)
        p = GPoint3d(p.y, p.x, p.z);
    const double s = param.scale != 0 ? param.scale : 1.0;
    return GPoint3d(p.x / s + param.origin.x, p.y / s + param.origin.y, p.z / s + param.origin.z);
}

#include "VelkoraLoadedMap.h"

#include <VelkoraReadFolder.h>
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

VelkoraQueryMap VelkoraLoadedMap::QueryMap() const
{
    VelkoraQueryMap map;
    map.Folder = std::filesystem::path(folder);
    map.Layout = VelkoraLayoutName(static_cast<VelkoraFormatVersion>(version));
    map.Diagnostics = diagnostics;
    for (int i = 0; i < count && i < static_cast<int>(listing.size()); ++i) {
        const VelkoraLoadedTable& l = listing[static_cast<std::size_t>(i)];
        VelkoraQueryTable t;
        t.FileName = l.fileName;
        t.Path = l.path;
        t.FileTypeId = l.fileTypeId;
        t.Result = l.result;
        t.Data = tables ? &tables[i] : nullptr;
        map.Tables.push_back(std::move(t));
    }
    return map;
}

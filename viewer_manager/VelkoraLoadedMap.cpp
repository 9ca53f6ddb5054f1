/*
 * Answers questions about a kept map: which table a file name or type id belongs to, where a
 * drawing position lies in map coordinates, and what text describes the cursor. The lookups and
 * the query view walk the listing and the table array by the same index, so both must stay in the
 * same order. The cursor text needs the picking index, which the inspection stores only after the
 * load.
 */
#include "VelkoraLoadedMap.h"

#include <VelkoraReadFolder.h>
#include <VelkoraRoad.h>

#include <cmath>
#include <cstdio>

VelkoraLoadedMap::VelkoraLoadedMap() = default;
VelkoraLoadedMap::~VelkoraLoadedMap() = default;

int VelkoraLoadedMap::FindTable(const std::wstring& fileName) const
{
    // Bounded by both count and the listing's size; the first match wins.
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
    // Axes are swapped back before the origin is added, as the origin is in map order: with scale
    // 2 and origin (100, 200, 0), a swapped drawing point (10, 20, 0) gives (110, 205, 0).
    GPoint3d p = drawing;
    if (param.axisChanged)
        p = GPoint3d(p.y, p.x, p.z);
    // A zero scale counts as 1, avoiding a division by zero.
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
        // Borrowed, not owned: the result must not outlive this map's tables.
        t.Data = tables ? &tables[i] : nullptr;
        map.Tables.push_back(std::move(t));
    }
    return map;
}

namespace {} // namespace

std::wstring VelkoraLoadedMap::CursorText(const VelkoraPickCamera& camera, double x, double y,
                                          double groundZ) const
{
    if (!pick)
        return {};
    const VelkoraPickHit near = pick->NearestPoint(camera, x, y, 6.0);
    GPoint3d ray[2];
    if (!camera.Ray(x, y, ray))
        return {};
    // A point near the cursor sets the height of the plane the ray is cut with; x and y still come
    // from the ray, not from the point.
    const double z = near ? pick->MapPoint(near.index).z : groundZ;
    const double dz = ray[1].z - ray[0].z;
    // A ray parallel to the plane never meets it.
    if (std::fabs(dz) < 1e-15)
        return {};
    // From z 10 to 0 with the plane at 4, t is 0.6; a negative t lies behind the ray's start.
    const double t = (z - ray[0].z) / dz;
    if (t < 0)
        return {};
    const GPoint3d ground(ray[0].x + (ray[1].x - ray[0].x) * t, ray[0].y + (ray[1].y - ray[0].y) * t, z);
    const GPoint3d m = ToMap(ground);
    std::wstring text =
        L"Bx " + VelkoraFixed3(m.x) + L"  Ly " + VelkoraFixed3(m.y) + L"  H " + VelkoraFixed3(m.z);
    if (near) {
        int id = 0;
        pick->MapPoint(near.index, &id);
        text += L"  点 " + std::to_wstring(id);
    }
    return text;
}

std::wstring VelkoraFixed3(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    std::wstring w;
    for (const char* c = buf; *c; ++c)
        w += static_cast<wchar_t>(*c);
    return w;
}

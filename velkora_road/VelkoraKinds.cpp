/*
 * Holds the constant tables that tie a file type id to its index code, class name and per-layout
 * file names, plus three ordered name lists for walking a folder. Lookups by id or by code scan
 * kKinds from the top, while the list functions hand out spans over the arrays. Each name and id
 * pair in the three lists also stands in kKinds, so a change to one must be carried into the
 * other.
 */
#include "VelkoraKinds.h"

namespace {

// Id 10 has no row, so an id must not be used as an array position: id 11 sits at index 9. A null
// name means the layout has no file name for that kind: 15 and 33 to 37 have neither name, while
// 23 and 29 to 32 have only the English one.
const VelkoraKind kKinds[] = {
    {1, L"point.csv", "VKPointObj", L"point.csv", L"point.csv"},
    {2, L"line.csv", "VKLineObj", L"line.csv", L"line.csv"},
    {3, L"area.csv", "VKAreaObj", L"area.csv", L"area.csv"},
    {4, L"vector.csv", "VKVectorObj", L"vector.csv", L"vector.csv"},
    {5, L"pole.csv", "VKPoleObj", L"pole.csv", L"pole.csv"},
    {6, L"box.csv", "VKBoxObj", L"box.csv", L"box.csv"},
    {7, L"dtlane.csv", "VKDtlaneObj", L"dtlane.csv", L"dtlane.csv"},
    {8, L"node.csv", "VKNodeObj", L"node.csv", L"node.csv"},
    {9, L"lane.csv", "VKLaneObj", L"lane.csv", L"lane.csv"},
    {11, L"R001", "VKRoadEdgeObj", L"道路縁.csv", L"roadedge.csv"},
    {12, L"R002", "VKGutterObj", L"側溝.csv", L"gutter.csv"},
    {13, L"R003", "VKCurbStoneObj", L"縁石.csv", L"curb.csv"},
    {14, L"R004", "VKCrossingAreaObj", L"交差点.csv", L"intersection.csv"},
    {15, L"R005", "VKShoulderConcreteObj", nullptr, nullptr},
    {16, L"P001", "VKWhiteLineObj", L"白線.csv", L"whiteline.csv"},
    {17, L"P002", "VKStopLineObj", L"停止線.csv", L"stopline.csv"},
    {18, L"P003", "VKZebraZoneObj", L"ゼブラゾーン.csv", L"zebrazone.csv"},
    {19, L"P004", "VKPedestrianCrossingObj", L"横断歩道.csv", L"crosswalk.csv"},
    {20, L"P005", "VKRoadMarkObj", L"路面マーク.csv", L"roadmark.csv"},
    {21, L"S001", "VKGuardrailObj", L"ガードレール.csv", L"guardrail.csv"},
    {22, L"S002", "VKWalkerAreaObj", L"歩道.csv", L"sidewalk.csv"},
    {23, L"S003", "VKVehicleEntryObj", nullptr, L"driveon_portion.csv"},
    {24, L"K001", "VKPoleDataObj", L"ポール.csv", L"poledata.csv"},
    {25, L"K002", "VKTelegraphPoleObj", L"電柱.csv", L"utilitypole.csv"},
    {26, L"K003", "VKSignObj", L"標識.csv", L"roadsign.csv"},
    {27, L"K004", "VKSignalLampObj", L"信号.csv", L"signaldata.csv"},
    {28, L"K005", "VKStreetLampObj", L"街灯.csv", L"streetlight.csv"},
    {29, L"K006", "VKRoadMirrorObj", nullptr, L"curvemirror.csv"},
    {30, L"K007", "VKWallSurfaceObj", nullptr, L"wall.csv"},
    {31, L"K008", "VKFenceObj", nullptr, L"fence.csv"},
    {32, L"K009", "VKRailroadCrossingZoneObj", nullptr, L"railroad_crossing.csv"},
    {33, L"G01", "VKGeneralLineObj", nullptr, nullptr},
    {34, L"G02", "VKGeneralAreaObj", nullptr, nullptr},
    {35, L"G03", "VKGeneralVectorObj", nullptr, nullptr},
    {36, L"G04", "VKGeneralPoleObj", nullptr, nullptr},
    {37, L"G05", "VKGeneralBoxObj", nullptr, nullptr},
};

const VelkoraTableEntry kPrimitive[] = {
    {L"point.csv", 1}, {L"line.csv", 2},   {L"area.csv", 3}, {L"vector.csv", 4}, {L"pole.csv", 5},
    {L"box.csv", 6},   {L"dtlane.csv", 7}, {L"node.csv", 8}, {L"lane.csv", 9},
};

// The order is not by id: 13, 16 and 17 come before 12, and 14 closes the list. The rows are
// exactly the kinds whose Name100 in kKinds is not null.
const VelkoraTableEntry kList100[] = {
    {L"point.csv", 1},       {L"line.csv", 2},    {L"area.csv", 3},          {L"vector.csv", 4},
    {L"pole.csv", 5},        {L"box.csv", 6},     {L"dtlane.csv", 7},        {L"node.csv", 8},
    {L"lane.csv", 9},        {L"道路縁.csv", 11}, {L"縁石.csv", 13},         {L"白線.csv", 16},
    {L"停止線.csv", 17},     {L"側溝.csv", 12},   {L"横断歩道.csv", 19},     {L"ゼブラゾーン.csv", 18},
    {L"路面マーク.csv", 20}, {L"歩道.csv", 22},   {L"ガードレール.csv", 21}, {L"標識.csv", 26},
    {L"ポール.csv", 24},     {L"信号.csv", 27},   {L"電柱.csv", 25},         {L"街灯.csv", 28},
    {L"交差点.csv", 14},
};

// Leaves out the primitives, which have their own list, and ids 15 and 33 to 37, which have no
// English name.
const VelkoraTableEntry kListByNames[] = {
    {L"roadedge.csv", 11},     {L"gutter.csv", 12},      {L"curb.csv", 13},
    {L"intersection.csv", 14}, {L"whiteline.csv", 16},   {L"stopline.csv", 17},
    {L"zebrazone.csv", 18},    {L"crosswalk.csv", 19},   {L"roadmark.csv", 20},
    {L"guardrail.csv", 21},    {L"sidewalk.csv", 22},    {L"driveon_portion.csv", 23},
    {L"poledata.csv", 24},     {L"utilitypole.csv", 25}, {L"roadsign.csv", 26},
    {L"signaldata.csv", 27},   {L"streetlight.csv", 28}, {L"curvemirror.csv", 29},
    {L"wall.csv", 30},         {L"fence.csv", 31},       {L"railroad_crossing.csv", 32},
};

} // namespace

// The span views a static array, so it stays valid for the whole run and the caller frees nothing.
std::span<const VelkoraKind> VelkoraKinds() { return kKinds; }

const VelkoraKind* VelkoraFindKind(int fileTypeId)
{
    for (const VelkoraKind& k : kKinds)
        if (k.FileTypeId == fileTypeId)
            return &k;
    return nullptr;
}

bool VelkoraIsTableKind(int fileTypeId)
{
    // The ranges are written out instead of searched, so a kind added outside them needs an edit
    // here as well as a row in kKinds. Ids 0, 10 and 38 give false.
    return (fileTypeId >= 1 && fileTypeId <= 9) || (fileTypeId >= 11 && fileTypeId <= 37);
}

int VelkoraCodeToFileTypeId(std::wstring_view code)
{
    // Rows below 11 are skipped because their Code is a file name, not an index code: "R001" gives
    // 11, but "point.csv" gives -1.
    for (const VelkoraKind& k : kKinds)
        if (k.FileTypeId >= 11 && code == k.Code)
            return k.FileTypeId;
    return -1;
}

std::span<const VelkoraTableEntry> VelkoraPrimitiveTables() { return kPrimitive; }
std::span<const VelkoraTableEntry> VelkoraTableList100() { return kList100; }
std::span<const VelkoraTableEntry> VelkoraTableListByNames() { return kListByNames; }

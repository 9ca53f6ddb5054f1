/*
 * Holds the fixed table that ties each feature kind to its data block, source table and colour,
 * and answers lookups on it by linear scan. A build goes from a source table kind and object type
 * to a row index; later steps go back from a block's data id and shown type to the row, and from
 * there to its colour. The colour indices are positions in the default palette at the end, so rows
 * and palette must change together.
 */
#include "VelkoraKindTable.h"

#include <GLProperty.h>

namespace {

constexpr int N = VelkoraKindNoType;
constexpr int O = VelkoraKindAnyOtherType;
constexpr VelkoraKindSection C = VelkoraSectionCentreLine;
constexpr VelkoraKindSection R = VelkoraSectionRoad;
constexpr VelkoraKindSection M = VelkoraSectionMarking;
constexpr VelkoraKindSection S = VelkoraSectionRoadside;
constexpr VelkoraKindSection I = VelkoraSectionInstallation;

// Order matters: row r must stay at index r - 1, because callers index by row number. The fourth
// value is the type the block shows and the sixth the object type that selects the row; they can
// differ, as in row 36, which shows 9 but takes any signal type other than 1 to 5.
const VelkoraKindRow kRows[VelkoraKindRowCount] = {
    {1, L"道路中心線形", 1110, 0, 7, N, false, 0, C},
    {2, L"ノード", 1112, 0, 8, N, false, 2, C},
    {3, L"レーン", 1113, 0, 9, N, false, 5, C},
    {4, L"道路縁", 1121, 0, 11, N, false, 1, R},
    {5, L"側溝：蓋なし", 1125, 0, 12, 0, true, 7, R},
    {6, L"側溝：蓋あり", 1125, 1, 12, 1, true, 9, R},
    {7, L"側溝：グレーチング", 1125, 2, 12, 2, true, 11, R},
    {8, L"側溝：その他", 1125, 3, 12, O, true, -1, R},
    {9, L"縁石", 1122, 0, 13, N, false, 14, R},
    {10, L"交差点", 1136, 0, 14, N, false, 0, R},
    {11, L"路肩コンクリート", 1137, 0, 15, N, false, 14, R},
    {12, L"白線：実線", 1123, 0, 16, 0, true, 4, M},
    {13, L"白線：破線(実線)", 1123, 1, 16, 1, true, 5, M},
    {14, L"白線：破線(空白)", 1123, 2, 16, 2, true, 6, M},
    {15, L"白線：その他", 1123, 3, 16, O, true, -1, M},
    {16, L"停止線", 1124, 0, 17, N, false, 15, M},
    {17, L"ゼブラゾーン", 1127, 0, 18, N, false, 15, M},
    {18, L"横断歩道：外枠", 1126, 0, 19, 0, true, 2, M},
    {19, L"横断歩道：縞模様", 1126, 1, 19, 1, true, 15, M},
    {20, L"横断歩道：自転車通行帯", 1126, 2, 19, 2, true, 3, M},
    {21, L"横断歩道：その他", 1126, 3, 19, O, true, -1, M},
    {22, L"路面マーク", 1128, 0, 20, N, true, 15, M},
    {23, L"ガードレール：板羽根", 1130, 0, 21, 0, true, 5, S},
    {24, L"ガードレール：パイプ", 1130, 1, 21, 1, true, 7, S},
    {25, L"ガードレール：その他", 1130, 2, 21, O, true, -1, S},
    {26, L"歩道", 1129, 0, 22, N, false, 7, S},
    {27, L"車両乗入部", 1138, 0, 23, N, false, 3, S},
    {28, L"ポール", 1132, 0, 24, N, false, 10, I},
    {29, L"電柱", 1134, 0, 25, N, false, 14, I},
    {30, L"標識", 1131, 0, 26, N, false, 15, I},
    {31, L"信号：赤", 1133, 1, 27, 1, true, 0, I},
    {32, L"信号：青", 1133, 2, 27, 2, true, 4, I},
    {33, L"信号：黄", 1133, 3, 27, 3, true, 1, I},
    {34, L"信号：歩行者赤", 1133, 4, 27, 4, true, 0, I},
    {35, L"信号：歩行者青", 1133, 5, 27, 5, true, 4, I},
    {36, L"信号：その他", 1133, 9, 27, O, true, 16, I},
    {37, L"街灯", 1135, 0, 28, N, false, 1, I},
    {38, L"カーブミラー", 1139, 0, 29, N, false, 16, I},
    {39, L"壁面", 1140, 0, 30, N, false, 14, I},
    {40, L"フェンス", 1141, 0, 31, N, false, 10, I},
    {41, L"踏切ゾーン", 1142, 0, 32, N, false, 1, I},
};

// Kept apart from kRows so that VelkoraKindRowIndexFor never returns them: source kinds 2 and 3
// give -1 there, while VelkoraKindFind still knows their blocks.
const VelkoraKindRow kExtraRows[VelkoraExtraKindRowCount] = {
    {42, L"エリア", 1106, 0, 3, N, false, 3, VelkoraSectionPrimitive},
    {43, L"ライン", 1105, 0, 2, N, false, 13, VelkoraSectionPrimitive},
};

} // namespace

const VelkoraKindRow* VelkoraKindTable() { return kRows; }

const VelkoraKindRow* VelkoraExtraKindTable() { return kExtraRows; }

const VelkoraKindRow* VelkoraKindFind(int dataId, int type)
{
    for (const VelkoraKindRow& r : kRows) {
        // Compares the shown type, not selectType: 1133 with 9 finds row 36, but 1133 with 7 finds
        // nothing.
        if (r.dataId == dataId && r.type == type)
            return &r;
    }
    for (const VelkoraKindRow& r : kExtraRows) {
        if (r.dataId == dataId && r.type == type)
            return &r;
    }
    return nullptr;
}

int VelkoraKindColorIndex(int dataId, int type)
{
    const VelkoraKindRow* r = VelkoraKindFind(dataId, type);
    return r ? r->colorIndex : -1;
}

int VelkoraKindRowIndexFor(int fileTypeId, int type)
{
    // Stays -1 when no row has this source kind.
    int other = -1;
    for (int i = 0; i < VelkoraKindRowCount; ++i) {
        const VelkoraKindRow& r = kRows[i];
        if (r.fileTypeId != fileTypeId)
            continue;
        if (r.selectType == VelkoraKindNoType || r.selectType == type)
            return i;
        // Only remembered, so that an exact match further down still wins. For source kind 12,
        // type 2 returns index 6, while type 5 matches no sibling and ends with index 7.
        if (r.selectType == VelkoraKindAnyOtherType)
            other = i;
    }
    return other;
}

namespace {

struct DefaultColor
{
    unsigned char r, g, b;
};

// Colour indices count from 0 in this order, so inserting or moving an entry recolours the kinds;
// 16 is the last valid index.
const DefaultColor kDefaultColors[17] = {
    {255, 0, 0}, {255, 255, 0},   {0, 255, 0},     {0, 255, 255},   {0, 0, 255},   {255, 0, 255},
    {128, 0, 0}, {128, 128, 0},   {0, 128, 0},     {0, 128, 128},   {0, 0, 128},   {128, 0, 128},
    {0, 0, 0},   {128, 128, 128}, {192, 192, 192}, {255, 255, 255}, {255, 165, 0},
};

} // namespace

void VelkoraAddDefaultColors(GLColorTable& colors)
{
    for (const DefaultColor& c : kDefaultColors) {
        // Red goes in the lowest byte: {255, 165, 0} becomes 255 + 165 * 256 = 42495.
        const unsigned long value = static_cast<unsigned long>(c.r) | (static_cast<unsigned long>(c.g) << 8) |
                                    (static_cast<unsigned long>(c.b) << 16);
        colors.Add(std::wstring(), value, 255);
    }
}

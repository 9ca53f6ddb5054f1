#pragma once

#include <string>
#include <vector>

class GLColorTable;

// The feature kinds of a map, in the order of their data blocks in a load folder.
// Rows 1-3 are the centre-line section (dtlane, node, lane); the feature rows follow
// section by section.

enum VelkoraKindSection
{
    VelkoraSectionCentreLine = 0,
    VelkoraSectionRoad = 1,
    VelkoraSectionMarking = 2,
    VelkoraSectionRoadside = 3,
    VelkoraSectionInstallation = 4,
    VelkoraSectionPrimitive = 5, // the rows after the 41
};

// Value of VelkoraKindRow::selectType for the row that takes every type not named by its siblings.
constexpr int VelkoraKindAnyOtherType = -1;
// Value of VelkoraKindRow::selectType for kinds that are not split by type.
constexpr int VelkoraKindNoType = -2;

struct VelkoraKindRow
{
    int row;             // 1-41
    const wchar_t* name; // data block name
    int dataId;          // class id of the elements, data id of the block
    int type;            // type shown by the block
    int fileTypeId;      // source table kind
    int selectType;      // object Type that selects the row, VelkoraKindAnyOtherType or VelkoraKindNoType
    bool typed;          // the block's typed flag
    int colorIndex;      // index into the element table's colour table, -1 for none
    VelkoraKindSection section;
};

constexpr int VelkoraKindRowCount = 41;

// Two rows after the 41: every area's outline ("エリア") and every line ("ライン") of the
// primitive tables, hidden until the user shows them. Rows 42 and 43.
constexpr int VelkoraExtraKindRowCount = 2;
const VelkoraKindRow* VelkoraExtraKindTable();

// The 41 rows in order; row r is at index r - 1.
const VelkoraKindRow* VelkoraKindTable();

// The row for a block's data id and type (the extra rows included), or null.
const VelkoraKindRow* VelkoraKindFind(int dataId, int type);

// The colour index for a block's data id and type; -1 when the kind has none.
int VelkoraKindColorIndex(int dataId, int type);

// Index (0-based row) of the row that an object of `fileTypeId` with type value `type` goes to,
// or -1 when the file type builds no element. Untyped kinds ignore `type`.
int VelkoraKindRowIndexFor(int fileTypeId, int type);

// Appends the 17 default colours (opaque, unnamed) that the kinds' colour indices refer to.
void VelkoraAddDefaultColors(GLColorTable& colors);

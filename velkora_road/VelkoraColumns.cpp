// Generated per-kind tables: columns, record parsing and field listing.
#include "VelkoraColumns.h"
#include "VelkoraObj.h"
#include "VelkoraRecordCursor.h"

namespace {

// Row order is a contract: VelkoraParseRecord reads the cursor in this order and VelkoraFields
// lists the values in it. A column moved, added or retyped here has to change in both as well, or
// values end up under the wrong name. The record 1,0,0,-40,1000,2000,0,0,0,0 means ID 1, B 0, L 0,
// H -40, Bx 1000, Ly 2000, and 0 for Ref and the three codes.
const VelkoraColumn kCols1[] = {
    {"ID", VelkoraColumnType::Int},     {"B", VelkoraColumnType::Real},
    {"L", VelkoraColumnType::Real},     {"H", VelkoraColumnType::Real},
    {"Bx", VelkoraColumnType::Real},    {"Ly", VelkoraColumnType::Real},
    {"Ref", VelkoraColumnType::Int},    {"MCode1", VelkoraColumnType::Int},
    {"MCode2", VelkoraColumnType::Int}, {"MCode3", VelkoraColumnType::Int},
};
const VelkoraColumn kCols2[] = {
    {"ID", VelkoraColumnType::Int},   {"BPID", VelkoraColumnType::Int}, {"FPID", VelkoraColumnType::Int},
    {"BLID", VelkoraColumnType::Int}, {"FLID", VelkoraColumnType::Int},
};
const VelkoraColumn kCols3[] = {
    {"ID", VelkoraColumnType::Int},
    {"SLID", VelkoraColumnType::Int},
    {"ELID", VelkoraColumnType::Int},
};
const VelkoraColumn kCols4[] = {
    {"ID", VelkoraColumnType::Int},
    {"PID", VelkoraColumnType::Int},
    {"Hang", VelkoraColumnType::Real},
    {"Vang", VelkoraColumnType::Real},
};
const VelkoraColumn kCols5[] = {
    {"ID", VelkoraColumnType::Int},
    {"VID", VelkoraColumnType::Int},
    {"Length", VelkoraColumnType::Real},
    {"Dim", VelkoraColumnType::Real},
};
// Heigth is spelled as in the accessor and in kCols13. The name is data handed to callers of
// VelkoraColumns, so another spelling here changes what they see or look up.
const VelkoraColumn kCols6[] = {
    {"ID", VelkoraColumnType::Int},   {"PID1", VelkoraColumnType::Int}, {"PID2", VelkoraColumnType::Int},
    {"PID3", VelkoraColumnType::Int}, {"PID4", VelkoraColumnType::Int}, {"Heigth", VelkoraColumnType::Real},
};
// The integer PID stands between real columns, so the types cannot be taken as a run of one kind
// after ID.
const VelkoraColumn kCols7[] = {
    {"ID", VelkoraColumnType::Int},     {"Dist", VelkoraColumnType::Real},  {"PID", VelkoraColumnType::Int},
    {"Dir", VelkoraColumnType::Real},   {"Apara", VelkoraColumnType::Real}, {"R", VelkoraColumnType::Real},
    {"Slope", VelkoraColumnType::Real}, {"Cant", VelkoraColumnType::Real},  {"LW", VelkoraColumnType::Real},
    {"RW", VelkoraColumnType::Real},
};
const VelkoraColumn kCols8[] = {
    {"ID", VelkoraColumnType::Int},
    {"PID", VelkoraColumnType::Int},
};
// The longest table, with 17 columns. BLID and FLID come third and fourth, but BLID2 to BLID4 and
// FLID2 to FLID4 follow only after JCT, so the members of one family are not neighbours. Span is
// the single real column.
const VelkoraColumn kCols9[] = {
    {"ID", VelkoraColumnType::Int},    {"DID", VelkoraColumnType::Int},     {"BLID", VelkoraColumnType::Int},
    {"FLID", VelkoraColumnType::Int},  {"BNID", VelkoraColumnType::Int},    {"FNID", VelkoraColumnType::Int},
    {"JCT", VelkoraColumnType::Int},   {"BLID2", VelkoraColumnType::Int},   {"BLID3", VelkoraColumnType::Int},
    {"BLID4", VelkoraColumnType::Int}, {"FLID2", VelkoraColumnType::Int},   {"FLID3", VelkoraColumnType::Int},
    {"FLID4", VelkoraColumnType::Int}, {"ClossID", VelkoraColumnType::Int}, {"Span", VelkoraColumnType::Real},
    {"LCnt", VelkoraColumnType::Int},  {"Lno", VelkoraColumnType::Int},
};
// Kind 10 has no table, hence the step from 9 to 11. From here on every table ends in LinkID,
// which kinds 1 to 9 do not have.
const VelkoraColumn kCols11[] = {
    {"ID", VelkoraColumnType::Int},
    {"LID", VelkoraColumnType::Int},
    {"LinkID", VelkoraColumnType::Int},
};
const VelkoraColumn kCols12[] = {
    {"ID", VelkoraColumnType::Int},
    {"AID", VelkoraColumnType::Int},
    {"Type", VelkoraColumnType::Int},
    {"LinkID", VelkoraColumnType::Int},
};
// Dir is an integer here but a real number in kCols7: a column's type depends on the kind and
// cannot be told from its name.
const VelkoraColumn kCols13[] = {
    {"ID", VelkoraColumnType::Int},     {"LID", VelkoraColumnType::Int}, {"Heigth", VelkoraColumnType::Real},
    {"Width", VelkoraColumnType::Real}, {"Dir", VelkoraColumnType::Int}, {"LinkID", VelkoraColumnType::Int},
};
// Kinds 14, 18, 22, 23, 30, 31, 32 and 34 all have the layout ID, AID, LinkID. Each still has an
// array of its own, so a column added to one does not reach the others.
const VelkoraColumn kCols14[] = {
    {"ID", VelkoraColumnType::Int},
    {"AID", VelkoraColumnType::Int},
    {"LinkID", VelkoraColumnType::Int},
};
const VelkoraColumn kCols15[] = {
    {"ID", VelkoraColumnType::Int},
    {"LID", VelkoraColumnType::Int},
    {"LinkID", VelkoraColumnType::Int},
};
// Color is the one Char column in all the tables, so this kind alone exercises that type in the
// parser.
const VelkoraColumn kCols16[] = {
    {"ID", VelkoraColumnType::Int},     {"LID", VelkoraColumnType::Int},  {"Width", VelkoraColumnType::Real},
    {"Color", VelkoraColumnType::Char}, {"Type", VelkoraColumnType::Int}, {"LinkID", VelkoraColumnType::Int},
};
const VelkoraColumn kCols17[] = {
    {"ID", VelkoraColumnType::Int},     {"LID", VelkoraColumnType::Int},    {"TLID", VelkoraColumnType::Int},
    {"SignID", VelkoraColumnType::Int}, {"LinkID", VelkoraColumnType::Int},
};
const VelkoraColumn kCols18[] = {
    {"ID", VelkoraColumnType::Int},
    {"AID", VelkoraColumnType::Int},
    {"LinkID", VelkoraColumnType::Int},
};
const VelkoraColumn kCols19[] = {
    {"ID", VelkoraColumnType::Int},   {"AID", VelkoraColumnType::Int},    {"Type", VelkoraColumnType::Int},
    {"BdID", VelkoraColumnType::Int}, {"LinkID", VelkoraColumnType::Int},
};
// Type is Text for kinds 20 and 26, and Int for 12, 16, 19, 21 and 27. The parser has to call
// Text() or Int() to match.
const VelkoraColumn kCols20[] = {
    {"ID", VelkoraColumnType::Int},
    {"AID", VelkoraColumnType::Int},
    {"Type", VelkoraColumnType::Text},
    {"LinkID", VelkoraColumnType::Int},
};
const VelkoraColumn kCols21[] = {
    {"ID", VelkoraColumnType::Int},
    {"AID", VelkoraColumnType::Int},
    {"Type", VelkoraColumnType::Int},
    {"LinkID", VelkoraColumnType::Int},
};
const VelkoraColumn kCols22[] = {
    {"ID", VelkoraColumnType::Int},
    {"AID", VelkoraColumnType::Int},
    {"LinkID", VelkoraColumnType::Int},
};
const VelkoraColumn kCols23[] = {
    {"ID", VelkoraColumnType::Int},
    {"AID", VelkoraColumnType::Int},
    {"LinkID", VelkoraColumnType::Int},
};
const VelkoraColumn kCols24[] = {
    {"ID", VelkoraColumnType::Int},
    {"PLID", VelkoraColumnType::Int},
    {"LinkID", VelkoraColumnType::Int},
};
const VelkoraColumn kCols25[] = {
    {"ID", VelkoraColumnType::Int},
    {"PLID", VelkoraColumnType::Int},
    {"LinkID", VelkoraColumnType::Int},
};
// Has the same names as kCols27 and differs just in the type of Type, so the two tables cannot
// stand in for each other.
const VelkoraColumn kCols26[] = {
    {"ID", VelkoraColumnType::Int},    {"VID", VelkoraColumnType::Int},    {"PLID", VelkoraColumnType::Int},
    {"Type", VelkoraColumnType::Text}, {"LinkID", VelkoraColumnType::Int},
};
const VelkoraColumn kCols27[] = {
    {"ID", VelkoraColumnType::Int},   {"VID", VelkoraColumnType::Int},    {"PLID", VelkoraColumnType::Int},
    {"Type", VelkoraColumnType::Int}, {"LinkID", VelkoraColumnType::Int},
};
const VelkoraColumn kCols28[] = {
    {"ID", VelkoraColumnType::Int},
    {"LID", VelkoraColumnType::Int},
    {"PLID", VelkoraColumnType::Int},
    {"LinkID", VelkoraColumnType::Int},
};
const VelkoraColumn kCols29[] = {
    {"ID", VelkoraColumnType::Int},
    {"VID", VelkoraColumnType::Int},
    {"PLID", VelkoraColumnType::Int},
    {"LinkID", VelkoraColumnType::Int},
};
const VelkoraColumn kCols30[] = {
    {"ID", VelkoraColumnType::Int},
    {"AID", VelkoraColumnType::Int},
    {"LinkID", VelkoraColumnType::Int},
};
const VelkoraColumn kCols31[] = {
    {"ID", VelkoraColumnType::Int},
    {"AID", VelkoraColumnType::Int},
    {"LinkID", VelkoraColumnType::Int},
};
const VelkoraColumn kCols32[] = {
    {"ID", VelkoraColumnType::Int},
    {"AID", VelkoraColumnType::Int},
    {"LinkID", VelkoraColumnType::Int},
};
const VelkoraColumn kCols33[] = {
    {"ID", VelkoraColumnType::Int},
    {"LID", VelkoraColumnType::Int},
    {"LinkID", VelkoraColumnType::Int},
};
const VelkoraColumn kCols34[] = {
    {"ID", VelkoraColumnType::Int},
    {"AID", VelkoraColumnType::Int},
    {"LinkID", VelkoraColumnType::Int},
};
const VelkoraColumn kCols35[] = {
    {"ID", VelkoraColumnType::Int},
    {"VID", VelkoraColumnType::Int},
    {"LinkID", VelkoraColumnType::Int},
};
const VelkoraColumn kCols36[] = {
    {"ID", VelkoraColumnType::Int},
    {"PLID", VelkoraColumnType::Int},
    {"LinkID", VelkoraColumnType::Int},
};
// The highest kind. A further one needs a table here and a case in each of the four switches
// below: VelkoraColumns, VelkoraNewObject, VelkoraParseRecord and VelkoraFields.
const VelkoraColumn kCols37[] = {
    {"ID", VelkoraColumnType::Int},
    {"BID", VelkoraColumnType::Int},
    {"LinkID", VelkoraColumnType::Int},
};
} // namespace

// Returns a view of a static table, valid for the whole run, which the caller neither owns nor
// frees. The length comes from the array type, so a row added above needs no change here. An id
// without a table, such as 0, 10, 38 or a negative one, gives an empty span, and a loop over the
// columns then does nothing.
std::span<const VelkoraColumn> VelkoraColumns(int fileTypeId)
{
    switch (fileTypeId) {
    case 1:
        return kCols1;
    case 2:
        return kCols2;
    case 3:
        return kCols3;
    case 4:
        return kCols4;
    case 5:
        return kCols5;
    case 6:
        return kCols6;
    case 7:
        return kCols7;
    case 8:
        return kCols8;
    case 9:
        return kCols9;
    case 11:
        return kCols11;
    case 12:
        return kCols12;
    case 13:
        return kCols13;
    case 14:
        return kCols14;
    case 15:
        return kCols15;
    case 16:
        return kCols16;
    case 17:
        return kCols17;
    case 18:
        return kCols18;
    case 19:
        return kCols19;
    case 20:
        return kCols20;
    case 21:
        return kCols21;
    case 22:
        return kCols22;
    case 23:
        return kCols23;
    case 24:
        return kCols24;
    case 25:
        return kCols25;
    case 26:
        return kCols26;
    case 27:
        return kCols27;
    case 28:
        return kCols28;
    case 29:
        return kCols29;
    case 30:
        return kCols30;
    case 31:
        return kCols31;
    case 32:
        return kCols32;
    case 33:
        return kCols33;
    case 34:
        return kCols34;
    case 35:
        return kCols35;
    case 36:
        return kCols36;
    case 37:
        return kCols37;
    default:
        return {};
    }
}

// Makes an object of the class for this id and leaves its fields as the constructor set them;
// VelkoraParseRecord does not go through here but creates its own. The object comes from plain new
// and becomes the caller's to dispose of. The ids that give an object are exactly those with a
// column table, so null goes together with an empty span from VelkoraColumns.
VKBaseObj* VelkoraNewObject(int fileTypeId)
{
    switch (fileTypeId) {
    case 1:
        return new VKPointObj;
    case 2:
        return new VKLineObj;
    case 3:
        return new VKAreaObj;
    case 4:
        return new VKVectorObj;
    case 5:
        return new VKPoleObj;
    case 6:
        return new VKBoxObj;
    case 7:
        return new VKDtlaneObj;
    case 8:
        return new VKNodeObj;
    case 9:
        return new VKLaneObj;
    // The pairing of id and class is written out again in VelkoraParseRecord and in the casts of
    // VelkoraFields. All three have to agree, or an object made under one id is listed differently
    // or not at all.
    case 11:
        return new VKRoadEdgeObj;
    case 12:
        return new VKGutterObj;
    case 13:
        return new VKCurbStoneObj;
    case 14:
        return new VKCrossingAreaObj;
    case 15:
        return new VKShoulderConcreteObj;
    case 16:
        return new VKWhiteLineObj;
    case 17:
        return new VKStopLineObj;
    case 18:
        return new VKZebraZoneObj;
    case 19:
        return new VKPedestrianCrossingObj;
    case 20:
        return new VKRoadMarkObj;
    case 21:
        return new VKGuardrailObj;
    case 22:
        return new VKWalkerAreaObj;
    case 23:
        return new VKVehicleEntryObj;
    case 24:
        return new VKPoleDataObj;
    case 25:
        return new VKTelegraphPoleObj;
    case 26:
        return new VKSignObj;
    case 27:
        return new VKSignalLampObj;
    case 28:
        return new VKStreetLampObj;
    case 29:
        return new VKRoadMirrorObj;
    case 30:
        return new VKWallSurfaceObj;
    case 31:
        return new VKFenceObj;
    case 32:
        return new VKRailroadCrossingZoneObj;
    case 33:
        return new VKGeneralLineObj;
    case 34:
        return new VKGeneralAreaObj;
    case 35:
        return new VKGeneralVectorObj;
    case 36:
        return new VKGeneralPoleObj;
    case 37:
        return new VKGeneralBoxObj;
    // Ids 0 and 10 end here too: VelkoraFields can list objects that report them, but neither this
    // function nor VelkoraParseRecord creates one.
    default:
        return nullptr;
    }
}

// Creates the object for the id and fills it with one read per column, left to right. The reads
// name no column, so their order alone ties a value to its field, and separate statements keep
// that order fixed. None of the reads is checked here: a non-null result says that the id was
// known, not that the record was complete or well formed. The caller owns the object.
VKBaseObj* VelkoraParseRecord(int fileTypeId, VelkoraRecordCursor& c)
{
    switch (fileTypeId) {
    case 1: {
        auto* o = new VKPointObj;
        o->ID() = c.Int();
        o->B() = c.Real();
        o->L() = c.Real();
        o->H() = c.Real();
        o->Bx() = c.Real();
        o->Ly() = c.Real();
        o->Ref() = c.Int();
        o->MCode1() = c.Int();
        o->MCode2() = c.Int();
        o->MCode3() = c.Int();
        return o;
    }
    case 2: {
        auto* o = new VKLineObj;
        o->ID() = c.Int();
        o->BPID() = c.Int();
        o->FPID() = c.Int();
        o->BLID() = c.Int();
        o->FLID() = c.Int();
        return o;
    }
    case 3: {
        auto* o = new VKAreaObj;
        o->ID() = c.Int();
        o->SLID() = c.Int();
        o->ELID() = c.Int();
        return o;
    }
    case 4: {
        auto* o = new VKVectorObj;
        o->ID() = c.Int();
        o->PID() = c.Int();
        o->Hang() = c.Real();
        o->Vang() = c.Real();
        return o;
    }
    case 5: {
        auto* o = new VKPoleObj;
        o->ID() = c.Int();
        o->VID() = c.Int();
        o->Length() = c.Real();
        o->Dim() = c.Real();
        return o;
    }
    case 6: {
        auto* o = new VKBoxObj;
        o->ID() = c.Int();
        o->PID1() = c.Int();
        o->PID2() = c.Int();
        o->PID3() = c.Int();
        o->PID4() = c.Int();
        o->Heigth() = c.Real();
        return o;
    }
    case 7: {
        auto* o = new VKDtlaneObj;
        o->ID() = c.Int();
        // Real, then Int, then Real again. Exchanging this line with the next would read the
        // second column as an integer and the third as a real number, and put each in the other's
        // field.
        o->Dist() = c.Real();
        o->PID() = c.Int();
        o->Dir() = c.Real();
        o->Apara() = c.Real();
        o->R() = c.Real();
        o->Slope() = c.Real();
        o->Cant() = c.Real();
        o->LW() = c.Real();
        o->RW() = c.Real();
        return o;
    }
    case 8: {
        auto* o = new VKNodeObj;
        o->ID() = c.Int();
        o->PID() = c.Int();
        return o;
    }
    case 9: {
        auto* o = new VKLaneObj;
        o->ID() = c.Int();
        o->DID() = c.Int();
        o->BLID() = c.Int();
        o->FLID() = c.Int();
        o->BNID() = c.Int();
        o->FNID() = c.Int();
        o->JCT() = c.Int();
        // Columns 8 to 10, and FLID2 to FLID4 are 11 to 13. Moving them up beside BLID and FLID
        // would shift BNID, FNID and JCT onto the wrong values.
        o->BLID2() = c.Int();
        o->BLID3() = c.Int();
        o->BLID4() = c.Int();
        o->FLID2() = c.Int();
        o->FLID3() = c.Int();
        o->FLID4() = c.Int();
        o->ClossID() = c.Int();
        o->Span() = c.Real();
        o->LCnt() = c.Int();
        o->Lno() = c.Int();
        return o;
    }
    case 11: {
        auto* o = new VKRoadEdgeObj;
        o->ID() = c.Int();
        o->LID() = c.Int();
        o->LinkID() = c.Int();
        return o;
    }
    case 12: {
        auto* o = new VKGutterObj;
        o->ID() = c.Int();
        o->AID() = c.Int();
        o->Type() = c.Int();
        o->LinkID() = c.Int();
        return o;
    }
    case 13: {
        auto* o = new VKCurbStoneObj;
        o->ID() = c.Int();
        o->LID() = c.Int();
        o->Heigth() = c.Real();
        o->Width() = c.Real();
        o->Dir() = c.Int();
        o->LinkID() = c.Int();
        return o;
    }
    case 14: {
        auto* o = new VKCrossingAreaObj;
        o->ID() = c.Int();
        o->AID() = c.Int();
        o->LinkID() = c.Int();
        return o;
    }
    case 15: {
        auto* o = new VKShoulderConcreteObj;
        o->ID() = c.Int();
        o->LID() = c.Int();
        o->LinkID() = c.Int();
        return o;
    }
    case 16: {
        auto* o = new VKWhiteLineObj;
        o->ID() = c.Int();
        o->LID() = c.Int();
        // For the record 1,1,0.5,W,0,0 the third read gives Width 0.5, the fourth gives the
        // character W for Color, and the last two give 0 for Type and LinkID.
        o->Width() = c.Real();
        o->Color() = c.Char();
        o->Type() = c.Int();
        o->LinkID() = c.Int();
        return o;
    }
    case 17: {
        auto* o = new VKStopLineObj;
        o->ID() = c.Int();
        o->LID() = c.Int();
        o->TLID() = c.Int();
        o->SignID() = c.Int();
        o->LinkID() = c.Int();
        return o;
    }
    case 18: {
        auto* o = new VKZebraZoneObj;
        o->ID() = c.Int();
        o->AID() = c.Int();
        o->LinkID() = c.Int();
        return o;
    }
    case 19: {
        auto* o = new VKPedestrianCrossingObj;
        o->ID() = c.Int();
        o->AID() = c.Int();
        o->Type() = c.Int();
        o->BdID() = c.Int();
        o->LinkID() = c.Int();
        return o;
    }
    case 20: {
        auto* o = new VKRoadMarkObj;
        o->ID() = c.Int();
        o->AID() = c.Int();
        o->Type() = c.Text();
        o->LinkID() = c.Int();
        return o;
    }
    case 21: {
        auto* o = new VKGuardrailObj;
        o->ID() = c.Int();
        o->AID() = c.Int();
        o->Type() = c.Int();
        o->LinkID() = c.Int();
        return o;
    }
    case 22: {
        auto* o = new VKWalkerAreaObj;
        o->ID() = c.Int();
        o->AID() = c.Int();
        o->LinkID() = c.Int();
        return o;
    }
    case 23: {
        auto* o = new VKVehicleEntryObj;
        o->ID() = c.Int();
        o->AID() = c.Int();
        o->LinkID() = c.Int();
        return o;
    }
    case 24: {
        auto* o = new VKPoleDataObj;
        o->ID() = c.Int();
        o->PLID() = c.Int();
        o->LinkID() = c.Int();
        return o;
    }
    case 25: {
        auto* o = new VKTelegraphPoleObj;
        o->ID() = c.Int();
        o->PLID() = c.Int();
        o->LinkID() = c.Int();
        return o;
    }
    case 26: {
        auto* o = new VKSignObj;
        o->ID() = c.Int();
        o->VID() = c.Int();
        o->PLID() = c.Int();
        o->Type() = c.Text();
        o->LinkID() = c.Int();
        return o;
    }
    case 27: {
        auto* o = new VKSignalLampObj;
        o->ID() = c.Int();
        o->VID() = c.Int();
        o->PLID() = c.Int();
        o->Type() = c.Int();
        o->LinkID() = c.Int();
        return o;
    }
    case 28: {
        auto* o = new VKStreetLampObj;
        o->ID() = c.Int();
        o->LID() = c.Int();
        o->PLID() = c.Int();
        o->LinkID() = c.Int();
        return o;
    }
    case 29: {
        auto* o = new VKRoadMirrorObj;
        o->ID() = c.Int();
        o->VID() = c.Int();
        o->PLID() = c.Int();
        o->LinkID() = c.Int();
        return o;
    }
    case 30: {
        auto* o = new VKWallSurfaceObj;
        o->ID() = c.Int();
        o->AID() = c.Int();
        o->LinkID() = c.Int();
        return o;
    }
    case 31: {
        auto* o = new VKFenceObj;
        o->ID() = c.Int();
        o->AID() = c.Int();
        o->LinkID() = c.Int();
        return o;
    }
    case 32: {
        auto* o = new VKRailroadCrossingZoneObj;
        o->ID() = c.Int();
        o->AID() = c.Int();
        o->LinkID() = c.Int();
        return o;
    }
    case 33: {
        auto* o = new VKGeneralLineObj;
        o->ID() = c.Int();
        o->LID() = c.Int();
        o->LinkID() = c.Int();
        return o;
    }
    case 34: {
        auto* o = new VKGeneralAreaObj;
        o->ID() = c.Int();
        o->AID() = c.Int();
        o->LinkID() = c.Int();
        return o;
    }
    case 35: {
        auto* o = new VKGeneralVectorObj;
        o->ID() = c.Int();
        o->VID() = c.Int();
        o->LinkID() = c.Int();
        return o;
    }
    case 36: {
        auto* o = new VKGeneralPoleObj;
        o->ID() = c.Int();
        o->PLID() = c.Int();
        o->LinkID() = c.Int();
        return o;
    }
    case 37: {
        auto* o = new VKGeneralBoxObj;
        o->ID() = c.Int();
        o->BID() = c.Int();
        o->LinkID() = c.Int();
        return o;
    }
    // Nothing has been read from the cursor or allocated when an unknown id gets here.
    default:
        return nullptr;
    }
}

namespace {
// Appends x as a VelkoraFieldValue that holds exactly a T. T is the getter's type without const or
// reference, and in_place_type names it outright, so no conversion can choose another: an integer
// is not stored as a real number, and Color keeps its own type.
template <class T>
void Put(std::vector<VelkoraFieldValue>& v, const T& x)
{
    v.emplace_back(std::in_place_type<T>, x);
}
} // namespace

// Lists copies of an object's values in column order, so for kinds 1 to 9 and 11 to 37 value i
// belongs to column i of VelkoraColumns. The kind is the one the object itself reports, not one
// passed in. The vector is empty when the kind is unknown or the object's class does not fit it,
// so its size needs a check before it is indexed by column.
std::vector<VelkoraFieldValue> VelkoraFields(const VKBaseObj& obj)
{
    std::vector<VelkoraFieldValue> v;
    switch (obj.GetFileTypeId()) {
    // Kind 0 has nothing but the ID of the base class to show. The result is one value, although
    // VelkoraColumns(0) has no columns to pair it with.
    case 0:
        Put(v, obj.ID());
        break;
    case 10: {
        // A cast to a reference throws std::bad_cast when the object is of another class, where
        // the pointer casts below lead to an empty list. It yields two values, again without a
        // column table.
        auto& o = dynamic_cast<const VKInstBaseObj&>(obj);
        Put(v, o.ID());
        Put(v, o.LinkID());
        break;
    }
    case 1: {
        // Null if the object reports kind 1 without being a VKPointObj; the break then leaves v
        // empty. The numbered cases after this one guard themselves in the same way. A class
        // derived from VKPointObj passes the cast, but fields it adds are not listed.
        auto* o = dynamic_cast<const VKPointObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->B());
        Put(v, o->L());
        Put(v, o->H());
        Put(v, o->Bx());
        Put(v, o->Ly());
        Put(v, o->Ref());
        Put(v, o->MCode1());
        Put(v, o->MCode2());
        Put(v, o->MCode3());
        break;
    }
    case 2: {
        auto* o = dynamic_cast<const VKLineObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->BPID());
        Put(v, o->FPID());
        Put(v, o->BLID());
        Put(v, o->FLID());
        break;
    }
    case 3: {
        auto* o = dynamic_cast<const VKAreaObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->SLID());
        Put(v, o->ELID());
        break;
    }
    case 4: {
        auto* o = dynamic_cast<const VKVectorObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->PID());
        Put(v, o->Hang());
        Put(v, o->Vang());
        break;
    }
    case 5: {
        auto* o = dynamic_cast<const VKPoleObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->VID());
        Put(v, o->Length());
        Put(v, o->Dim());
        break;
    }
    case 6: {
        auto* o = dynamic_cast<const VKBoxObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->PID1());
        Put(v, o->PID2());
        Put(v, o->PID3());
        Put(v, o->PID4());
        Put(v, o->Heigth());
        break;
    }
    case 7: {
        auto* o = dynamic_cast<const VKDtlaneObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->Dist());
        Put(v, o->PID());
        Put(v, o->Dir());
        Put(v, o->Apara());
        Put(v, o->R());
        Put(v, o->Slope());
        Put(v, o->Cant());
        Put(v, o->LW());
        Put(v, o->RW());
        break;
    }
    case 8: {
        auto* o = dynamic_cast<const VKNodeObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->PID());
        break;
    }
    case 9: {
        auto* o = dynamic_cast<const VKLaneObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->DID());
        Put(v, o->BLID());
        Put(v, o->FLID());
        Put(v, o->BNID());
        Put(v, o->FNID());
        Put(v, o->JCT());
        Put(v, o->BLID2());
        Put(v, o->BLID3());
        Put(v, o->BLID4());
        Put(v, o->FLID2());
        Put(v, o->FLID3());
        Put(v, o->FLID4());
        Put(v, o->ClossID());
        // Value 15 of 17, so Span is v[14]; LCnt and Lno follow as v[15] and v[16].
        Put(v, o->Span());
        Put(v, o->LCnt());
        Put(v, o->Lno());
        break;
    }
    case 11: {
        auto* o = dynamic_cast<const VKRoadEdgeObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->LID());
        // From kind 11 on, LinkID comes last, but its index varies: v[2] here and v[5] for kind
        // 13. In a list that is not empty, v.back() finds it for all of these kinds.
        Put(v, o->LinkID());
        break;
    }
    case 12: {
        auto* o = dynamic_cast<const VKGutterObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->AID());
        Put(v, o->Type());
        Put(v, o->LinkID());
        break;
    }
    case 13: {
        auto* o = dynamic_cast<const VKCurbStoneObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->LID());
        Put(v, o->Heigth());
        Put(v, o->Width());
        Put(v, o->Dir());
        Put(v, o->LinkID());
        break;
    }
    case 14: {
        auto* o = dynamic_cast<const VKCrossingAreaObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->AID());
        Put(v, o->LinkID());
        break;
    }
    case 15: {
        auto* o = dynamic_cast<const VKShoulderConcreteObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->LID());
        Put(v, o->LinkID());
        break;
    }
    case 16: {
        auto* o = dynamic_cast<const VKWhiteLineObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->LID());
        Put(v, o->Width());
        Put(v, o->Color());
        Put(v, o->Type());
        Put(v, o->LinkID());
        break;
    }
    case 17: {
        auto* o = dynamic_cast<const VKStopLineObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->LID());
        Put(v, o->TLID());
        Put(v, o->SignID());
        Put(v, o->LinkID());
        break;
    }
    case 18: {
        auto* o = dynamic_cast<const VKZebraZoneObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->AID());
        Put(v, o->LinkID());
        break;
    }
    case 19: {
        auto* o = dynamic_cast<const VKPedestrianCrossingObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->AID());
        Put(v, o->Type());
        Put(v, o->BdID());
        Put(v, o->LinkID());
        break;
    }
    case 20: {
        auto* o = dynamic_cast<const VKRoadMarkObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->AID());
        // Stored as text, while v[2] of kind 12 or 21, also called Type, is an integer. Code that
        // reads v[2] has to look at the column type or at what the value holds first.
        Put(v, o->Type());
        Put(v, o->LinkID());
        break;
    }
    case 21: {
        auto* o = dynamic_cast<const VKGuardrailObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->AID());
        Put(v, o->Type());
        Put(v, o->LinkID());
        break;
    }
    case 22: {
        auto* o = dynamic_cast<const VKWalkerAreaObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->AID());
        Put(v, o->LinkID());
        break;
    }
    case 23: {
        auto* o = dynamic_cast<const VKVehicleEntryObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->AID());
        Put(v, o->LinkID());
        break;
    }
    case 24: {
        auto* o = dynamic_cast<const VKPoleDataObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->PLID());
        Put(v, o->LinkID());
        break;
    }
    case 25: {
        auto* o = dynamic_cast<const VKTelegraphPoleObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->PLID());
        Put(v, o->LinkID());
        break;
    }
    case 26: {
        auto* o = dynamic_cast<const VKSignObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->VID());
        Put(v, o->PLID());
        Put(v, o->Type());
        Put(v, o->LinkID());
        break;
    }
    case 27: {
        auto* o = dynamic_cast<const VKSignalLampObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->VID());
        Put(v, o->PLID());
        Put(v, o->Type());
        Put(v, o->LinkID());
        break;
    }
    case 28: {
        auto* o = dynamic_cast<const VKStreetLampObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->LID());
        Put(v, o->PLID());
        Put(v, o->LinkID());
        break;
    }
    case 29: {
        auto* o = dynamic_cast<const VKRoadMirrorObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->VID());
        Put(v, o->PLID());
        Put(v, o->LinkID());
        break;
    }
    case 30: {
        auto* o = dynamic_cast<const VKWallSurfaceObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->AID());
        Put(v, o->LinkID());
        break;
    }
    case 31: {
        auto* o = dynamic_cast<const VKFenceObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->AID());
        Put(v, o->LinkID());
        break;
    }
    case 32: {
        auto* o = dynamic_cast<const VKRailroadCrossingZoneObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->AID());
        Put(v, o->LinkID());
        break;
    }
    case 33: {
        auto* o = dynamic_cast<const VKGeneralLineObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->LID());
        Put(v, o->LinkID());
        break;
    }
    case 34: {
        auto* o = dynamic_cast<const VKGeneralAreaObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->AID());
        Put(v, o->LinkID());
        break;
    }
    case 35: {
        auto* o = dynamic_cast<const VKGeneralVectorObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->VID());
        Put(v, o->LinkID());
        break;
    }
    case 36: {
        auto* o = dynamic_cast<const VKGeneralPoleObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->PLID());
        Put(v, o->LinkID());
        break;
    }
    case 37: {
        auto* o = dynamic_cast<const VKGeneralBoxObj*>(&obj);
        if (!o)
            break;
        Put(v, o->ID());
        Put(v, o->BID());
        Put(v, o->LinkID());
        break;
    }
    // Gives the same empty list as a failed cast above, so the vector alone does not tell a caller
    // which of the two happened.
    default:
        break;
    }
    return v;
}

// The column list of every table, typed here from the format's table descriptions and not
// from the reader's generated tables, and a record read through each of them.
#include <sstream>

#include <gtest/gtest.h>

#include "MapFolder.h"
#include "VelkoraRoad.h"

namespace {

// Columns in file order: name, then i (int), r (real), c (character) or s (string).
const std::pair<int, const char*> kFormat[] = {
    {1, "ID i B r L r H r Bx r Ly r Ref i MCode1 i MCode2 i MCode3 i"},
    {2, "ID i BPID i FPID i BLID i FLID i"},
    {3, "ID i SLID i ELID i"},
    {4, "ID i PID i Hang r Vang r"},
    {5, "ID i VID i Length r Dim r"},
    {6, "ID i PID1 i PID2 i PID3 i PID4 i Heigth r"},
    {7, "ID i Dist r PID i Dir r Apara r R r Slope r Cant r LW r RW r"},
    {8, "ID i PID i"},
    {9, "ID i DID i BLID i FLID i BNID i FNID i JCT i BLID2 i BLID3 i BLID4 i FLID2 i FLID3 i FLID4 i "
        "ClossID i Span r LCnt i Lno i"},
    {11, "ID i LID i LinkID i"},
    {12, "ID i AID i Type i LinkID i"},
    {13, "ID i LID i Heigth r Width r Dir i LinkID i"},
    {14, "ID i AID i LinkID i"},
    {15, "ID i LID i LinkID i"},
    {16, "ID i LID i Width r Color c Type i LinkID i"},
    {17, "ID i LID i TLID i SignID i LinkID i"},
    {18, "ID i AID i LinkID i"},
    {19, "ID i AID i Type i BdID i LinkID i"},
    {20, "ID i AID i Type s LinkID i"},
    {21, "ID i AID i Type i LinkID i"},
    {22, "ID i AID i LinkID i"},
    {23, "ID i AID i LinkID i"},
    {24, "ID i PLID i LinkID i"},
    {25, "ID i PLID i LinkID i"},
    {26, "ID i VID i PLID i Type s LinkID i"},
    {27, "ID i VID i PLID i Type i LinkID i"},
    {28, "ID i LID i PLID i LinkID i"},
    {29, "ID i VID i PLID i LinkID i"},
    {30, "ID i AID i LinkID i"},
    {31, "ID i AID i LinkID i"},
    {32, "ID i AID i LinkID i"},
    {33, "ID i LID i LinkID i"},
    {34, "ID i AID i LinkID i"},
    {35, "ID i VID i LinkID i"},
    {36, "ID i PLID i LinkID i"},
    {37, "ID i BID i LinkID i"},
};

// One expected column: its name and its type letter from kFormat.
struct Column
{
    std::string name;
    char type;
};

// Reads the text as pairs of words separated by blanks, so "ID i B r" gives {ID, i} and {B, r}. A
// last name without a type letter ends the loop and is dropped, so every name in kFormat needs its
// letter.
std::vector<Column> Parse(const char* text)
{
    std::vector<Column> out;
    std::istringstream s(text);
    for (std::string name, type; s >> name >> type;)
        out.push_back({name, type[0]});
    return out;
}

// Puts the reader's column type into the letters of kFormat so that the two can be compared.
// Whatever is not Int, Real or Char counts as a string.
char TypeLetter(VelkoraColumnType t)
{
    switch (t) {
    case VelkoraColumnType::Int:
        return 'i';
    case VelkoraColumnType::Real:
        return 'r';
    case VelkoraColumnType::Char:
        return 'c';
    default:
        return 's';
    }
}

} // namespace

// Compares names, types and order of the reader's columns with kFormat, kind by kind.
TEST(VelkoraColumns, EveryTableHasTheFormatsColumns)
{
    // The loop below only visits the kinds in kFormat; comparing the totals also catches a kind
    // that the reader has and kFormat lacks.
    EXPECT_EQ(std::size(kFormat), VelkoraKinds().size());
    for (const auto& [id, text] : kFormat) {
        const std::vector<Column> want = Parse(text);
        const auto got = VelkoraColumns(id);
        // Must stop the test on a mismatch, since the next loop indexes got by the size of want.
        ASSERT_EQ(got.size(), want.size()) << "kind " << id;
        for (size_t k = 0; k < want.size(); ++k) {
            EXPECT_EQ(got[k].Name, want[k].name) << "kind " << id << " column " << k + 1;
            EXPECT_EQ(TypeLetter(got[k].Type), want[k].type) << "kind " << id << " column " << want[k].name;
        }
    }
}

// A line whose column k holds k + 1 (a letter for characters and strings) reads into the
// object field of that column.
TEST(VelkoraColumns, RecordsFillTheFieldsInColumnOrder)
{
    // One folder serves all kinds; each pass overwrites t.csv.
    MapFolder f;
    for (const auto& [id, text] : kFormat) {
        const std::vector<Column> cols = Parse(text);
        std::string line;
        for (size_t k = 0; k < cols.size(); ++k) {
            line += k ? "," : "";
            // Every column gets a value of its own, so two swapped fields show up. Kind 16 gives
            // "1,2,3,d,5,6", where the fourth column is the character Color, and kind 20 gives
            // "1,2,c,4".
            line += cols[k].type == 'c' || cols[k].type == 's' ? std::string(1, char('a' + k))
                                                               : std::to_string(k + 1);
        }
        // The first line is taken as the header, so the record has to be the second one.
        f.Write("t.csv", "header\n" + line + "\n");
        VelkoraFileData d;
        ASSERT_EQ(VelkoraFileRead().ReadFile(f.WFile("t.csv").c_str(), id, &d), 0) << id;
        ASSERT_EQ(d.Count(), 1) << id;
        const std::vector<VelkoraFieldValue> fields = VelkoraFields(*d.Get(0));
        // Guards fields[k] below, and fails if the object exposes more or fewer fields than the
        // file has columns.
        ASSERT_EQ(fields.size(), cols.size()) << "kind " << id;
        for (size_t k = 0; k < cols.size(); ++k) {
            const VelkoraFieldValue& v = fields[k];
            const std::string where = "kind " + std::to_string(id) + " column " + cols[k].name;
            switch (cols[k].type) {
            case 'i':
                // The held type is asserted first because std::get throws on any other
                // alternative, which would end the test without saying which column was wrong.
                ASSERT_TRUE(std::holds_alternative<int>(v)) << where;
                EXPECT_EQ(std::get<int>(v), static_cast<int>(k + 1)) << where;
                break;
            case 'r':
                ASSERT_TRUE(std::holds_alternative<double>(v)) << where;
                // Exact comparison is fine here: small whole numbers have an exact double value.
                EXPECT_EQ(std::get<double>(v), static_cast<double>(k + 1)) << where;
                break;
            case 'c':
                ASSERT_TRUE(std::holds_alternative<char>(v)) << where;
                EXPECT_EQ(std::get<char>(v), char('a' + k)) << where;
                break;
            default:
                ASSERT_TRUE(std::holds_alternative<std::wstring>(v)) << where;
                // Strings come back decoded, so the expected letter is built as a wide character.
                EXPECT_EQ(std::get<std::wstring>(v), std::wstring(1, wchar_t('a' + k))) << where;
            }
        }
    }
}

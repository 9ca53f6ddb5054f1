// Tables are read piece by piece: whatever the size of the pieces, a table reads as it does
// in one piece (records, lines, extra fields and diagnostics).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MapFolder.h"
#include "VelkoraObjTesting.h"
#include "VelkoraRoad.h"

namespace {

struct Read
{
    int result = 0;
    std::vector<std::vector<VelkoraFieldValue>> records;
    std::vector<int> lines;
    std::vector<std::vector<std::wstring>> extras;
    std::vector<std::wstring> diagnostics; // line, column and reason
};

Read ReadTable(const MapFolder& f, const std::string& name, int id, int threads)
{
    VelkoraFileRead reader;
    reader.SetThreadCount(threads);
    VelkoraFileData data;
    Read r;
    r.result = reader.ReadFile(f.WFile(name).c_str(), id, &data);
    for (int i = 0; i < data.Count(); ++i) {
        r.records.push_back(VelkoraFields(*data.Get(i)));
        r.lines.push_back(data.LineOf(i));
        r.extras.push_back(data.ExtraValues(i));
    }
    for (const VelkoraDiagnostic& d : data.Diagnostics())
        r.diagnostics.push_back(std::to_wstring(d.Line) + L":" + std::to_wstring(d.Column) + L" " + d.Reason);
    return r;
}

} // namespace

TEST(VelkoraReadPieces, AnyPieceSizeReadsAsOnePiece)
{
    // Lone CRs, CR LF, blank lines, a NUL, bad numbers, a line far longer than a piece, an
    // extra column, and a last line without its end.
    const std::string longField(300, '9');
    const struct
    {
        const char* name;
        int id;
        std::string text;
    } tables[] = {
        {"lines.csv", 2,
         "ID,BPID,FPID,BLID,FLID,Note\r1,1,2,0,0,a\r2,2,3,0,0,b\r\n\n3,3,x,0,0\n4,4,5,0,0," + longField +
             "\r\n\r5,5" + std::string("\0", 1) + "6,0,0\n6,6,7,0,0,z\r\r\n7,7,8"},
        {"lone-cr-end.csv", 8, "ID,PID\r1,2\r2,3\r"},
        {"white.csv", 16,
         "ID,LID,Width,Color,Type,LinkID\n1,1,0.15,W,0,0\n2,2,1e999,Y,1,0\n" + longField + ",3,0.1,W,2,0\n"},
    };
    MapFolder f;
    for (const auto& t : tables)
        f.Write(t.name, t.text);
    for (const auto& t : tables) {
        const Read whole = ReadTable(f, t.name, t.id, 1);
        ASSERT_EQ(whole.result, 0) << t.name;
        ASSERT_GE(whole.records.size(), 2u) << t.name;
        for (unsigned long bytes : {1ul, 2ul, 3ul, 5ul, 8ul, 13ul, 64ul}) {
            for (int threads : {1, 4}) {
                VelkoraReadPieceBytesForTesting pieces(bytes);
                const Read r = ReadTable(f, t.name, t.id, threads);
                const std::string what = std::string(t.name) + ", pieces of " + std::to_string(bytes) +
                                         ", threads " + std::to_string(threads);
                EXPECT_EQ(r.result, whole.result) << what;
                EXPECT_EQ(r.records, whole.records) << what;
                EXPECT_EQ(r.lines, whole.lines) << what;
                EXPECT_EQ(r.extras, whole.extras) << what;
                EXPECT_EQ(r.diagnostics, whole.diagnostics) << what;
            }
        }
    }
}

TEST(VelkoraReadPieces, LinesAndNulAcrossPieces)
{
    // What the one-piece read gives, spelled out: lone CR and CR LF end lines, the NUL's line
    // is counted from the file's start.
    MapFolder f;
    f.Write("node.csv", std::string("ID,PID\r1,10\r\n2,20\r3,3\0", 22) + "0\n4,40");
    VelkoraReadPieceBytesForTesting pieces(2);
    const Read r = ReadTable(f, "node.csv", 8, 4);
    ASSERT_EQ(r.result, 0);
    ASSERT_EQ(r.records.size(), 4u);
    const int pids[] = {10, 20, 3, 40};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::get<int>(r.records[static_cast<size_t>(i)][1]), pids[i]) << i;
        EXPECT_EQ(r.lines[static_cast<size_t>(i)], i + 2) << i;
    }
    ASSERT_FALSE(r.diagnostics.empty());
    EXPECT_EQ(r.diagnostics[0], L"4:0 NUL byte: binary data in a text table");
}

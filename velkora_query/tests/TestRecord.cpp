/*
 * Checks how a single record is shown to a reader: its fields as text, its geometry, its
 * references as chains of names, and the search that leads from typed words to a record. Each test
 * builds a QueryMap from SmallMap, sometimes with changed files, takes record keys from it and
 * compares the results with values worked out by hand. The last test needs no map and covers the
 * escaping of text for one-line output.
 */
#include <cmath>

#include "QueryFixture.h"

namespace {

// The asterisk marks a field that is not among the kind's own columns, so the expected strings
// show where the extra ones begin.
std::wstring FieldsText(const std::vector<VelkoraFieldText>& fields)
{
    std::wstring s;
    for (const VelkoraFieldText& f : fields)
        s += f.Name + L"=" + f.Value + (f.Extra ? L"*" : L"") + L";";
    return s;
}

} // namespace

TEST(Record, FieldsByColumnNameInTheirFileForm)
{
    auto files = SmallMap();
    // Nine decimals, signs and a fraction below 1: each has to come back as written, neither
    // rounded nor padded.
    files["point.csv"] += "7,35.123456789,139.5,-0.25,-1234.5,0.1,9,1,2,3\n";
    files["idx.csv"] += "7,P001,whiteline.csv\n";
    files["whiteline.csv"] = "ID,LID,Width,Color,Type,LinkID\n5,5,0.25,Y,1,1\n";
    // Real lane tables carry more columns than the kind's own: they come last, as text.
    files["lane.csv"] =
        "ID,DID,BLID,FLID,BNID,FNID,JCT,BLID2,BLID3,BLID4,FLID2,FLID3,FLID4,ClossID,Span,LCnt,Lno,"
        "LaneType,LimitVel\n"
        "1,1,0,2,1,2,0,0,0,0,0,0,0,1,14.142,1,1,0,40\n"
        "2,1,1,0,2,3,0,0,0,0,0,0,0,0,10,1,1,1\n";
    QueryMap map(files);
    const VelkoraRefGraph& g = map.Graph();
    EXPECT_EQ(FieldsText(VelkoraRecordFields(g, map.Key(L"point.csv", 7))),
              L"ID=7;B=35.123456789;L=139.5;H=-0.25;Bx=-1234.5;Ly=0.1;Ref=9;MCode1=1;MCode2=2;MCode3=3;");
    EXPECT_EQ(FieldsText(VelkoraRecordFields(g, map.Key(L"whiteline.csv", 5))),
              L"ID=5;LID=5;Width=0.25;Color=Y;Type=1;LinkID=1;");
    EXPECT_EQ(FieldsText(VelkoraRecordFields(g, map.Key(L"sign.csv", 1))),
              L"ID=1;VID=1;PLID=1;Type=stop;LinkID=1;");
    EXPECT_EQ(FieldsText(VelkoraRecordFields(g, map.Key(L"lane.csv", 1))),
              L"ID=1;DID=1;BLID=0;FLID=2;BNID=1;FNID=2;JCT=0;BLID2=0;BLID3=0;BLID4=0;FLID2=0;FLID3=0;FLID4=0;"
              L"ClossID=1;Span=14.142;LCnt=1;Lno=1;LaneType=0*;LimitVel=40*;");
    const auto lane2 = VelkoraRecordFields(g, map.Key(L"lane.csv", 2));
    // 17 own columns and 2 extra ones. Row 2 stops after LaneType, so LimitVel keeps its place at
    // index 18 with an empty value.
    ASSERT_EQ(lane2.size(), 19u);
    EXPECT_EQ(lane2[17].Value, L"1");
    EXPECT_EQ(lane2[18].Value, L"");
    // A default key names no record and gives no fields instead of failing.
    EXPECT_TRUE(VelkoraRecordFields(g, {}).empty());
    const VKBaseObj* lane = g.Object(map.Key(L"lane.csv", 1));
    ASSERT_NE(lane, nullptr);
    // std::get throws if the value holds another type, so these two lines also prove that ClossID
    // is kept as int and Span as double.
    EXPECT_EQ(std::get<int>(*VelkoraFieldByName(*lane, "ClossID")), 1);
    EXPECT_EQ(std::get<double>(*VelkoraFieldByName(*lane, "Span")), 14.142);
    EXPECT_FALSE(VelkoraFieldByName(*lane, "Nope").has_value());
}

TEST(Record, GeometryOfEachShape)
{
    QueryMap map(SmallMap());
    const VelkoraRefGraph& g = map.Graph();
    struct Case
    {
        std::wstring file;
        int id;
        size_t points;
        double length; // -1: none
        double area;   // -1: none
        double minH, maxH;
    };
    // Lane 1 is measured between the points of its nodes, (0, 0) and (10, 10), which gives the
    // root of 200, about 14.14214. A Span rounded to 14.142 would miss the tolerance of 1e-9. The
    // area is the 10 by 10 square. A box has four points but neither length nor area, and a sign
    // takes its one point from its vector.
    const Case cases[] = {
        {L"point.csv", 6, 1, -1, -1, 4.5, 4.5},
        {L"line.csv", 1, 2, 10, -1, 1, 1},
        {L"area.csv", 1, 4, -1, 100, 1, 1},
        {L"lane.csv", 1, 2, std::sqrt(200.0), -1, 1, 1},   // node 1 (point 1) to node 2 (point 3)
        {L"道路縁.csv", 1, 2, std::sqrt(200.0), -1, 1, 1}, // on the diagonal
        {L"crosswalk.csv", 1, 4, -1, 100, 1, 1},
        {L"pole.csv", 1, 1, -1, -1, 2, 2}, // through vector 1 to point 5
        {L"sign.csv", 1, 1, -1, -1, 2, 2},
        {L"box.csv", 1, 4, -1, -1, 1, 1},
        {L"gbox.csv", 1, 4, -1, -1, 1, 1},
        {L"stopline.csv", 1, 2, std::sqrt(200.0), -1, 1, 1},
    };
    for (const Case& c : cases) {
        const std::string name = VelkoraToUtf8(c.file) + " " + std::to_string(c.id);
        const VelkoraRecordGeometry geo = VelkoraGeometry(g, map.Key(c.file, c.id));
        EXPECT_TRUE(geo.Complete) << name;
        EXPECT_EQ(geo.Points.size(), c.points) << name;
        // With -1 the comparison is false, so the shape has to say that it has no length; the
        // number itself is looked at only where one is expected. The area works the same way.
        EXPECT_EQ(geo.HasLength, c.length >= 0) << name;
        if (c.length >= 0) {
            EXPECT_NEAR(geo.Length, c.length, 1e-9) << name;
        }
        EXPECT_EQ(geo.HasArea, c.area >= 0) << name;
        if (c.area >= 0) {
            EXPECT_NEAR(geo.Area, c.area, 1e-9) << name;
        }
        // Heights are picked from the points, not calculated, so they are compared exactly.
        EXPECT_EQ(geo.MinH, c.minH) << name;
        EXPECT_EQ(geo.MaxH, c.maxH) << name;
    }
    // The square's outline in order, without its start again.
    const VelkoraRecordGeometry square = VelkoraGeometry(g, map.Key(L"area.csv", 1));
    std::vector<int> ids;
    for (const VelkoraMapPoint& p : square.Points)
        ids.push_back(p.Id);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));
}

TEST(Record, ReferencesReadAsText)
{
    auto files = SmallMap();
    files["lane.csv"] =
        "ID,DID,BLID,FLID,BNID,FNID,JCT,BLID2,BLID3,BLID4,FLID2,FLID3,FLID4,ClossID,Span,LCnt,Lno\n"
        "1,1,0,2,1,2,0,0,0,0,0,0,0,1,14.142,1,1\n"
        "2,1,1,0,2,99,0,0,0,0,0,0,0,0,10,1,1\n";
    QueryMap map(files);
    const VelkoraRefGraph& g = map.Graph();
    std::vector<std::wstring> lane1, lane2, sign;
    for (const VelkoraRef& r : g.References(map.Key(L"lane.csv", 1)))
        lane1.push_back(VelkoraDescribeRef(g, r));
    for (const VelkoraRef& r : g.References(map.Key(L"lane.csv", 2)))
        lane2.push_back(VelkoraDescribeRef(g, r));
    for (const VelkoraRef& r : g.References(map.Key(L"sign.csv", 1)))
        sign.push_back(VelkoraDescribeRef(g, r));
    // A chain is followed until it reaches a point, whose coordinates end the text, while a lane
    // or an intersection ends it at once. Fields with value 0 give no entry: lane 1 has BLID 0,
    // and no BLID is listed.
    EXPECT_EQ(lane1, (std::vector<std::wstring>{L"DID → dtlane 1 → point 1 (0, 0, 1)", L"FLID → lane 2",
                                                L"BNID → node 1 → point 1 (0, 0, 1)",
                                                L"FNID → node 2 → point 3 (10, 10, 1)",
                                                L"ClossID → intersection 1"}));
    // ClossID is 0 in lane 2 and gives no reference, which leaves FNID as the last one. A missing
    // target is still named by its kind and id.
    EXPECT_EQ(lane2.back(), L"FNID → node 99 (missing)");
    EXPECT_EQ(sign, (std::vector<std::wstring>{L"VID → vector 1 → point 5 (20, 0, 2)",
                                               L"PLID → pole 1 → vector 1 → point 5 (20, 0, 2)",
                                               L"LinkID → lane 1"}));
    EXPECT_EQ(VelkoraDescribeRecord(g, map.Key(L"point.csv", 6)), L"point 6 (20, 5, 4.5)");
    EXPECT_EQ(VelkoraDescribeRecord(g, map.Key(L"crosswalk.csv", 2)), L"crosswalk 2");
}

TEST(Record, SearchByTableAndId)
{
    QueryMap map(SmallMap());
    const VelkoraRefGraph& g = map.Graph();
    using S = VelkoraSearchStatus;
    struct Case
    {
        std::wstring query;
        S status;
        std::vector<std::pair<std::wstring, int>> hits;
    };
    // A table can be named by file name, with or without its ending, by index code or by kind
    // name, in upper or lower case, with a blank or a colon before the id. A number alone returns
    // the record with that id from each table that has one. Id 0 is a proper query that finds
    // nothing, whereas a negative id is a bad query.
    const Case cases[] = {
        {L"lane 2", S::Found, {{L"lane.csv", 2}}},
        {L"lane.csv 1", S::Found, {{L"lane.csv", 1}}},
        {L"  LANE:2 ", S::Found, {{L"lane.csv", 2}}},
        {L"point 6", S::Found, {{L"point.csv", 6}}},
        {L"roadedge 1", S::Found, {{L"道路縁.csv", 1}}},
        {L"R001 1", S::Found, {{L"道路縁.csv", 1}}},
        {L"道路縁 1", S::Found, {{L"道路縁.csv", 1}}},
        {L"pedestriancrossing 2", S::Found, {{L"crosswalk.csv", 2}}},
        {L"generalbox 1", S::Found, {{L"gbox.csv", 1}}},
        {L"3", S::Found, {{L"point.csv", 3}, {L"line.csv", 3}, {L"node.csv", 3}}},
        {L"lane 77", S::NotFound, {}},
        {L"lane 0", S::NotFound, {}},
        {L"whiteline 5", S::UnknownTable, {}},
        {L"lane x", S::BadQuery, {}},
        {L"lane -2", S::BadQuery, {}},
        {L"a b 3", S::BadQuery, {}},
        {L"   ", S::Empty, {}},
    };
    for (const Case& c : cases) {
        const VelkoraSearchResult r = VelkoraSearch(g, c.query);
        const std::string name = VelkoraToUtf8(c.query);
        EXPECT_EQ(r.Status, c.status) << name;
        std::vector<std::pair<std::wstring, int>> hits;
        for (VelkoraRecordKey k : r.Hits)
            hits.push_back({g.Table(k.Table).FileName, g.Object(k)->ID()});
        EXPECT_EQ(hits, c.hits) << name;
    }
    // A search that finds nothing still returns the table and id it understood, so that a message
    // can name them.
    EXPECT_EQ(VelkoraSearch(g, L"lane 77").Table, L"lane");
    EXPECT_EQ(VelkoraSearch(g, L"lane 77").Id, 77);
}

TEST(Record, LineTextKeepsOneLineAndNoTerminalControl)
{
    EXPECT_EQ(VelkoraLineText(L"白線.csv"), "白線.csv");
    // Read the expected text as a, \x0d, b, \x0a, c: the b and c after the escapes are letters of
    // the input, not hex digits. Control characters and 0x7f are escaped, while other text passes
    // as UTF-8.
    EXPECT_EQ(VelkoraLineText(L"a\rb\nc"), "a\\x0db\\x0ac");
    EXPECT_EQ(VelkoraLineText(L"\x1b[31mred\x7f"), "\\x1b[31mred\\x7f");
    EXPECT_EQ(VelkoraLineText(L"tab\there"), "tab\\x09here");
}

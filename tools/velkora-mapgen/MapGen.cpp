/*
 * Generates a grid town of roads, lanes, signs and markings in memory and writes it as linked CSV
 * tables. ParseMapGenArgs fills the options; GenerateTown builds a Town, picks file names for the
 * chosen layout and writes the files. Inside Town, road segments leave their lane runs in two
 * arrays indexed by intersection and arm; intersections read those arrays, add connecting lanes
 * and patch the links at both ends. Rows become Table text as they are made, except lanes, which
 * wait in a vector until their links are final. Ids are running numbers and random values come
 * from one generator, so call order shapes the output.
 */
#include "MapGen.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "VelkoraRoad.h"

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Radius written where the path is straight and the true radius would be infinite. TurnPath also
// falls back to it when the curvature is below 1e-9, instead of dividing by nearly zero.
constexpr double kStraightR = 90000000000.0;

// Block spacing, the distance from an intersection centre to where its arms' lanes begin,
// lane offset from the road centre, carriageway half width, road edge, sidewalk outer edge.
constexpr double kBlock = 100.0;
constexpr double kMouth = 12.0;
// The same 1.75 serves as half the lane width in MakeStation, so a lane reaches from the road
// centre at 0 to kCarriage at 3.5. Changing only one of the two constants would part the lanes
// from the painted edge lines.
constexpr double kLaneOffset = 1.75;
constexpr double kCarriage = 3.5;
constexpr double kEdge = 4.0;
constexpr double kWalkOuter = 7.0;
constexpr double kStation = 4.0;

// Plane coordinates of the town's south-west corner, far from the origin as in real maps.
constexpr double kNorth0 = 104250.0;
constexpr double kEast0 = -96500.0;

// Snaps v to the nearest multiple of unit: 12.3456 with unit 0.001 gives 12.346.
double Round(double v, double unit)
{
    double r = std::round(v / unit) * unit;
    return r == 0.0 ? 0.0 : r; // no "-0"
}

struct V2
{
    double e = 0, n = 0;
    V2 operator+(V2 o) const { return {e + o.e, n + o.n}; }
    V2 operator-(V2 o) const { return {e - o.e, n - o.n}; }
    V2 operator*(double s) const { return {e * s, n * s}; }
    bool operator==(const V2& o) const { return e == o.e && n == o.n; }
};
// A quarter turn counterclockwise: north (0, 1) gives west (-1, 0). The length is kept, so a unit
// heading gives a unit sideways vector, and offsets along it are in metres.
V2 Left(V2 h) { return {-h.n, h.e}; }
double Length(V2 v) { return std::hypot(v.e, v.n); }

// Direction angle in the drawing frame (from the east axis toward north), in [0, 2pi).
double DirAngle(V2 h)
{
    double a = std::atan2(h.n, h.e);
    // atan2 gives negative angles for headings with a southward part; due south is -pi/2 and
    // becomes 3pi/2.
    return a < 0 ? a + 2 * kPi : a;
}

// Azimuth from north toward east in packed degree-minute-second form (ddd.mmss).
double AzimuthDms(V2 h)
{
    // The arguments are swapped compared with DirAngle, so 0 is north and the angle grows
    // clockwise. Only the ratio of the components counts, so h need not be a unit vector.
    double deg = std::atan2(h.e, h.n) * 180.0 / kPi;
    if (deg < 0)
        deg += 360.0;
    // Rounding before the split keeps the minutes below 60, and the modulo sends 359.995 degrees,
    // which rounds to 21600 minutes, to 0 instead of 360.
    int total = static_cast<int>(std::lround(deg * 60.0)) % (360 * 60); // whole minutes
    // For 45.5 degrees the total is 2730 minutes, which gives 45 + 30 / 100 = 45.3. The seconds
    // digits stay zero.
    return Round(total / 60 + (total % 60) / 100.0, 0.0001);
}

// splitmix64: small, fast and the same on every platform.
class Rng
{
public:
    explicit Rng(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E5ull) {}
    uint64_t Next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The shift keeps 53 bits, as many as a double holds exactly, and scaling by 2^-53 turns them
    // into a fraction in [0, 1).
    double Uniform(double lo, double hi) { return lo + (hi - lo) * ((Next() >> 11) * 0x1.0p-53); }
    // n must be positive because it is the divisor. The modulo favours low results slightly, which
    // does not show for an n as small as the number of mark texts.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }

private:
    uint64_t m_state;
};

// One CSV table being written; each row must fill exactly the kind's columns.
class Table
{
public:
    // The id counts as a column: Begin and BeginId write it through Int, so it is the first of the
    // m_columns fields that End checks.
    explicit Table(int fileTypeId) : m_id(fileTypeId), m_columns(VelkoraColumns(fileTypeId).size())
    {
        bool first = true;
        for (const VelkoraColumn& c : VelkoraColumns(fileTypeId)) {
            if (!first)
                m_text += ',';
            m_text += c.Name;
            first = false;
        }
        m_text += '\n';
    }
    int Id() const { return m_id; }
    int Records() const { return m_next - 1; }
    // Records written, those with chosen ids included; the last one is on line Rows() + 1.
    int Rows() const { return m_next - 1 + m_extra; }
    const std::string& Text() const { return m_text; }

    // Starts a record with its id (ids run 1, 2, 3 ... in each table) and returns the id.
    int Begin()
    {
        // The count is reset at the start of a row, so a row closed early by EndLine does not
        // upset the count of the next one.
        m_fields = 0;
        Int(m_next);
        return m_next;
    }
    Table& Int(long long v)
    {
        Sep();
        // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run
        // out of room.
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        m_text.append(buf, r.ptr);
        return *this;
    }
    // A real with at most `decimals` digits after the point, trailing zeros dropped.
    Table& Real(double v, int decimals = 3)
    {
        Sep();
        char buf[400];
        // to_chars ignores the locale, so the decimal point is a dot everywhere. The buffer holds
        // even the largest double, which has 309 digits before the point, plus a sign and the few
        // decimals used here.
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
        char* end = r.ptr;
        // Zeros are cut only behind a decimal point, so 2.500 becomes 2.5 while 100 written with
        // no decimals keeps its zeros.
        if (std::find(buf, end, '.') != end) {
            while (end[-1] == '0')
                --end;
            if (end[-1] == '.')
                --end;
        }
        // A small negative such as -0.0004 prints as -0.000 with three decimals and is trimmed to
        // -0, which is written as plain 0.
        if (end - buf == 2 && buf[0] == '-' && buf[1] == '0')
            m_text += '0';
        else
            m_text.append(buf, end);
        return *this;
    }
    Table& Char(char c)
    {
        Sep();
        m_text += c;
        return *this;
    }
    Table& Text(const std::string& bytes)
    {
        Sep();
        // The bytes go in without quoting, so they must hold no comma or line break; either would
        // split the row while m_fields still counted one field.
        m_text += bytes;
        return *this;
    }
    // A record with a chosen id (0, or one taken already): the ids of the others go on as before.
    void BeginId(long long id)
    {
        m_fields = 0;
        Int(id);
    }
    // Ends a record begun with BeginId, or one cut short; returns its line.
    int EndLine(bool own)
    {
        m_text += '\n';
        if (own)
            ++m_next;
        else
            ++m_extra;
        return Rows() + 1;
    }
    int End()
    {
        // The exception reaches GenerateTown, which turns it into its error text before a single
        // file is written.
        if (m_fields != m_columns)
            throw std::logic_error("row of table " + std::to_string(m_id) + " has " +
                                   std::to_string(m_fields) + " fields");
        m_text += '\n';
        return m_next++;
    }

private:
    void Sep()
    {
        if (m_fields++ > 0)
            m_text += ',';
    }
    int m_id;
    size_t m_columns;
    size_t m_fields = 0;
    int m_next = 1;
    int m_extra = 0;
    std::string m_text;
};

// One row of table 9, held back until its links are known. Link fields of 0 mean no such lane. The
// record's own id is not stored: it is the position in m_lanes plus one.
struct LaneRec
{
    int did = 0, blid = 0, flid = 0, bnid = 0, fnid = 0, jct = 0;
    int blid2 = 0, blid3 = 0, blid4 = 0, flid2 = 0, flid3 = 0, flid4 = 0, closs = 0;
    double span = 0;
    int lcnt = 1, lno = 1;
};

// The lanes of one direction of one road segment.
struct LaneRun
{
    // The ids from firstLane to lastLane are consecutive and in driving order, which LaneAt relies
    // on. valid stays false for an arm at the edge of the town, where no road leaves the
    // intersection.
    int firstLane = 0, lastLane = 0;
    int firstNode = 0, lastNode = 0;
    int lanes = 0;
    bool valid = false;
};

// A fault added to the town, and the problem it must give.
struct Fault
{
    int kind; // table of the record (0: the file named in `file`)
    std::string file;
    int line, id;
    std::string severity, code, text;
};

// Call Build once, then AddFaults if wanted, then read Tables. AddFaults needs a built town
// because its rows point at the town's first points, lines and nodes. The constructor makes one
// Table for each known kind, and T throws for an id without one.
class Town
{
public:
    Town(const MapGenOptions& o) : m_opt(o), m_rng(o.seed)
    {
        for (const VelkoraKind& k : VelkoraKinds())
            m_tables.emplace(k.FileTypeId, Table(k.FileTypeId));
        // Scale 1 asks for 24 cells: the square root rounds to 5 columns and 24 / 5 rounds to 5
        // rows, so 25 intersections are built. At least two of each means that every intersection
        // has two arms or more, and so a way in and a way out.
        const int cells = 24 * std::max(o.scale, 1);
        m_nx = std::max(2, static_cast<int>(std::lround(std::sqrt(static_cast<double>(cells)))));
        m_ny = std::max(2, static_cast<int>(std::lround(static_cast<double>(cells) / m_nx)));
        // The first draw from the generator; it shifts the hills of Ground, so the seed changes
        // heights over the whole town.
        m_phase = m_rng.Uniform(0, 2 * kPi);
        m_runs.assign(static_cast<size_t>(m_nx * m_ny * 4), LaneRun{});
        m_out = m_runs;
    }

    void Build()
    {
        // Road segments first (east-west, then north-south), then the intersections that join them.
        for (int j = 0; j < m_ny; ++j)
            for (int i = 0; i + 1 < m_nx; ++i)
                Segment(i, j, 0);
        for (int i = 0; i < m_nx; ++i)
            for (int j = 0; j + 1 < m_ny; ++j)
                Segment(i, j, 1);
        for (int j = 0; j < m_ny; ++j)
            for (int i = 0; i < m_nx; ++i)
                Intersection(i, j);
        // Comes last because the intersections still fill in links of lanes made by the segments.
        // Features written earlier already hold lane ids; they stay right because the rows get the
        // same numbers as the positions in m_lanes.
        WriteLanes();
    }

    Table& T(int id) { return m_tables.at(id); }
    const std::map<int, Table>& Tables() const { return m_tables; }

    // One record of every fault the map checker finds in the tables themselves, appended after
    // the town so that its own records stay as they are. Points 1-3, lines 1, nodes 1-4 and
    // dtlane 1 are the first ones the town makes (one lane run, 4 m apart).
    std::vector<Fault> AddFaults()
    {
        std::vector<Fault> f;
        auto n = [](long long v) { return std::to_string(v); };

        // A road mark line with two of its four fields.
        Table& marks = T(20);
        // The row is closed with EndLine, since End would throw on its missing fields. The id
        // counter still advances, as the id came from Begin.
        const int markId = marks.Begin();
        marks.Int(1);
        f.push_back({20, "", marks.EndLine(true), markId, "warning", "bad-line",
                     "line has 2 of 4 fields; the rest read as 0"});

        // A second road edge 1 and a road edge 0 (nothing refers to road edges).
        Table& edges = T(11);
        edges.BeginId(1);
        edges.Int(1).Int(0);
        const int dupLine = edges.EndLine(false);
        f.push_back({11, "", 2, 1, "error", "duplicate-id", "ID 1 is also on line " + n(dupLine)});
        f.push_back({11, "", dupLine, 1, "error", "duplicate-id", "ID 1 is also on line 2"});
        edges.BeginId(0);
        edges.Int(1).Int(0);
        f.push_back({11, "", edges.EndLine(false), 0, "error", "bad-id", "ID 0 is not positive"});

        // A white line on a line that does not exist.
        const int wl = Feature(16).Int(9999999).Real(0.15).Char('W').Int(0).Int(0).End();
        f.push_back({16, "", wl + 1, wl, "error", "dangling-ref", "LID 9999999: no such line in line.csv"});

        // Two lines that follow each other round and round.
        const int a = T(2).Records() + 1, b = a + 1;
        // Line a names b as both previous and next, and b names a in the same way. The links
        // therefore agree in both directions and only the cycle is wrong.
        Line(1, 2, b, b);
        Line(2, 1, a, a);
        f.push_back({2, "", a + 1, a, "error", "broken-chain", "FLID chain runs in a cycle of 2 lines"});

        // An area whose outline stops before its last line.
        const int open = Line(1, 2, 0, 0);
        Table& areas = T(3);
        const int area = areas.Begin();
        areas.Int(open).Int(1);
        areas.End();
        f.push_back({3, "", area + 1, area, "error", "broken-chain",
                     "outline from SLID " + n(open) + " stops at line " + n(open) + " before ELID 1"});

        // A line whose next line does not name it back.
        const int d1 = T(2).Records() + 1, d2 = d1 + 1;
        Line(1, 2, 0, d2);
        Line(2, 3, 0, 0);
        f.push_back({2, "", d1 + 1, d1, "warning", "broken-chain",
                     "FLID " + n(d2) + ": line " + n(d2) + " has BLID 0"});

        // A line from a point to itself.
        const int self = Line(1, 1, 0, 0);
        f.push_back({2, "", self + 1, self, "warning", "degenerate", "BPID and FPID are both point 1"});

        // A lane whose next lane starts at another node.
        Table& lanes = T(9);
        const int l1 = lanes.Records() + 1, l2 = l1 + 1;
        // Lane l1 runs from node 1 to 2 and l2 from 3 to 4, while their BLID and FLID name each
        // other, so the nodes are the one thing that disagrees.
        const std::array<int, 3> rows[2] = {{0, l2, 1}, {l1, 0, 3}}; // BLID, FLID, BNID (FNID one more)
        for (const std::array<int, 3>& r : rows) {
            lanes.Begin();
            lanes.Int(1).Int(r[0]).Int(r[1]).Int(r[2]).Int(r[2] + 1).Int(0);
            lanes.Int(0).Int(0).Int(0).Int(0).Int(0).Int(0);
            lanes.Int(0).Real(4.0).Int(1).Int(1);
            lanes.End();
        }
        f.push_back({9, "", l1 + 1, l1, "warning", "topology",
                     "FLID " + n(l2) + ": FNID 2 is not BNID 3 of lane " + n(l2)});

        // A point far beyond any map.
        Table& pts = T(1);
        const int far = pts.Begin();
        // Filled in by hand because Point would add the town's offset to the value. Real prints
        // 1e8 as 100000000, the form the expected message quotes.
        pts.Real(35.6, 9).Real(139.7, 9).Real(30.0).Real(1e8).Real(0.0).Int(1).Int(0).Int(0).Int(0);
        pts.End();
        f.push_back({1, "", far + 1, far, "error", "bad-value",
                     "Bx 100000000 lies more than 10000000 from the origin"});
        return f;
    }

private:
    // ---- primitives -----------------------------------------------------------------------
    double Ground(V2 p) const
    {
        // The height depends on position alone, so points made separately at one spot get the same
        // ground. The two waves add at most 6 m either way to the 28, and the last term lifts the
        // town by 0.4 m for every 100 m eastward.
        return 28.0 + 3.5 * std::sin(p.e / 310.0 + m_phase) + 2.5 * std::cos(p.n / 260.0) + 0.004 * p.e;
    }

    // Makes a new point on each call, even at a position used before, and returns its id. z is the
    // finished height; GroundPoint is the variant that adds the ground.
    int Point(V2 p, double z)
    {
        Table& t = T(1);
        // Plane and degree columns both start from these rounded values, so they describe the same
        // millimetre position. The degrees are a fixed linear scale around 35.6 and 139.7, not a
        // map projection: n = 100 adds about 0.0009 degrees.
        const double e = Round(p.e, 0.001), n = Round(p.n, 0.001);
        t.Begin();
        t.Real(35.6 + n / 110946.0, 9).Real(139.7 + e / 90180.0, 9).Real(z);
        // The northing is written before the easting, the reverse of the order in V2. The town
        // offset goes into these two columns only.
        t.Real(kNorth0 + n).Real(kEast0 + e);
        t.Int(1).Int(0).Int(0).Int(0);
        return t.End();
    }
    int GroundPoint(V2 p, double dz = 0.0) { return Point(p, Ground(p) + dz); }

    int Line(int bp, int fp, int bl, int fl)
    {
        Table& t = T(2);
        t.Begin();
        t.Int(bp).Int(fp).Int(bl).Int(fl);
        return t.End();
    }

    // Lines through consecutive points (closed: back to the first); returns the first line id.
    int Chain(const std::vector<int>& pts, bool closed)
    {
        // An open chain of n points has n - 1 lines, a closed one n. Their ids are consecutive, so
        // callers reach the k-th line as the returned id plus k; nothing else may add lines while
        // the loop runs.
        const int n = static_cast<int>(pts.size()) - (closed ? 0 : 1);
        const int first = T(2).Records() + 1;
        for (int k = 0; k < n; ++k) {
            const int bp = pts[static_cast<size_t>(k)];
            const int fp = pts[static_cast<size_t>((k + 1) % pts.size())];
            Line(bp, fp, k == 0 ? 0 : first + k - 1, k == n - 1 ? 0 : first + k + 1);
        }
        return first;
    }

    int Area(const std::vector<int>& pts)
    {
        const int first = Chain(pts, true);
        Table& t = T(3);
        t.Begin();
        t.Int(first).Int(first + static_cast<int>(pts.size()) - 1);
        return t.End();
    }

    // A flat area on the ground, corners given in order.
    int GroundArea(const std::vector<V2>& corners, double dz = 0.0)
    {
        std::vector<int> pts;
        for (V2 c : corners)
            pts.push_back(GroundPoint(c, dz));
        return Area(pts);
    }

    // A vertical face standing on the segment a-b, from height lo to hi above the ground.
    int Face(V2 a, V2 b, double lo, double hi)
    {
        // Bottom edge from a to b, then the top edge back, so the outline does not cross itself. A
        // braced list is evaluated left to right, so the point ids rise in corner order.
        return Area({GroundPoint(a, lo), GroundPoint(b, lo), GroundPoint(b, hi), GroundPoint(a, hi)});
    }

    int Vector(int pid, double hangDms, double vangDms)
    {
        Table& t = T(4);
        t.Begin();
        // The second angle is measured from straight up: Pole passes 0 for an upright pole, and
        // the signs and lamps pass 90 to face level.
        t.Int(pid).Real(hangDms, 4).Real(vangDms, 4);
        return t.End();
    }

    // A vertical pole standing at p.
    int Pole(V2 p, double length, double dim)
    {
        const int v = Vector(GroundPoint(p), 0.0, 0.0);
        Table& t = T(5);
        t.Begin();
        t.Int(v).Real(length).Real(dim);
        return t.End();
    }

    int Box(V2 c, V2 h, double w, double d, double height)
    {
        const V2 l = Left(h);
        std::vector<int> pts;
        // Corners run counterclockwise seen from above, starting behind and to the right of the
        // heading h. w is measured along h and d across it.
        for (V2 q : {c - h * (w / 2) - l * (d / 2), c + h * (w / 2) - l * (d / 2),
                     c + h * (w / 2) + l * (d / 2), c - h * (w / 2) + l * (d / 2)})
            pts.push_back(GroundPoint(q));
        Table& t = T(6);
        t.Begin();
        t.Int(pts[0]).Int(pts[1]).Int(pts[2]).Int(pts[3]).Real(height);
        return t.End();
    }

    // A lane station: point, dtlane and node at p.
    struct Station
    {
        int point, dtlane, node;
    };
    // Adds one row to each of the three tables and returns the three ids. They must be kept apart:
    // points are also made for features, so a point id soon differs from the dtlane and node made
    // with it. dir is in radians, unlike the packed degrees that Vector takes.
    Station MakeStation(V2 p, double dist, double dir, double apara, double r, double slope)
    {
        Station s;
        s.point = GroundPoint(p);
        Table& d = T(7);
        d.Begin();
        d.Real(dist).Int(s.point).Real(dir, 6).Real(apara);
        d.Real(r).Real(slope, 2).Real(0.0);
        d.Real(kLaneOffset).Real(kLaneOffset);
        s.dtlane = d.End();
        Table& nd = T(8);
        nd.Begin();
        nd.Int(s.point);
        s.node = nd.End();
        return s;
    }

    int NewLane(const LaneRec& r)
    {
        m_lanes.push_back(r);
        // Ids start at 1, so the new size is the id of the record just added.
        return static_cast<int>(m_lanes.size());
    }
    // The id must be at least 1. The reference is good only until the next NewLane, which may move
    // the vector's contents.
    LaneRec& Lane(int id) { return m_lanes[static_cast<size_t>(id - 1)]; }

    // ---- features ---------------------------------------------------------------------------
    Table& Feature(int id)
    {
        // Starts a row and leaves it open; the caller chains its fields and must close with End
        // before the same table begins another row.
        Table& t = T(id);
        t.Begin();
        return t;
    }

    std::string Text(const std::wstring& s) const
    {
        return m_opt.encoding == "cp932" ? VelkoraToCp932(s) : VelkoraToUtf8(s);
    }

    void WhiteLine(int lid, double width, char color, int type, int link)
    {
        Feature(16).Int(lid).Real(width).Char(color).Int(type).Int(link).End();
    }

    // ---- road segments ----------------------------------------------------------------------
    V2 Centre(int i, int j) const { return {i * kBlock, j * kBlock}; }
    // Runs are kept per intersection and arm: arm 0 east, 1 north, 2 west, 3 south.

    // The lanes of one direction from intersection a toward intersection b.
    LaneRun DriveLanes(V2 a, V2 h, double length)
    {
        LaneRun run;
        // With the present constants the body is 100 - 24 = 76 m, which gives 19 steps, 20
        // stations and 19 lanes.
        const double body = length - 2 * kMouth;
        const int steps = static_cast<int>(body / kStation);
        // Lanes begin at the mouth of the intersection and lie to the left of their heading, so
        // the town drives on the left. The opposite direction, with its heading reversed, falls on
        // the other side of the centre line.
        const V2 start = a + h * kMouth + Left(h) * kLaneOffset;
        std::vector<Station> st;
        for (int k = 0; k <= steps; ++k) {
            // The last station is put exactly at the end of the body, so a length that is no
            // multiple of kStation still ends at the mouth. The remainder goes into the last lane:
            // a 78 m body would end with one of 6 m.
            const double t = k == steps ? body : k * kStation;
            const V2 p = start + h * t;
            const V2 q = start + h * std::min(t + 1.0, body);
            // The rise over the next metre times 100, so a percentage: 0.02 m gives 2. At the end
            // of the body there is no next metre to look at, and the slope is 0.
            const double slope = t + 1.0 <= body ? (Ground(q) - Ground(p)) * 100.0 : 0.0;
            st.push_back(MakeStation(p, t, DirAngle(h), 0.0, kStraightR, slope));
        }
        run.firstNode = st.front().node;
        run.lastNode = st.back().node;
        for (size_t k = 0; k + 1 < st.size(); ++k) {
            LaneRec r;
            r.did = st[k].dtlane;
            r.bnid = st[k].node;
            r.fnid = st[k + 1].node;
            r.span = k + 2 == st.size() ? body - k * kStation : kStation;
            const int id = NewLane(r);
            if (k == 0)
                run.firstLane = id;
            run.lastLane = id;
        }
        // Links the lanes inside the run. The first lane's BLID and the last one's FLID stay 0
        // here; Intersection fills them once the connecting lanes exist.
        for (int id = run.firstLane; id <= run.lastLane; ++id) {
            if (id > run.firstLane)
                Lane(id).blid = id - 1;
            if (id < run.lastLane)
                Lane(id).flid = id + 1;
        }
        run.lanes = run.lastLane - run.firstLane + 1;
        run.valid = true;
        return run;
    }

    // Lane of a run that lies at distance t along it.
    static int LaneAt(const LaneRun& run, double t)
    {
        // The clamp covers positions at or past the end: t = 76 gives index 19, one too many for
        // 19 lanes, and is brought back to 18. The run must hold at least one lane.
        int k = static_cast<int>(t / kStation);
        return run.firstLane + std::clamp(k, 0, run.lanes - 1);
    }

    void Segment(int i, int j, int axis)
    {
        const V2 a = Centre(i, j);
        const V2 b = axis == 0 ? Centre(i + 1, j) : Centre(i, j + 1);
        // Neighbouring centres are exactly kBlock apart, so this division yields a unit vector.
        const V2 h = (b - a) * (1.0 / kBlock);
        const V2 l = Left(h);
        // Running number of the segment over the town. The remainders taken from it below spread
        // the optional features and type codes evenly, without using random draws.
        const int index = m_segments++;
        const bool major = axis == 0 ? j % 3 == 0 : i % 3 == 0;

        // One direction is finished before the other starts, so each run keeps consecutive lane
        // ids.
        const LaneRun fwd = DriveLanes(a, h, kBlock);
        const LaneRun back = DriveLanes(b, h * -1.0, kBlock);
        // Forward lanes leave a by its east/north arm and enter b by its west/south arm.
        const int armA = axis == 0 ? 0 : 1, armB = axis == 0 ? 2 : 3;
        // Each run is stored twice: as outgoing where it starts and as incoming where it ends. For
        // the segment from (0,0) to (1,0), fwd goes to m_out at (0,0) arm 0 and to m_runs at (1,0)
        // arm 2; back takes the other two places.
        m_out[Slot(i, j, armA)] = fwd;
        m_runs[Slot(i + (axis == 0), j + (axis == 1), armB)] = fwd;
        m_out[Slot(i + (axis == 0), j + (axis == 1), armB)] = back;
        m_runs[Slot(i, j, armA)] = back;

        const double t0 = kMouth, t1 = kBlock - kMouth, body = t1 - t0;
        auto at = [&](double t, double o) { return a + h * t + l * o; };
        // Lane of the side o (positive: forward lanes) at t along the segment.
        auto link = [&](double t, double o) { return o >= 0 ? LaneAt(fwd, t - t0) : LaneAt(back, t1 - t); };

        // Edge lines, road edges with curbs on them.
        for (double side : {1.0, -1.0}) {
            std::vector<int> paint, edge;
            const int pieces = 8;
            for (int k = 0; k <= pieces; ++k) {
                // Eight pieces over 76 m, 9.5 m each. Paint and road edge use the same stations,
                // so piece k of one lies beside piece k of the other.
                const double t = t0 + body * k / pieces;
                paint.push_back(GroundPoint(at(t, side * kCarriage), 0.005));
                edge.push_back(GroundPoint(at(t, side * kEdge)));
            }
            const int firstPaint = Chain(paint, false);
            const int firstEdge = Chain(edge, false);
            for (int k = 0; k < pieces; ++k) {
                // The middle of the piece decides its lane, since the ends can fall on the border
                // between two lanes.
                const double t = t0 + body * (k + 0.5) / pieces;
                WhiteLine(firstPaint + k, 0.15, 'W', 0, link(t, side));
                Feature(11).Int(firstEdge + k).Int(link(t, side)).End();
                Feature(13)
                    .Int(firstEdge + k)
                    .Real(0.15)
                    .Real(0.2)
                    .Int(side > 0 ? 1 : 2)
                    .Int(link(t, side))
                    .End();
            }
            if (index % 3 == 1) {
                const int first =
                    Chain({GroundPoint(at(t0 + 6, side * 3.8)), GroundPoint(at(t0 + body / 2, side * 3.8)),
                           GroundPoint(at(t1 - 6, side * 3.8))},
                          false);
                for (int k = 0; k < 2; ++k)
                    Feature(15).Int(first + k).Int(link(t0 + body * (k + 0.5) / 2, side)).End();
            }
        }

        // Centre line: solid yellow on major roads, else dashed white with a guide piece first.
        if (major) {
            std::vector<int> pts;
            for (int k = 0; k <= 8; ++k)
                pts.push_back(GroundPoint(at(t0 + body * k / 8, 0.0), 0.005));
            const int first = Chain(pts, false);
            for (int k = 0; k < 8; ++k)
                WhiteLine(first + k, 0.2, 'Y', 0, LaneAt(fwd, body * (k + 0.5) / 8));
        } else {
            std::vector<int> pts;
            std::vector<double> ts;
            // Gives 12, 17 and so on up to 87, and t1 = 88 is added after the loop, so the last
            // piece is 1 m long. The margin prevents a last piece shorter than a centimetre.
            for (double t = t0; t < t1 - 0.01; t += 5.0)
                ts.push_back(t);
            ts.push_back(t1);
            for (double t : ts)
                pts.push_back(GroundPoint(at(t, 0.0), 0.005));
            const int first = Chain(pts, false);
            for (size_t k = 0; k + 1 < ts.size(); ++k) {
                // The types along the road run 3, 1, 2, 1, 2 and so on.
                const int type = k == 0 ? 3 : (k % 2 == 1 ? 1 : 2);
                WhiteLine(first + static_cast<int>(k), 0.15, 'W', type, LaneAt(fwd, ts[k] - t0));
            }
        }

        // Gutters, sidewalks, walls or fences, and a vehicle entry.
        for (double side : {1.0, -1.0}) {
            // Heights step up from the road outward: the gutter lies 5 cm below the ground, the
            // vehicle entry 10 cm above it and the sidewalk 15 cm.
            const int gutter = GroundArea({at(t0, side * kCarriage), at(t1, side * kCarriage),
                                           at(t1, side * kEdge), at(t0, side * kEdge)},
                                          -0.05);
            Feature(12).Int(gutter).Int((index + (side > 0)) % 4).Int(link(50, side)).End();
            const int walk = GroundArea({at(t0, side * kEdge), at(t1, side * kEdge),
                                         at(t1, side * kWalkOuter), at(t0, side * kWalkOuter)},
                                        0.15);
            Feature(22).Int(walk).Int(link(50, side)).End();
            const int face = Face(at(t0 + 2, side * 7.2), at(t1 - 2, side * 7.2), 0.0, side > 0 ? 2.0 : 1.2);
            Feature(side > 0 ? 30 : 31).Int(face).Int(link(50, side)).End();
        }
        {
            // Entries start between t = 27 and 73 and are 4 m long, so they stay within the body.
            // Each segment draws in a fixed order: this position, two mark texts, two pole
            // lengths. An extra draw anywhere would change every random value after it.
            const double te = t0 + m_rng.Uniform(15, body - 15);
            const int entry = GroundArea(
                {at(te, kEdge), at(te + 4, kEdge), at(te + 4, kWalkOuter), at(te, kWalkOuter)}, 0.1);
            Feature(23).Int(entry).Int(link(te, 1)).End();
        }

        // Guardrails on some segments, zebra zones on others.
        if (index % 4 == 0) {
            const int rail = Face(at(t0 + 8, -4.3), at(t1 - 8, -4.3), 0.3, 0.8);
            // Segments 0, 4 and 8 get types 0, 1 and 2, then the cycle repeats.
            Feature(21).Int(rail).Int((index / 4) % 3).Int(link(50, -1)).End();
        }
        if (index % 5 == 2) {
            // A hexagon on the centre line from t = 30 to 70, pointed at both ends and 2.4 m wide
            // between.
            const int zebra = GroundArea({at(t0 + 18, 0), at(t0 + 23, 1.2), at(t1 - 23, 1.2), at(t1 - 18, 0),
                                          at(t1 - 23, -1.2), at(t0 + 23, -1.2)},
                                         0.005);
            Feature(18).Int(zebra).Int(link(50, 1)).End();
        }

        // Road marks in both lanes, with text.
        static const wchar_t* const kMarks[] = {L"止まれ",       L"横断歩道あり", L"速度30",
                                                L"前方優先道路", L"追越し禁止",   L"バス専用"};
        for (double side : {1.0, -1.0}) {
            // Puts each mark near the end of its own lane. Forward it covers 78 to 82 of a lane
            // ending at 88, backward 18 to 22 of one ending at 12, so both stop 6 m short.
            const double tm = side > 0 ? t1 - 10 : t0 + 6;
            const int mark = GroundArea(
                {at(tm, side * 0.6), at(tm + 4, side * 0.6), at(tm + 4, side * 2.9), at(tm, side * 2.9)},
                0.006);
            // The 6 must match the length of kMarks: a larger number would read past the array, a
            // smaller one would leave texts unused.
            Feature(20).Int(mark).Text(Text(kMarks[m_rng.Below(6)])).Int(link(tm + 2, side)).End();
        }

        // Street lamps and telegraph poles, a box beside some of them.
        for (double side : {1.0, -1.0}) {
            // On both sides the lamp stands 18 m after the start of that side's lanes, at t = 30
            // and t = 70.
            const double tl = side > 0 ? t0 + 18 : t1 - 18;
            const int pole = Pole(at(tl, side * 6.5), 6.0, 0.2);
            const int arm =
                Line(GroundPoint(at(tl, side * 6.5), 6.0), GroundPoint(at(tl, side * 5.0), 6.0), 0, 0);
            Feature(28).Int(arm).Int(pole).Int(link(tl, side)).End();
        }
        for (double tp : {t0 + 8, t0 + 48}) {
            const int pole = Pole(at(tp, 6.8), 10.0 + m_rng.Uniform(0, 2.0), 0.35);
            Feature(25).Int(pole).Int(link(tp, 1)).End();
        }
        int box = 0;
        if (index % 6 == 0)
            box = Box(at(t0 + 12, 6.3), h, 1.0, 0.6, 1.2);

        // Railroad crossing where the railway crosses an east-west road.
        if (axis == 0 && m_nx >= 3 && i == m_nx / 2 - 1) {
            // The condition picks the same column in each row, so the zones line up from south to
            // north. With 5 columns it is i = 1, and the zones are centred at 150 m east.
            const double tr = kBlock / 2;
            const int zone = GroundArea(
                {at(tr - 3, -kEdge), at(tr + 3, -kEdge), at(tr + 3, kEdge), at(tr - 3, kEdge)}, 0.01);
            Feature(32).Int(zone).Int(link(tr, 1)).End();
        }

        // A few general features on some segments.
        if (index % 8 == 3) {
            const int line = Line(GroundPoint(at(t0 + 30, -5.5)), GroundPoint(at(t0 + 40, -5.5)), 0, 0);
            // The general features carry link 0, tying them to no lane.
            Feature(33).Int(line).Int(0).End();
            const int area = GroundArea(
                {at(t0 + 42, -5.0), at(t0 + 46, -5.0), at(t0 + 46, -6.5), at(t0 + 42, -6.5)}, 0.16);
            Feature(34).Int(area).Int(0).End();
            const int vec = Vector(GroundPoint(at(t0 + 50, -6.0), 1.0), AzimuthDms(h), 90.0);
            Feature(35).Int(vec).Int(0).End();
            const int pole = Pole(at(t0 + 52, -6.0), 1.5, 0.1);
            Feature(36).Int(pole).Int(0).End();
            const int gbox = box > 0 ? box : Box(at(t0 + 56, -6.0), h, 0.8, 0.5, 0.9);
            Feature(37).Int(gbox).Int(0).End();
        }
    }

    // Row by row with four arms to an intersection: with 5 columns, intersection (1,0) arm 2 is
    // slot 6.
    size_t Slot(int i, int j, int arm) const { return static_cast<size_t>((j * m_nx + i) * 4 + arm); }

    // ---- intersections ----------------------------------------------------------------------

    // Stations of a turn from the end of an incoming lane to the start of an outgoing one:
    // a transition curve, a circular arc and a transition curve, the whole turn scaled so that
    // it ends where the outgoing lane begins. turn: +1 left, -1 right.
    struct CurvePoint
    {
        V2 p;
        double dir, r, apara;
    };
    std::vector<CurvePoint> TurnPath(V2 start, V2 h, int turn, double offset, double spacing)
    {
        // Two transitions of 20 degrees and an arc of 50 add up to the quarter turn. Changing one
        // angle alone would leave the path at a wrong heading where it meets the outgoing lane.
        const double thetaS = 20.0 * kPi / 180.0, thetaA = 50.0 * kPi / 180.0;
        // On a transition the curvature rises evenly from 0 to 1, so it averages one half and
        // needs a length of twice its angle. On the arc of radius 1, length and angle are equal.
        const double ls = 2.0 * thetaS, la = thetaA; // for a unit radius
        const double total = 2 * ls + la;
        auto curvature = [&](double u) {
            if (u < ls)
                return u / ls;
            if (u < ls + la)
                return 1.0;
            // The maximum keeps rounding at the very end from making the curvature slightly
            // negative.
            return std::max(0.0, (total - u) / ls);
        };
        // Integrate the unit curve once to find its size.
        const int steps = 4000;
        std::vector<V2> pos(steps + 1);
        std::vector<double> ang(steps + 1);
        double x = 0, y = 0, a = 0;
        const double du = total / steps;
        pos[0] = {0, 0};
        ang[0] = 0;
        for (int k = 0; k < steps; ++k) {
            // Each step moves along the heading at its middle, which keeps the summed position
            // close to the true curve.
            const double am = a + curvature((k + 0.5) * du) * du / 2;
            x += std::cos(am) * du;
            y += std::sin(am) * du;
            a += curvature((k + 0.5) * du) * du;
            pos[static_cast<size_t>(k + 1)] = {x, y};
            ang[static_cast<size_t>(k + 1)] = a;
        }
        // The curve is symmetric, so after a quarter turn it has gone as far sideways as forward,
        // and one factor fits both. The unit curve reaches about 1.368; a left turn with offset
        // 10.25 gets a radius of about 7.49.
        const double s = offset / x; // radius of the arc in metres
        // That left turn is about 17 m long, which at 3 m spacing gives 6 pieces. The loop makes
        // only the 5 points between them, as both ends already have nodes in the road lanes.
        const int count = std::max(2, static_cast<int>(std::lround(total * s / spacing)));
        std::vector<CurvePoint> out;
        const V2 l = Left(h);
        for (int k = 1; k < count; ++k) {
            const double u = total * k / count;
            // Converts the position on the curve to the nearest integration step; with 6 pieces, k
            // = 3 is step 2000 of 4000.
            const size_t idx = static_cast<size_t>(std::lround(u / du));
            const V2 q = pos[idx];
            // The curve was integrated as a left turn; multiplying the sideways part and the angle
            // by turn mirrors it for a right one.
            const double lx = q.e * s, ly = q.n * s * turn;
            const double angle = ang[idx] * turn;
            const V2 dirv = h * std::cos(angle) + l * std::sin(angle);
            CurvePoint c;
            c.p = start + h * lx + l * ly;
            c.dir = DirAngle(dirv);
            const double kappa = curvature(u);
            const bool arc = u >= ls && u < ls + la;
            // Radii are positive for both turn directions, so left and right show only in the
            // direction values. On a transition the radius shrinks toward s as the curvature rises
            // to 1.
            c.r = arc ? s : (kappa < 1e-9 ? kStraightR : s / kappa);
            c.apara = arc ? 0.0 : s * std::sqrt(ls); // A^2 = R * L of the transition
            out.push_back(c);
        }
        return out;
    }

    void Intersection(int i, int j)
    {
        const V2 c = Centre(i, j);
        // Signals and signs alternate like the squares of a chessboard, so neighbouring
        // intersections differ.
        const bool signals = (i + j) % 2 == 0;
        const V2 arms[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        bool has[4];
        for (int k = 0; k < 4; ++k)
            has[k] = m_runs[Slot(i, j, k)].valid;

        // Areas that overlap here are stacked by height: this one at 2 mm, crosswalk frames at 4
        // mm and their stripes at 6 mm.
        const int crossingArea =
            GroundArea({c + V2{-7, -7}, c + V2{7, -7}, c + V2{7, 7}, c + V2{-7, 7}}, 0.002);
        // Ends as the incoming lane of the highest-numbered arm present. It is never 0, because
        // each intersection has at least two arms.
        int anyLane = 0;
        for (int k = 0; k < 4; ++k)
            if (has[k])
                anyLane = m_runs[Slot(i, j, k)].lastLane;
        const int crossing = Feature(14).Int(crossingArea).Int(anyLane).End();

        // Bollards at the corners.
        for (V2 corner : {V2{7.6, 7.6}, V2{-7.6, 7.6}, V2{-7.6, -7.6}, V2{7.6, -7.6}}) {
            const int pole = Pole(c + corner, 0.8, 0.15);
            Feature(24).Int(pole).Int(anyLane).End();
        }

        for (int k = 0; k < 4; ++k) {
            if (!has[k])
                continue;
            const V2 d = arms[k];    // from the centre out along the arm
            const V2 hin = d * -1.0; // heading of the traffic coming in on this arm
            const V2 l = Left(hin);
            const LaneRun& in = m_runs[Slot(i, j, k)];
            // t runs outward from the centre and o to the left of incoming traffic, so positive o
            // is the side of the incoming lane.
            auto at = [&](double t, double o) { return c + d * t + l * o; };

            // Crosswalk: outer frame, stripes, a bicycle lane, and now and then another kind.
            const int frameArea =
                GroundArea({at(7.5, -kEdge), at(11.0, -kEdge), at(11.0, kEdge), at(7.5, kEdge)}, 0.004);
            // Written before the stripes and the bicycle lane, which name it in their third
            // column. The frame itself has 0 there.
            const int frame = Feature(19).Int(frameArea).Int(0).Int(0).Int(in.lastLane).End();
            for (double o = -3.6; o < 3.6; o += 0.9) {
                const int stripe =
                    GroundArea({at(7.7, o), at(10.8, o), at(10.8, o + 0.45), at(7.7, o + 0.45)}, 0.006);
                Feature(19).Int(stripe).Int(1).Int(frame).Int(in.lastLane).End();
            }
            const int bike =
                GroundArea({at(6.0, -kEdge), at(7.4, -kEdge), at(7.4, kEdge), at(6.0, kEdge)}, 0.004);
            Feature(19).Int(bike).Int(2).Int(frame).Int(in.lastLane).End();
            if ((i + j + k) % 4 == 1) {
                const int other =
                    GroundArea({at(5.0, -kEdge), at(5.8, -kEdge), at(5.8, kEdge), at(5.0, kEdge)}, 0.004);
                Feature(19).Int(other).Int(3).Int(0).Int(in.lastLane).End();
            }

            // Signals on a pole, or a stop sign and a mirror.
            int tlid = 0, signId = 0;
            if (signals) {
                const V2 base = at(12.5, 5.8);
                const int pole = Pole(base, 5.5, 0.3);
                const double face = AzimuthDms(d);
                const int lamps[3] = {2, 3, 1}; // green, yellow, red from the kerb side
                for (int n = 0; n < 3; ++n) {
                    // The lamps hang from the pole toward the road centre, at o = 5.0, 4.55 and
                    // 4.1, and face out along the arm toward arriving drivers.
                    const int v = Vector(GroundPoint(base - l * (0.8 + 0.45 * n), 5.0), face, 90.0);
                    Feature(27).Int(v).Int(pole).Int(lamps[n]).Int(in.lastLane).End();
                    if (lamps[n] == 1)
                        tlid = v;
                }
                if (k % 2 == 0) {
                    const int v = Vector(GroundPoint(base - l * 1.7, 4.6), face, 90.0);
                    Feature(27).Int(v).Int(pole).Int(9).Int(in.lastLane).End();
                }
                const double across = AzimuthDms(l * -1.0);
                const int red = Vector(GroundPoint(base, 2.9), across, 90.0);
                Feature(27).Int(red).Int(pole).Int(4).Int(in.lastLane).End();
                const int green = Vector(GroundPoint(base, 2.5), across, 90.0);
                Feature(27).Int(green).Int(pole).Int(5).Int(in.lastLane).End();
            } else {
                const V2 base = at(13.0, 5.5);
                const int pole = Pole(base, 2.8, 0.08);
                signId = Vector(GroundPoint(base, 2.5), AzimuthDms(d), 90.0);
                Feature(26)
                    .Int(signId)
                    .Int(pole)
                    .Text(Text(k % 2 ? L"一時停止" : L"止まれ"))
                    .Int(in.lastLane)
                    .End();
                // One mirror for each intersection without signals: on the east arm, or on the
                // north arm where there is no east one. An intersection with neither gets none.
                if (k == 0 || (k == 1 && !has[0])) {
                    const V2 corner = c + (d + l) * 7.8;
                    const int mpole = Pole(corner, 3.0, 0.08);
                    // 95 tips the mirror 5 degrees below level.
                    const int mv = Vector(GroundPoint(corner, 2.7), AzimuthDms(hin * -1.0 + l), 95.0);
                    Feature(29).Int(mv).Int(mpole).Int(in.lastLane).End();
                }
            }
            if (k == 1) {
                // A speed sign without a pole of its own, on a lamp post position.
                const int v = Vector(GroundPoint(at(14.0, 6.2), 3.0), AzimuthDms(d), 90.0);
                Feature(26).Int(v).Int(0).Text(Text(L"最高速度40")).Int(in.lastLane).End();
            }

            // Stop line across the incoming lane.
            const int sl = Line(GroundPoint(at(kMouth + 0.3, 0.1), 0.005),
                                GroundPoint(at(kMouth + 0.3, kCarriage), 0.005), 0, 0);
            // The line lies 0.3 m before the incoming lane ends at kMouth and spans only that half
            // of the road.
            Feature(17).Int(sl).Int(tlid).Int(signId).Int(in.lastLane).End();

            // Lanes through the intersection: left, straight and right.
            const int turns[3] = {1, 0, -1};
            int slot = 0;
            for (int turn : turns) {
                // Arms are numbered counterclockwise. Traffic from the east arm, 0, heads west, so
                // left is arm 3 in the south, straight on is 2 and right is 1.
                const int exitArm = turn == 0 ? (k + 2) % 4 : (turn > 0 ? (k + 3) % 4 : (k + 1) % 4);
                if (!m_out[Slot(i, j, exitArm)].valid)
                    continue;
                LaneRun& out = m_out[Slot(i, j, exitArm)];
                const V2 start = at(kMouth, kLaneOffset);
                std::vector<CurvePoint> path;
                if (turn == 0) {
                    // Points at 4, 8, 12, 16 and 20 m of the 24 m between the mouths. The limit
                    // leaves a last piece of at least a metre; here it is 4 m.
                    for (double t = kStation; t < 2 * kMouth - 1.0; t += kStation)
                        path.push_back({start + hin * t, DirAngle(hin), kStraightR, 0.0});
                } else {
                    // Both lanes lie left of their centre lines, so a left turn cuts the corner
                    // with 12 - 1.75 = 10.25 m each way and a right turn swings wide with 13.75 m.
                    // TurnPath needs these to land on the outgoing lane.
                    const double offset = turn > 0 ? kMouth - kLaneOffset : kMouth + kLaneOffset;
                    path = TurnPath(start, hin, turn, offset, 3.0);
                }
                int prevLane = in.lastLane, prevNode = in.lastNode;
                V2 prevP = start;
                double dist = 0;
                int first = 0;
                for (const CurvePoint& cp : path) {
                    dist += Length(cp.p - prevP);
                    const Station st = MakeStation(cp.p, dist, cp.dir, cp.apara, cp.r, 0.0);
                    LaneRec r;
                    r.did = st.dtlane;
                    r.bnid = prevNode;
                    r.fnid = st.node;
                    r.blid = prevLane;
                    r.closs = crossing;
                    // Lanes inside an intersection carry a lane count of 0 and the crossing's id,
                    // while road lanes keep the defaults of 1 and 0.
                    r.lcnt = 0;
                    r.span = Round(Length(cp.p - prevP), 0.001);
                    const int id = NewLane(r);
                    // The first piece is not linked from here, because its predecessor is the
                    // incoming lane, which can have several successors and receives them through
                    // flids below.
                    if (!first)
                        first = id;
                    else
                        Lane(prevLane).flid = id;
                    prevLane = id;
                    prevNode = st.node;
                    prevP = cp.p;
                }
                // Last piece into the outgoing lane.
                const V2 end = c + arms[exitArm] * kMouth + Left(arms[exitArm]) * kLaneOffset;
                // No station is made for the last piece: it ends at the outgoing run's first node
                // and shares that lane's dtlane. A second node there would break the connection.
                LaneRec r;
                r.did = Lane(out.firstLane).did;
                r.bnid = prevNode;
                r.fnid = out.firstNode;
                r.blid = prevLane;
                r.flid = out.firstLane;
                r.closs = crossing;
                r.lcnt = 0;
                r.span = Round(Length(end - prevP), 0.001);
                const int last = NewLane(r);
                if (first)
                    Lane(prevLane).flid = last;
                else
                    first = last;
                // Taken only now because the NewLane calls above may have moved the records.
                LaneRec& from = Lane(in.lastLane);
                // Exits fill the fields without gaps, in the order left, straight, right. If there
                // is no road to the left, straight on goes into flid and right into flid2.
                int* flids[3] = {&from.flid, &from.flid2, &from.flid3};
                *flids[slot++] = first;
                LaneRec& to = Lane(out.firstLane);
                // Takes the first free field. At most three turns lead into an outgoing lane, as
                // there are no U-turns, so the four fields are enough.
                for (int* b : {&to.blid, &to.blid2, &to.blid3, &to.blid4})
                    if (*b == 0) {
                        *b = last;
                        break;
                    }
            }
            // Set only where the driver has a choice, that is, with two or three exits.
            Lane(in.lastLane).jct = slot > 1 ? 1 : 0;
        }
    }

    void WriteLanes()
    {
        // The vector's order must stay as it was: Begin hands out 1, 2, 3 again, and these must
        // equal the ids that NewLane returned.
        Table& t = T(9);
        for (const LaneRec& r : m_lanes) {
            t.Begin();
            t.Int(r.did).Int(r.blid).Int(r.flid).Int(r.bnid).Int(r.fnid).Int(r.jct);
            t.Int(r.blid2).Int(r.blid3).Int(r.blid4).Int(r.flid2).Int(r.flid3).Int(r.flid4);
            t.Int(r.closs).Real(r.span).Int(r.lcnt).Int(r.lno);
            t.End();
        }
    }

    // Only a reference, so the options must outlive the Town.
    const MapGenOptions& m_opt;
    Rng m_rng;
    std::map<int, Table> m_tables;
    int m_nx = 0, m_ny = 0, m_segments = 0;
    double m_phase = 0;
    std::vector<LaneRun> m_runs; // incoming lanes per arm
    std::vector<LaneRun> m_out;  // outgoing lanes per arm
    std::vector<LaneRec> m_lanes;
};

// File names of the feature tables in the 1.10 layout.
const wchar_t* Name110(int id)
{
    // Ids without a case share their name with the 1.00 layout. A new kind that has no Name100
    // needs a case here, because callers build a string from the result without checking for null.
    switch (id) {
    case 15:
        return L"路肩コンクリート.csv";
    case 23:
        return L"車両乗入部.csv";
    case 29:
        return L"カーブミラー.csv";
    case 30:
        return L"壁面.csv";
    case 31:
        return L"フェンス.csv";
    case 32:
        return L"踏切ゾーン.csv";
    case 33:
        return L"汎用線.csv";
    case 34:
        return L"汎用面.csv";
    case 35:
        return L"汎用ベクトル.csv";
    case 36:
        return L"汎用ポール.csv";
    case 37:
        return L"汎用ボックス.csv";
    default:
        return VelkoraFindKind(id)->Name100;
    }
}

bool WriteFile(const fs::path& p, const std::string& bytes, std::string& error)
{
    // Binary mode keeps line ends as written on every platform. If the file does not open, the
    // write does nothing and the check after it reports the failure.
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) {
        error = "cannot write " + p.string();
        return false;
    }
    return true;
}

} // namespace

std::string MapGenUsage()
{
    return "usage: velkora-mapgen --out DIR [--format 1.00|1.10|names] [--scale N] "
           "[--encoding utf8|cp932] [--seed S] [--faults]\n"
           "  Writes a synthetic town map; scale 1 has about 10 000 points and the size grows\n"
           "  linearly with N. The same arguments give the same bytes. --faults (1.10 only) adds\n"
           "  one instance of every fault the map check reports and writes faults.txt, the\n"
           "  problem line each must give.\n";
}

// Returns 0 to go on, 1 when message holds the help text and 2 when it holds an error. Arguments
// are taken in order and later ones replace earlier ones; after an error, o may already hold some
// of the values.
int ParseMapGenArgs(const std::vector<std::string>& args, MapGenOptions& o, std::string& message)
{
    bool haveOut = false;
    for (size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (a == "--help" || a == "-h") {
            message = MapGenUsage();
            return 1;
        }
        if (a == "--faults") {
            o.faults = true;
            continue;
        }
        if (a != "--out" && a != "--format" && a != "--scale" && a != "--encoding" && a != "--seed") {
            message = "unknown argument '" + a + "'";
            return 2;
        }
        if (k + 1 >= args.size()) {
            message = a + " needs a value";
            return 2;
        }
        // The next argument is taken as the value whatever it looks like, so "--out --faults"
        // names a folder "--faults".
        const std::string& v = args[++k];
        if (a == "--out") {
            o.out = v;
            // An empty value counts as no folder, even after an earlier good one.
            haveOut = !v.empty();
        } else if (a == "--format") {
            if (v != "1.00" && v != "1.10" && v != "names") {
                message = "--format must be 1.00, 1.10 or names";
                return 2;
            }
            o.format = v;
        } else if (a == "--encoding") {
            if (v != "utf8" && v != "cp932") {
                message = "--encoding must be utf8 or cp932";
                return 2;
            }
            o.encoding = v;
        } else {
            unsigned long long n = 0;
            // The whole value must be digits: "", "-1", "12x" and numbers too large for 64 bits
            // are refused.
            auto r = std::from_chars(v.data(), v.data() + v.size(), n);
            if (r.ec != std::errc() || r.ptr != v.data() + v.size() ||
                (a == "--scale" && (n < 1 || n > 100000))) {
                message =
                    a + " needs " + (a == "--scale" ? "a whole number from 1 to 100000" : "a whole number");
                return 2;
            }
            if (a == "--scale")
                o.scale = static_cast<int>(n);
            else
                o.seed = n;
        }
    }
    if (!haveOut) {
        message = "--out DIR is required";
        return 2;
    }
    // Checked after the loop, so the order of the two options does not matter.
    if (o.faults && o.format != "1.10") {
        message = "--faults needs --format 1.10 (its faults include idx.csv lines)";
        return 2;
    }
    return 0;
}

bool GenerateTown(const MapGenOptions& options, std::string& error, MapGenStats* stats)
{
    Town town(options);
    std::vector<Fault> faults;
    try {
        // The whole town is built before the output folder is touched, so a failure here leaves
        // the disk as it was.
        town.Build();
        if (options.faults)
            faults = town.AddFaults();
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    std::error_code ec;
    fs::create_directories(options.out, ec);
    // This test decides, not the error code of the call before it, so a folder that already exists
    // is accepted and a plain file of that name is not.
    if (!fs::is_directory(options.out, ec)) {
        error = "cannot create folder " + options.out.string();
        return false;
    }
    auto encode = [&](const std::wstring& name) {
        return options.encoding == "cp932" ? VelkoraToCp932(name) : VelkoraToUtf8(name);
    };
    // The pointers lead into the Town's own map, so town must stay alive and unchanged until the
    // files are written.
    std::vector<std::pair<std::string, const Table*>> files;
    std::string idx = "No,Code,FileName\n";
    int idxLine = 0;
    for (const auto& [id, table] : town.Tables()) {
        std::string name;
        if (id <= 9)
            name = VelkoraToUtf8(VelkoraFindKind(id)->Code);
        else if (options.format == "1.00") {
            // Kinds without a name in this layout are left out, but the points, lines and areas
            // made for them remain in the base tables.
            if (!VelkoraFindKind(id)->Name100)
                continue;
            name = encode(VelkoraFindKind(id)->Name100);
        } else if (options.format == "names") {
            bool listed = false;
            for (const VelkoraTableEntry& e : VelkoraTableListByNames())
                listed = listed || e.FileTypeId == id;
            if (!listed)
                continue;
            name = VelkoraToUtf8(VelkoraFindKind(id)->EnglishName);
        } else {
            name = encode(Name110(id));
            // Only the feature tables are listed in the index; ids up to 9 have the same names in
            // each layout. The map is sorted, so entries come in order of id.
            idx += std::to_string(++idxLine) + "," + VelkoraToUtf8(VelkoraFindKind(id)->Code) + "," + name +
                   "\n";
        }
        files.emplace_back(name, &table);
    }
    for (const auto& [name, table] : files) {
        if (!WriteFile(options.out / name, table->Text(), error))
            return false;
        if (stats) {
            // Adds to the caller's counts instead of resetting them. Rows is used so that fault
            // rows with chosen ids are counted too.
            stats->records[table->Id()] += table->Rows();
            stats->files.push_back(name);
        }
    }
    if (options.faults) {
        // A file the layout does not name, and index lines that the listing refuses: a missing
        // table, a path out of the folder, and last an unknown code, which ends the listing.
        if (!WriteFile(options.out / "custom_area.csv", "ID,AID,LinkID\n1,1,0\n", error))
            return false;
        faults.push_back(
            {0, "custom_area.csv", 0, 0, "note", "unknown-file", "not a table of the 1.10 layout"});
        idx += std::to_string(++idxLine) + ",R001,missing_edge.csv\n";
        faults.push_back({0, "missing_edge.csv", 0, 0, "error", "missing-table", "file missing"});
        idx += std::to_string(++idxLine) + ",R001,../outside.csv\n";
        faults.push_back({0, "idx.csv", idxLine + 1, 0, "warning", "refused-path",
                          "refused path \"../outside.csv\": not inside the folder; line skipped"});
        idx += std::to_string(++idxLine) + ",X999,unknown.csv\n";
        faults.push_back({0, "idx.csv", idxLine + 1, 0, "error", "unknown-code",
                          "unknown code \"X999\": listing ends here"});
        std::string text;
        for (const Fault& f : faults) {
            // Names here are UTF-8 even when the files on disk have cp932 names, so faults.txt
            // does not change with the encoding option in this respect.
            const std::string file = f.kind ? VelkoraToUtf8(Name110(f.kind)) : f.file;
            const std::string line = "problem " + f.severity + " " + f.code + " " + file + ":" +
                                     std::to_string(f.line) + " id " + std::to_string(f.id) + " " + f.text;
            text += line + "\n";
            if (stats)
                stats->faults.push_back(line);
        }
        if (!WriteFile(options.out / "faults.txt", text, error))
            return false;
    }
    if (options.format == "1.10") {
        // Written last, because the fault lines above are still being added to the index.
        if (!WriteFile(options.out / "idx.csv", idx, error))
            return false;
        if (stats)
            stats->files.push_back("idx.csv");
    }
    return true;
}

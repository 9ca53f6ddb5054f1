/*
 * Checks a loaded map for bad records and broken references and renders the findings as text or
 * JSON. VelkoraCheckMap cuts the tables into ranges of records, runs one const Checker over them
 * as parallel tasks, then merges, sorts and counts the problems. The Checker reads the graph's
 * flat arrays of IDs and reference slots instead of looking each ID up. Cycle checks share
 * per-line marks between tasks, and these must be prepared before the tasks start. Every other
 * finding goes into a list owned by its task, so collecting needs no lock.
 */
#include "VelkoraCheck.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <unordered_set>

#include "VelkoraKinds.h"
#include "VelkoraObj.h"
#include "VelkoraParallel.h"
#include "VelkoraRecord.h"
#include "VelkoraText.h"

using namespace velkora_query_detail;
namespace fs = std::filesystem;

namespace {

using Sev = VelkoraProblemSeverity;
using Code = VelkoraProblemCode;

// VelkoraProblemCodes() hands this array out as the list of codes, so a new code has to be added
// here as well as in VelkoraProblemCodeName.
constexpr VelkoraProblemCode kCodes[] = {
    Code::BadLine,     Code::UnknownCode, Code::RefusedPath, Code::MissingTable, Code::UnknownFile,
    Code::DuplicateId, Code::BadId,       Code::DanglingRef, Code::BrokenChain,  Code::Topology,
    Code::Degenerate,  Code::BadValue,    Code::OddValue,    Code::Reader,
};

// Point() spells this limit out as 10000000 in its message, and Lane() writes the next one as 10
// km, so a changed value needs its text changed too.
constexpr double kFar = 1e7;
constexpr double kLongLane = 10000.0;

// Widens byte by byte without decoding, which is right for ASCII such as column and layout names.
// File names go through VelkoraDecodeText instead.
std::wstring W(std::string_view s) { return std::wstring(s.begin(), s.end()); }
std::wstring Num(long long v) { return std::to_wstring(v); }
std::wstring Real(double v) { return VelkoraFormatReal(v); }

// Finds the position of a column among the reference columns of a kind. That position is the slot
// number Slot() and RefValue() take. A column the kind lacks gives -1, which Slot() does not test
// for, so the names passed in the constructor must match VelkoraRefColumns.
int SlotOf(int kind, const char* column)
{
    const auto refs = VelkoraRefColumns(kind);
    for (size_t k = 0; k < refs.size(); ++k)
        if (std::strcmp(refs[k].Name, column) == 0)
            return static_cast<int>(k);
    return -1;
}

// Reader diagnostics as problems.
Code CodeOf(const VelkoraDiagnostic& d)
{
    using D = VelkoraDiagnosticCode;
    // The three cases folded into BadLine also decide which lines count as read in part, as the
    // Checker's constructor filters on this result. Moving one of them elsewhere changes which
    // zero IDs Records() reports.
    switch (d.Code) {
    case D::BadLine:
    case D::NumberOutOfRange:
    case D::NotANumber:
        return Code::BadLine;
    case D::UnknownCode:
        return Code::UnknownCode;
    case D::RefusedPath:
    case D::OutsideFolder:
        return Code::RefusedPath;
    case D::MissingTable:
        return Code::MissingTable;
    default:
        return Code::Reader;
    }
}

// The object as its kind's class (the reader makes each table's objects of its kind).
template <class T>
const T* As(const VKBaseObj* obj, int kind)
{
    // The kind test is what makes the static_cast valid. A null object or one of another kind
    // gives null, and the callers then skip their check.
    return obj && obj->GetFileTypeId() == kind ? static_cast<const T*>(obj) : nullptr;
}

Sev SeverityOf(const VelkoraDiagnostic& d)
{
    // A severity other than error or note is taken as a warning.
    switch (d.Severity) {
    case VelkoraSeverity::Error:
        return Sev::Error;
    case VelkoraSeverity::Note:
        return Sev::Note;
    default:
        return Sev::Warning;
    }
}

// Holds lookup tables built once from the graph and otherwise offers const checks, so one instance
// can serve several tasks at once. The only state changed after construction is lineState and
// told, which Cycles() touches through atomic references. The graph is held by reference and must
// outlive the checker.
class Checker
{
public:
    explicit Checker(const VelkoraRefGraph& g) : g(g)
    {
        // Slots are looked up once here, so the per-record checks index by number and compare no
        // column names.
        lineBP = SlotOf(2, "BPID");
        lineFP = SlotOf(2, "FPID");
        lineBL = SlotOf(2, "BLID");
        lineFL = SlotOf(2, "FLID");
        laneBN = SlotOf(9, "BNID");
        laneFN = SlotOf(9, "FNID");
        const char* const fl[] = {"FLID", "FLID2", "FLID3", "FLID4"};
        const char* const bl[] = {"BLID", "BLID2", "BLID3", "BLID4"};
        for (int k = 0; k < 4; ++k) {
            laneFL[k] = SlotOf(9, fl[k]);
            laneBL[k] = SlotOf(9, bl[k]);
        }
        nodePID = SlotOf(8, "PID");
        areaSL = SlotOf(3, "SLID");
        // Only the outer vectors are sized here. The marks of a line table are filled by
        // PrepareCycles.
        lineState.resize(static_cast<size_t>(g.TableCount()));
        told.resize(static_cast<size_t>(g.TableCount()));
        areaEL = SlotOf(3, "ELID");
        // Records are numbered through all tables in order, and bases holds where each table
        // starts. Tables of 3, 5 and 2 records get bases 0, 3 and 8, so record 1 of the second
        // table has global number 4.
        long long base = 0;
        for (int t = 0; t < g.TableCount(); ++t) {
            refSlots.push_back(g.RefSlots(t));
            bases.push_back(base);
            base += g.RecordCount(t);
            widths.push_back(VelkoraRefColumns(g.Table(t).FileTypeId).size());
        }
        ids = g.RecordIds();
        // Lines the reader read in part: their zeros are its finding, not the map's.
        partLines.resize(static_cast<size_t>(g.TableCount()));
        for (int t = 0; t < g.TableCount(); ++t) {
            const VelkoraFileData* data = g.Table(t).Data;
            if (!data)
                continue;
            // Diagnostics without a line number cannot be matched to a record and are left out.
            for (const VelkoraDiagnostic& d : data->Diagnostics())
                if (d.Line > 0 && CodeOf(d) == Code::BadLine)
                    partLines[static_cast<size_t>(t)].push_back(d.Line);
            // Records() looks lines up with binary_search, which needs them sorted.
            std::sort(partLines[static_cast<size_t>(t)].begin(), partLines[static_cast<size_t>(t)].end());
        }
    }

    using List = std::vector<VelkoraProblem>;

    // Fills file, line and ID from the key, so the key must name an existing record. refFile and
    // refId name the other record involved and stay empty when there is none.
    void Add(List& out, Sev sev, Code code, VelkoraRecordKey key, std::wstring text,
             std::wstring refFile = {}, int refId = 0) const
    {
        VelkoraProblem p;
        p.Severity = sev;
        p.Code = code;
        p.File = g.Table(key.Table).FileName;
        p.Line = g.LineOf(key);
        p.Id = Id(key);
        p.Text = std::move(text);
        p.RefFile = std::move(refFile);
        p.RefId = refId;
        p.Record = key;
        out.push_back(std::move(p));
    }

    void Diagnostics(List& out) const
    {
        for (const VelkoraDiagnostic& d : g.Map().Diagnostics)
            out.push_back(FromDiagnostic(d));
    }

    // Converts a reader finding, which carries its own file, line and ID. There is no graph key
    // for it, so Record keeps its default.
    VelkoraProblem FromDiagnostic(const VelkoraDiagnostic& d) const
    {
        VelkoraProblem p;
        p.Severity = SeverityOf(d);
        p.Code = CodeOf(d);
        p.File = d.FileName;
        p.Line = d.Line;
        p.Id = d.Id;
        p.Text = d.Reason;
        // The 1.00 layout names its 25 tables whether a map has them or not, and every one but
        // the points may be left out: an absent one is worth a note, not an error.
        if (p.Code == Code::MissingTable && g.Map().Layout == "1.00" && p.File != L"point.csv") {
            p.Severity = Sev::Note;
            p.Text += L" (a 1.00 map may leave it out)";
        }
        return p;
    }

    // Notes each regular file directly in the map's folder that the layout does not account for.
    // Subfolders are not entered, and a map without a folder is skipped.
    void UnknownFiles(List& out) const
    {
        const VelkoraQueryMap& map = g.Map();
        if (map.Folder.empty())
            return;
        // Names are compared as exact bytes, so a different case counts as a different file.
        // idx.csv is accepted only under layout 1.10; under another layout it is noted unless a
        // table has that name.
        std::unordered_set<std::string> named = {"faults.txt"};
        if (map.Layout == "1.10")
            named.insert("idx.csv");
        for (const VelkoraQueryTable& t : map.Tables)
            named.insert(t.Path.filename().native());
        std::error_code ec;
        // The error_code forms keep the file system from throwing. A folder that cannot be opened
        // or read further just ends the loop, and the check goes on with what it has.
        for (fs::directory_iterator it(map.Folder, ec), end; !ec && it != end; it.increment(ec)) {
            // A separate error code per entry: an entry whose type cannot be read is skipped,
            // while sharing ec would end the whole listing.
            std::error_code fe;
            if (!it->is_regular_file(fe))
                continue;
            const std::string name = it->path().filename().native();
            if (named.count(name))
                continue;
            VelkoraProblem p;
            p.Severity = Sev::Note;
            p.Code = Code::UnknownFile;
            p.File = VelkoraDecodeText(name);
            p.Text = L"not a table of the " + W(map.Layout.empty() ? "map's" : map.Layout) + L" layout";
            out.push_back(std::move(p));
        }
    }

    // ID, duplicates, references and the kind's own checks of records [begin, end) of a table.
    void Records(List& out, int table, int begin, int end) const
    {
        const VelkoraQueryTable& q = g.Table(table);
        const int kind = q.FileTypeId;
        const auto refs = VelkoraRefColumns(kind);
        const auto& part = partLines[static_cast<size_t>(table)];
        // Asked once per table, so that tables with unique IDs skip the Find call for each record.
        const bool duplicates = g.HasDuplicateIds(table);
        // A map too large for the graph has no references to check.
        const bool linked = refSlots[static_cast<size_t>(table)].size() ==
                            static_cast<size_t>(g.RecordCount(table)) * widths[static_cast<size_t>(table)];
        for (int i = begin; i < end; ++i) {
            const VelkoraRecordKey key{table, i};
            const int id = Id(key);
            // A line the reader read in part has already been reported, so its ID of 0 is not
            // reported a second time.
            if (id <= 0) {
                if (!std::binary_search(part.begin(), part.end(), g.LineOf(key)))
                    Add(out, Sev::Error, Code::BadId, key, L"ID " + Num(id) + L" is not positive");
            } else if (duplicates) {
                const VelkoraRecordKey winner = g.Find(table, id);
                if (winner.Valid() && winner != key) {
                    Add(out, Sev::Error, Code::DuplicateId, key,
                        L"ID " + Num(id) + L" is also on line " + Num(g.LineOf(winner)));
                    Add(out, Sev::Error, Code::DuplicateId, winner,
                        L"ID " + Num(id) + L" is also on line " + Num(g.LineOf(key)));
                }
            }
            // Slot() indexes without a bounds check, so the reference and kind checks need a full
            // slot array: 100 records with 4 reference columns take 400 slots. The ID checks above
            // use only the IDs and run either way.
            if (!linked)
                continue;
            for (size_t k = 0; k < refs.size(); ++k) {
                // kOtherRef marks a value that found no target. The value itself is not in the
                // slot array and has to be fetched from the graph.
                if (Slot(key, static_cast<int>(k)) != VelkoraRefGraph::kOtherRef)
                    continue; // a target, or 0
                const int v = g.RefValue(key, static_cast<int>(k));
                // Values of zero or below name no record and are not treated as dangling.
                if (v <= 0)
                    continue;
                const int target = refs[k].Target;
                const std::wstring file = VelkoraTargetFile(g, target);
                const std::wstring text =
                    g.TablesOfKind(target).empty()
                        ? W(refs[k].Name) + L" " + Num(v) + L": no " + VelkoraKindName(target) + L" table"
                        : W(refs[k].Name) + L" " + Num(v) + L": no such " + VelkoraKindName(target) +
                              L" in " + file;
                Add(out, Sev::Error, Code::DanglingRef, key, text, file, v);
            }
            // Kinds 2, 3 and 9 are checked through their reference slots alone. The others need a
            // field of the object, so they go through As() and are skipped when it gives null.
            switch (kind) {
            case 1:
                if (const auto* p = As<VKPointObj>(g.Object(key), 1))
                    Point(out, key, *p);
                break;
            case 2:
                Line(out, key);
                break;
            case 3:
                Area(out, key);
                break;
            case 5:
                // Written as a negated comparison so that a NaN length is reported too; Length()
                // <= 0 would let it pass.
                if (const auto* p = As<VKPoleObj>(g.Object(key), 5); p && !(p->Length() > 0))
                    Add(out, Sev::Warning, Code::Degenerate, key,
                        L"Length " + Real(p->Length()) + L" is not positive");
                break;
            case 9:
                Lane(out, key);
                break;
            case 12:
                if (const auto* o = As<VKGutterObj>(g.Object(key), 12))
                    Type(out, key, o->Type(), 0, 2);
                break;
            case 13:
                if (const auto* o = As<VKCurbStoneObj>(g.Object(key), 13); o && o->Width() == 0)
                    Add(out, Sev::Note, Code::OddValue, key, L"Width 0");
                break;
            case 16:
                if (const auto* o = As<VKWhiteLineObj>(g.Object(key), 16)) {
                    if (o->Width() == 0)
                        Add(out, Sev::Note, Code::OddValue, key, L"Width 0");
                    Type(out, key, o->Type(), 0, 2);
                }
                break;
            case 19:
                if (const auto* o = As<VKPedestrianCrossingObj>(g.Object(key), 19))
                    Type(out, key, o->Type(), 0, 2);
                break;
            case 21:
                if (const auto* o = As<VKGuardrailObj>(g.Object(key), 21))
                    Type(out, key, o->Type(), 0, 1);
                break;
            case 27:
                if (const auto* o = As<VKSignalLampObj>(g.Object(key), 27))
                    Type(out, key, o->Type(), 1, 5);
                break;
            default:
                break;
            }
        }
    }

    // Notes a type outside lo to hi, both included, and lists the accepted values. Type 7 with
    // limits 1 and 5 reads "Type 7 is not 1, 2, 3, 4 or 5".
    void Type(List& out, VelkoraRecordKey key, int type, int lo, int hi) const
    {
        if (type >= lo && type <= hi)
            return;
        std::wstring list;
        for (int v = lo; v <= hi; ++v)
            list += (v > lo ? (v == hi ? L" or " : L", ") : L"") + Num(v);
        Add(out, Sev::Note, Code::OddValue, key, L"Type " + Num(type) + L" is not " + list);
    }

    void Point(List& out, VelkoraRecordKey key, const VKPointObj& p) const
    {
        const std::pair<const char*, double> coords[] = {{"Bx", p.Bx()}, {"Ly", p.Ly()}, {"H", p.H()}};
        for (const auto& [name, v] : coords) {
            // Finiteness comes first: NaN compares false with kFar and would pass, and infinity
            // would be described as merely far away. Each coordinate is judged alone, so one point
            // can give three problems.
            if (!std::isfinite(v))
                Add(out, Sev::Error, Code::BadValue, key, W(name) + L" " + Real(v) + L" is not finite");
            else if (std::abs(v) > kFar)
                Add(out, Sev::Error, Code::BadValue, key,
                    W(name) + L" " + Real(v) + L" lies more than 10000000 from the origin");
        }
    }

    const VKPointObj* PointAt(VelkoraRecordKey key) const { return As<VKPointObj>(g.Object(key), 1); }

    void Line(List& out, VelkoraRecordKey key) const
    {
        const int bp = Value(key, lineBP), fp = Value(key, lineFP);
        // The test for bp > 0 keeps a line with both ends unset from being called degenerate.
        if (bp > 0 && bp == fp) {
            Add(out, Sev::Warning, Code::Degenerate, key, L"BPID and FPID are both point " + Num(bp));
        } else {
            const VKPointObj* a = PointAt(Target(key, lineBP));
            const VKPointObj* b = PointAt(Target(key, lineFP));
            // Exact equality is meant: two different points count as one spot only when all three
            // coordinates match, with no tolerance.
            if (a && b && a->Bx() == b->Bx() && a->Ly() == b->Ly() && a->H() == b->H())
                Add(out, Sev::Warning, Code::Degenerate, key,
                    L"BPID " + Num(bp) + L" and FPID " + Num(fp) + L" lie on one spot");
        }
        const int id = Id(key);
        // The next line must name this one as its previous, and the previous as its next.
        const std::pair<int, int> links[] = {{lineFL, lineBL}, {lineBL, lineFL}};
        for (const auto& [slot, back] : links) {
            const VelkoraRecordKey other = Target(key, slot);
            // A zero link is a legal chain end, and a value without a target was already reported
            // in Records().
            if (!other.Valid())
                continue;
            const int backId = Value(other, back);
            if (backId != id) {
                const char* here = slot == lineFL ? "FLID" : "BLID";
                const char* there = slot == lineFL ? "BLID" : "FLID";
                Add(out, Sev::Warning, Code::BrokenChain, key,
                    W(here) + L" " + Num(Value(key, slot)) + L": line " + Num(Value(key, slot)) + L" has " +
                        W(there) + L" " + Num(backId),
                    g.Table(other.Table).FileName, Value(key, slot));
            }
        }
    }

    // Checks in stages and stops at the first that fails: both outline ends named, both found, the
    // chain between them complete, and then enough distinct points. Each stage relies on the one
    // before.
    void Area(List& out, VelkoraRecordKey key) const
    {
        const int sl = Value(key, areaSL), el = Value(key, areaEL);
        if (sl <= 0 || el <= 0) {
            Add(out, Sev::Error, Code::BrokenChain, key,
                L"no outline: SLID " + Num(sl) + L", ELID " + Num(el));
            return;
        }
        const bool named = Target(key, areaSL).Valid() && Target(key, areaEL).Valid();
        if (!named)
            return; // the missing line is reported as such
        // Areas are checked on several threads at once, so each thread has its own chain, and its
        // storage is reused from one area to the next.
        thread_local VelkoraAreaChain chain;
        VelkoraWalkArea(g, key, chain);
        // Last is the line where the walk gave up, and its ID and file go into the problem so the
        // break can be found.
        if (chain.End != VelkoraChainEnd::Reached) {
            const int at = Id(chain.Last);
            const std::wstring how =
                chain.End == VelkoraChainEnd::Cycle ? L" runs into a cycle at line " : L" stops at line ";
            Add(out, Sev::Error, Code::BrokenChain, key,
                L"outline from SLID " + Num(sl) + how + Num(at) + L" before ELID " + Num(el),
                g.Table(chain.Last.Table).FileName, at);
            return;
        }
        thread_local std::vector<int> points;
        points.clear();
        for (VelkoraRecordKey line : chain.Lines)
            points.push_back(Value(line, lineBP));
        // back() needs a chain with at least one line; a walk that ended as Reached is relied on
        // to have one.
        points.push_back(Value(chain.Lines.back(), lineFP));
        std::sort(points.begin(), points.end());
        points.erase(std::unique(points.begin(), points.end()), points.end());
        // Unset points would otherwise count as one more corner and could lift a flat outline to
        // three.
        points.erase(std::remove_if(points.begin(), points.end(), [](int p) { return p <= 0; }),
                     points.end());
        if (points.size() < 3)
            Add(out, Sev::Warning, Code::Degenerate, key,
                L"outline has " + Num(static_cast<long long>(points.size())) + L" distinct points");
    }

    // The point a lane node stands on.
    VelkoraRecordKey NodePoint(VelkoraRecordKey node) const
    {
        // Target() indexes by the key's table, so an invalid node has to be stopped here.
        return node.Valid() ? Target(node, nodePID) : VelkoraRecordKey{};
    }

    // Checks the lane's own two nodes first, then its agreement with each lane it names as next.
    // Missing nodes and lanes are passed over, as Records() reports dangling values.
    void Lane(List& out, VelkoraRecordKey key) const
    {
        const int id = Id(key);
        const int fn = Value(key, laneFN), bn = Value(key, laneBN);
        const VelkoraRecordKey bNode = Target(key, laneBN), fNode = Target(key, laneFN);
        if (bNode.Valid() && fNode.Valid()) {
            const int bp = Value(bNode, nodePID), fp = Value(fNode, nodePID);
            if (bp > 0 && bp == fp) {
                Add(out, Sev::Warning, Code::Degenerate, key,
                    L"BNID " + Num(bn) + L" and FNID " + Num(fn) + L" sit on point " + Num(bp));
            } else if (const VKPointObj* a = PointAt(NodePoint(bNode)), *b = PointAt(NodePoint(fNode));
                       a && b) {
                // Straight distance in three dimensions, not the length along the lane. Exactly
                // 10000 is still accepted.
                const double d = std::sqrt((a->Bx() - b->Bx()) * (a->Bx() - b->Bx()) +
                                           (a->Ly() - b->Ly()) * (a->Ly() - b->Ly()) +
                                           (a->H() - b->H()) * (a->H() - b->H()));
                if (d > kLongLane)
                    Add(out, Sev::Note, Code::OddValue, key,
                        L"length " + Real(std::round(d * 1000) / 1000) + L" between its nodes is over 10 km");
            }
        }
        // For each next lane two things must hold. If this lane is 5 with FNID 20 and FLID 8, lane
        // 8 must have BNID 20 and must name 5 in one of its four back columns. The two are tested
        // apart, so one link can give two warnings.
        for (int k = 0; k < 4; ++k) {
            const VelkoraRecordKey next = Target(key, laneFL[k]);
            if (!next.Valid())
                continue;
            const int nextId = Value(key, laneFL[k]);
            const std::wstring field = W(VelkoraRefColumns(9)[static_cast<size_t>(laneFL[k])].Name);
            const std::wstring file = g.Table(next.Table).FileName;
            const int nextBn = Value(next, laneBN);
            if (nextBn != fn)
                Add(out, Sev::Warning, Code::Topology, key,
                    field + L" " + Num(nextId) + L": FNID " + Num(fn) + L" is not BNID " + Num(nextBn) +
                        L" of lane " + Num(nextId),
                    file, nextId);
            bool back = false;
            // A lane may be reached from several others, so this lane's ID can stand in any of the
            // four columns.
            for (int b = 0; b < 4; ++b)
                back = back || Value(next, laneBL[b]) == id;
            if (!back)
                Add(out, Sev::Warning, Code::Topology, key,
                    field + L" " + Num(nextId) + L": lane " + Num(nextId) + L" does not name lane " +
                        Num(id) + L" in BLID to BLID4",
                    file, nextId);
        }
    }

    // Line chains along FLID that come back to themselves: one problem per cycle, at its first
    // line. Walks start from every line of [begin, end) and may run on several threads at once:
    // what a walk learns is kept per line (it reaches an end, or it runs into a cycle), so the
    // next walk stops there, and a cycle is told once, by whoever claims its first line.
    // Walks the FLID chains from the lines of [begin, end); `stop` is polled every few thousand
    // steps (a chain may run through the whole table).
    template <class Stop>
    void Cycles(List& out, int table, int begin, int end, Stop&& stop) const
    {
        // PrepareCycles must have run for this table, or the marks have no entries.
        std::vector<unsigned char>& state = lineState[static_cast<size_t>(table)];
        // Several walks may read and write the same line's mark, hence the atomic access. Relaxed
        // order is enough because a mark publishes no other data: a thread that sees an old
        // kUnknown only walks further than it needed to.
        auto get = [&](int i) {
            return std::atomic_ref<unsigned char>(state[static_cast<size_t>(i)])
                .load(std::memory_order_relaxed);
        };
        auto set = [&](int i, unsigned char v) {
            std::atomic_ref<unsigned char>(state[static_cast<size_t>(i)]).store(v, std::memory_order_relaxed);
        };
        const long long base = bases[static_cast<size_t>(table)], count = g.RecordCount(table);
        // Turns the global number in the slot into an index within this table, or -1. With base
        // 100 and count 50, slot 120 gives 20 and slot 160 gives -1. The marker values for missing
        // targets lie above all record numbers and so give -1 too, as does a line in another
        // table.
        auto next = [&](int i) {
            const long long n = static_cast<long long>(Slot({table, i}, lineFL)) - base;
            return n >= 0 && n < count ? static_cast<int>(n) : -1;
        };
        std::vector<int> path;
        for (int s = begin; s < end; ++s) {
            if (get(s) != kUnknown)
                continue;
            path.clear();
            // Brent's cycle finding along the walk.
            int cur = s, saved = s;
            long long power = 1, steps = 0;
            unsigned char learnt = kReachesEnd;
            while (true) {
                // True at path lengths 4095, 8191 and so on. Leaving here writes no marks for this
                // path, which does no harm since a cancelled check discards its findings.
                if ((path.size() & 4095) == 4095 && stop())
                    return;
                path.push_back(cur);
                const int n = next(cur);
                if (n < 0)
                    break;
                // The walk has joined a stretch already understood, so its lines get the same
                // mark. A cycle ahead needs no report here: marks are written only after the walk
                // that found it has dealt with the telling.
                if (const unsigned char known = get(n); known != kUnknown) {
                    learnt = known == kReachesEnd ? kReachesEnd : kInCycle;
                    break;
                }
                cur = n;
                if (cur == saved) {
                    learnt = kInCycle;
                    // The cycle's lines, from here round to here again.
                    int first = cur, size = 0;
                    // Goes once round to count the lines and find the lowest index. Every walk
                    // that finds this cycle, from whatever line it entered, arrives at the same
                    // first line, which is what lets the claim below work.
                    for (int c = cur;;) {
                        first = std::min(first, c);
                        ++size;
                        c = next(c);
                        if (c == cur)
                            break;
                    }
                    std::atomic_ref<unsigned char> claim(
                        told[static_cast<size_t>(table)][static_cast<size_t>(first)]);
                    // exchange returns 0 to exactly one caller, so one thread adds the problem
                    // even if several found the cycle together.
                    if (claim.exchange(1, std::memory_order_relaxed) == 0)
                        Add(out, Sev::Error, Code::BrokenChain, {table, first},
                            L"FLID chain runs in a cycle of " + Num(size) +
                                (size == 1 ? L" line" : L" lines"));
                    break;
                }
                if (++steps == power) {
                    saved = cur;
                    power *= 2;
                    steps = 0;
                }
            }
            // Lines that merely lead into a cycle are marked kInCycle as well, because a walk from
            // them ends there. A line may occur twice in path after a cycle, and storing the same
            // mark again changes nothing.
            for (int p : path)
                set(p, learnt);
        }
    }

    // Per line table, what the walks learnt of each line, and which cycles were told.
    void PrepareCycles(int table) const
    {
        // Replaces the vectors' contents, so it must not run while a Cycles() task is using the
        // same table.
        lineState[static_cast<size_t>(table)].assign(static_cast<size_t>(g.RecordCount(table)), kUnknown);
        told[static_cast<size_t>(table)].assign(static_cast<size_t>(g.RecordCount(table)), 0);
    }

private:
    // The graph's tables read directly: keys come from the graph, slots from the key's kind.
    uint32_t Slot(VelkoraRecordKey k, int slot) const
    {
        // Slots lie record after record: with 12 reference columns, slot 2 of record 3 is at 3 *
        // 12 + 2 = 38. Key and slot must both be valid, as nothing is tested here.
        return refSlots[static_cast<size_t>(k.Table)]
                       [static_cast<size_t>(k.Index) * widths[static_cast<size_t>(k.Table)] +
                        static_cast<size_t>(slot)];
    }
    // A target's ID is the value that named it; values without a target are kept aside.
    int Value(VelkoraRecordKey k, int slot) const
    {
        const uint32_t w = Slot(k, slot);
        if (w < VelkoraRefGraph::kOtherRef)
            return ids[w];
        // Zero has its own marker, so only values that named nothing need the slower way through
        // the graph.
        return w == VelkoraRefGraph::kZeroRef ? 0 : g.RefValue(k, slot);
    }
    VelkoraRecordKey Target(VelkoraRecordKey k, int slot) const
    {
        // Both markers are at or above kOtherRef, so this one comparison rules out zero and
        // dangling values alike.
        const uint32_t w = Slot(k, slot);
        if (w >= VelkoraRefGraph::kOtherRef)
            return {};
        // Finds the last table whose base is not above w. With bases 0, 3 and 8, number 4 gives
        // table 1, index 1. An empty table shares its base with the next one, and upper_bound
        // steps past it to the table that really holds the record.
        const auto it = std::upper_bound(bases.begin(), bases.end(), static_cast<long long>(w));
        const int table = static_cast<int>(it - bases.begin()) - 1;
        return {table, static_cast<int>(w - bases[static_cast<size_t>(table)])};
    }
    int Id(VelkoraRecordKey k) const
    {
        return ids[static_cast<size_t>(bases[static_cast<size_t>(k.Table)] + k.Index)];
    }

    const VelkoraRefGraph& g;
    // One span per table into the graph's own storage, with widths entries for each record.
    std::vector<std::span<const uint32_t>> refSlots;
    std::vector<long long> bases; // global number of each table's first record
    std::span<const int> ids;     // by global number
    std::vector<size_t> widths;
    // kUnknown is the value PrepareCycles fills in, and a line leaves it only when a walk through
    // it has finished.
    static constexpr unsigned char kUnknown = 0, kReachesEnd = 1, kInCycle = 2;
    // Mutable because the const Cycles() writes them while other tasks share the checker.
    mutable std::vector<std::vector<unsigned char>> lineState, told;
    int lineBP, lineFP, lineBL, lineFL, laneBN, laneFN, laneFL[4], laneBL[4], nodePID, areaSL, areaEL;
    // Line numbers per table, sorted, of lines the reader could not read in full.
    std::vector<std::vector<int>> partLines;
};

// Sorts by file, line, code, ID and text, so the listing does not follow the order in which
// threads found things. Codes compare by their printed names, so renaming one can move its
// problems.
bool Before(const VelkoraProblem& a, const VelkoraProblem& b)
{
    if (a.File != b.File)
        return a.File < b.File;
    if (a.Line != b.Line)
        return a.Line < b.Line;
    const int c = std::strcmp(VelkoraProblemCodeName(a.Code), VelkoraProblemCodeName(b.Code));
    if (c != 0)
        return c < 0;
    if (a.Id != b.Id)
        return a.Id < b.Id;
    return a.Text < b.Text;
}

// Quotes a string for JSON. The input must already be UTF-8, since bytes from 0x80 up are copied
// through as they are.
std::string Json(std::string_view s)
{
    std::string out = "\"";
    // Read as unsigned char, because a signed char would make UTF-8 bytes negative and send them
    // into the control character branch.
    for (unsigned char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                // Six characters and the closing null fit the 8 bytes; byte 0x1f, for example,
                // becomes a four-digit escape ending in 001f.
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

} // namespace

const char* VelkoraSeverityName(VelkoraProblemSeverity severity)
{
    switch (severity) {
    case Sev::Error:
        return "error";
    case Sev::Warning:
        return "warning";
    case Sev::Note:
        return "note";
    }
    // Reached only by a value outside the enumeration, which is then shown as the gravest
    // severity.
    return "error";
}

// These strings appear in both output formats and steer the sort in Before(), so changing one
// changes what readers of the output see.
const char* VelkoraProblemCodeName(VelkoraProblemCode code)
{
    switch (code) {
    case Code::BadLine:
        return "bad-line";
    case Code::UnknownCode:
        return "unknown-code";
    case Code::RefusedPath:
        return "refused-path";
    case Code::MissingTable:
        return "missing-table";
    case Code::UnknownFile:
        return "unknown-file";
    case Code::DuplicateId:
        return "duplicate-id";
    case Code::BadId:
        return "bad-id";
    case Code::DanglingRef:
        return "dangling-ref";
    case Code::BrokenChain:
        return "broken-chain";
    case Code::Topology:
        return "topology";
    case Code::Degenerate:
        return "degenerate";
    case Code::BadValue:
        return "bad-value";
    case Code::OddValue:
        return "odd-value";
    case Code::Reader:
        return "reader";
    }
    return "";
}

// The span points at a constant array that lives as long as the program, so callers may keep it.
std::span<const VelkoraProblemCode> VelkoraProblemCodes() { return kCodes; }

// Builds the checker and the marks on the calling thread, runs the tasks, then merges on the
// calling thread again. When cancelled it returns a result with just Cancelled set, never a
// partial list.
VelkoraCheckResult VelkoraCheckMap(const VelkoraRefGraph& graph, int threads,
                                   const std::function<bool()>& cancelled)
{
    std::atomic<bool> stopped{false};
    // Once the callback has said yes the answer is kept, so later polls do not ask it again.
    // Worker tasks call this too, so cancelled must bear calls from several threads. An empty
    // function means the check cannot be cancelled through it.
    auto stop = [&] {
        if (stopped.load(std::memory_order_relaxed))
            return true;
        if (cancelled && cancelled()) {
            stopped = true;
            return true;
        }
        return false;
    };
    VelkoraCheckResult result;
    if (graph.Cancelled() || stop()) {
        result.Cancelled = true;
        return result;
    }
    const Checker checker(graph);
    struct Task
    {
        int kind; // 0 records, 1 cycles, 2 files and diagnostics
        int table, begin, end;
    };
    std::vector<Task> tasks;
    // Records per task: a table of 10000 gives the ranges 0 to 4096, 4096 to 8192 and 8192 to
    // 10000, with the end not included.
    constexpr int kGrain = 4096;
    for (int t = 0; t < graph.TableCount(); ++t) {
        if (graph.Table(t).FileTypeId == 2 && graph.RecordCount(t) > 0) {
            // Done while the tasks are still being listed, so the marks are complete before a
            // worker reads them.
            checker.PrepareCycles(t);
            for (int b = 0; b < graph.RecordCount(t); b += kGrain)
                tasks.push_back({1, t, b, std::min(graph.RecordCount(t), b + kGrain)});
        }
    }
    for (int t = 0; t < graph.TableCount(); ++t)
        for (int b = 0; b < graph.RecordCount(t); b += kGrain)
            tasks.push_back({0, t, b, std::min(graph.RecordCount(t), b + kGrain)});
    // Reader findings and stray files concern the map as a whole, so one task handles both and its
    // table and range go unused.
    tasks.push_back({2, -1, 0, 0});

    // Sized up front with one list per task. Workers write to different elements and the outer
    // vector never moves under them.
    std::vector<std::vector<VelkoraProblem>> found(tasks.size());
    ParallelTasks(static_cast<int>(tasks.size()), threads, [&](int k) {
        if (stop())
            return;
        const Task& task = tasks[static_cast<size_t>(k)];
        auto& out = found[static_cast<size_t>(k)];
        if (task.kind == 0)
            checker.Records(out, task.table, task.begin, task.end);
        else if (task.kind == 1)
            checker.Cycles(out, task.table, task.begin, task.end, stop);
        else {
            checker.Diagnostics(out);
            checker.UnknownFiles(out);
        }
    });
    // Tasks may have returned early, so their lists could be incomplete and are dropped.
    if (stop()) {
        result.Cancelled = true;
        return result;
    }

    size_t total = 0;
    for (const auto& f : found)
        total += f.size();
    result.Problems.reserve(total);
    for (auto& f : found)
        for (VelkoraProblem& p : f)
            result.Problems.push_back(std::move(p));
    // Sorting comes after the merge because a cycle may be told by a different task from run to
    // run.
    std::sort(result.Problems.begin(), result.Problems.end(), Before);
    for (const VelkoraProblem& p : result.Problems) {
        if (p.Severity == Sev::Error)
            ++result.Errors;
        else if (p.Severity == Sev::Warning)
            ++result.Warnings;
        else
            ++result.Notes;
    }
    // Counts only tables that have data and a Result of 0, so this can be lower than the graph's
    // TableCount().
    for (int t = 0; t < graph.TableCount(); ++t)
        if (graph.Table(t).Data && graph.Table(t).Result == 0)
            ++result.Tables;
    result.Records = graph.RecordCount();
    return result;
}

// One line per problem, such as "problem error bad-id point.csv:12 id 0 ID 0 is not positive". The
// message stands last because it contains spaces itself.
std::string VelkoraFormatProblem(const VelkoraProblem& p)
{
    return std::string("problem ") + VelkoraSeverityName(p.Severity) + " " + VelkoraProblemCodeName(p.Code) +
           " " + VelkoraLineText(p.File) + ":" + std::to_string(p.Line) + " id " + std::to_string(p.Id) +
           " " + VelkoraLineText(p.Text);
}

std::string VelkoraFormatProblemJson(const VelkoraProblem& p)
{
    std::string s = "{\"severity\":" + Json(VelkoraSeverityName(p.Severity)) +
                    ",\"code\":" + Json(VelkoraProblemCodeName(p.Code)) +
                    ",\"file\":" + Json(VelkoraToUtf8(p.File)) + ",\"line\":" + std::to_string(p.Line) +
                    ",\"id\":" + std::to_string(p.Id) + ",\"text\":" + Json(VelkoraToUtf8(p.Text));
    // Both reference fields are written together or not at all, so a reader of the JSON must treat
    // them as optional.
    if (!p.RefFile.empty())
        s += ",\"ref_file\":" + Json(VelkoraToUtf8(p.RefFile)) + ",\"ref_id\":" + std::to_string(p.RefId);
    return s + "}";
}

// Gives, for example, "checked 3 tables, 120 records: 2 errors, 0 warnings, 4 notes". Zero counts
// are printed too, so the line keeps one shape.
std::string VelkoraFormatCheckSummary(const VelkoraCheckResult& r)
{
    return "checked " + std::to_string(r.Tables) + " tables, " + std::to_string(r.Records) +
           " records: " + std::to_string(r.Errors) + " errors, " + std::to_string(r.Warnings) +
           " warnings, " + std::to_string(r.Notes) + " notes";
}

// The same five counts as one JSON object. They are all numbers, so nothing has to pass through
// Json().
std::string VelkoraFormatCheckSummaryJson(const VelkoraCheckResult& r)
{
    return "{\"checked_tables\":" + std::to_string(r.Tables) + ",\"records\":" + std::to_string(r.Records) +
           ",\"errors\":" + std::to_string(r.Errors) + ",\"warnings\":" + std::to_string(r.Warnings) +
           ",\"notes\":" + std::to_string(r.Notes) + "}";
}

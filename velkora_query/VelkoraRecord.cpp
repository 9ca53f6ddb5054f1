/*
 * Turns records of a read map into names, text and measurements, and finds records from a typed
 * query. References are followed through the graph's slots, so a record's points come from walking
 * lines, nodes, vectors or areas down to point records. VelkoraGeometry gathers those points first
 * and then measures them by the record's shape; VelkoraSearch picks tables by name and asks the
 * graph for the id in each. Missing records do not stop the work: they clear a flag, end a chain
 * or show in the text.
 */
#include "VelkoraRecord.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "VelkoraKinds.h"
#include "VelkoraObj.h"
#include "VelkoraText.h"

namespace {

constexpr wchar_t kArrow[] = L" \u2192 ";

// Widens byte by byte, with no decoding, so it fits ASCII input only.
std::wstring Widen(std::string_view s) { return std::wstring(s.begin(), s.end()); }

std::wstring LowerAscii(std::wstring_view s)
{
    std::wstring out(s);
    for (wchar_t& c : out)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return out;
}

std::wstring StripCsv(std::wstring_view name)
{
    if (name.size() > 4 && LowerAscii(name.substr(name.size() - 4)) == L".csv")
        name.remove_suffix(4);
    return std::wstring(name);
}

// "VKPedestrianCrossingObj" -> "pedestriancrossing".
std::wstring ClassStem(const VelkoraKind& k)
{
    std::string_view c = k.ClassName;
    if (c.rfind("VK", 0) == 0)
        c.remove_prefix(2);
    if (c.size() > 3 && c.substr(c.size() - 3) == "Obj")
        c.remove_suffix(3);
    return LowerAscii(Widen(c));
}

// A slot is the position among the kind's reference columns, not among all its columns. An unknown
// column gives -1, which RefTarget answers with an invalid key.
int SlotOf(int kind, const char* column)
{
    const auto refs = VelkoraRefColumns(kind);
    for (size_t k = 0; k < refs.size(); ++k)
        if (std::strcmp(refs[k].Name, column) == 0)
            return static_cast<int>(k);
    return -1;
}

// Table is read without a range check, so callers first make sure that the key names a record.
int KindOf(const VelkoraRefGraph& g, VelkoraRecordKey key) { return g.Table(key.Table).FileTypeId; }

void AddPoint(const VelkoraRefGraph& g, VelkoraRecordKey key, VelkoraRecordGeometry& out)
{
    // The cast of a null object is null too, so a missing record and a record that is not a point
    // both leave the geometry incomplete.
    const auto* p = dynamic_cast<const VKPointObj*>(g.Object(key));
    if (!p) {
        out.Complete = false;
        return;
    }
    out.Points.push_back({p->ID(), key, p->Bx(), p->Ly(), p->H()});
}

void CollectPoints(const VelkoraRefGraph& g, VelkoraRecordKey key, VelkoraRecordGeometry& out, int depth);

// Follows one reference slot of a record to its points.
void FollowSlot(const VelkoraRefGraph& g, VelkoraRecordKey key, int slot, VelkoraRecordGeometry& out,
                int depth)
{
    const VelkoraRecordKey target = g.RefTarget(key, slot);
    if (!target.Valid()) {
        out.Complete = false;
        return;
    }
    CollectPoints(g, target, out, depth + 1);
}

void CollectPoints(const VelkoraRefGraph& g, VelkoraRecordKey key, VelkoraRecordGeometry& out, int depth)
{
    // The longest path, from a feature over pole and vector to a point, reaches depth 3; the limit
    // bounds the recursion should the rules gain a longer or circular path.
    if (depth > 4 || !g.Object(key)) {
        out.Complete = false;
        return;
    }
    const int kind = KindOf(g, key);
    const auto refs = VelkoraRefColumns(kind);
    if (kind == 1) {
        AddPoint(g, key, out);
        return;
    }
    if (kind == 3) {
        const VelkoraAreaChain chain = VelkoraWalkArea(g, key);
        if (chain.End != VelkoraChainEnd::Reached)
            out.Complete = false;
        // One point per line: the end of a line is taken to be the begin of the next, so it is not
        // added twice.
        const int bp = SlotOf(2, "BPID"), fp = SlotOf(2, "FPID");
        const size_t first = out.Points.size();
        for (VelkoraRecordKey line : chain.Lines)
            FollowSlot(g, line, bp, out, depth);
        // A closed outline A-B, B-C, C-A gives A, B, C, and the end point A is dropped because its
        // key equals the first one's. An open outline that ends at D gets D as a fourth point.
        // Keys are compared, not coordinates.
        if (!chain.Lines.empty() && chain.End == VelkoraChainEnd::Reached) {
            const VelkoraRecordKey last = g.RefTarget(chain.Lines.back(), fp);
            if (!last.Valid())
                out.Complete = false;
            else if (out.Points.size() == first || out.Points[first].Key != last)
                AddPoint(g, last, out);
        }
        return;
    }
    // A lane has its points at its two nodes; links to other lanes are not followed.
    if (kind == 9) {
        for (size_t k = 0; k < refs.size(); ++k)
            if (refs[k].Target == 8)
                FollowSlot(g, key, static_cast<int>(k), out, depth);
        return;
    }
    if (kind < 11) {
        // Kinds that name points directly take every point column in column order, so a line gives
        // its two points and a box its four. A pole has no such column and falls through to the
        // loop below.
        bool any = false;
        for (size_t k = 0; k < refs.size(); ++k)
            if (refs[k].Target == 1) {
                FollowSlot(g, key, static_cast<int>(k), out, depth);
                any = true;
            }
        if (any)
            return;
    }
    // A pole through its vector; a feature through its first line, area, vector, pole or box.
    for (size_t k = 0; k < refs.size(); ++k)
        if (refs[k].Target >= 1 && refs[k].Target <= 6 && g.RefValue(key, static_cast<int>(k)) > 0) {
            // The first field with a positive id decides, even when its record is missing: then
            // the geometry is incomplete, and later fields are not tried.
            FollowSlot(g, key, static_cast<int>(k), out, depth);
            return;
        }
    out.Complete = false;
}

// The kind whose shape a record takes: 2 line-like, 3 area-like, else 0.
int ShapeKind(const VelkoraRefGraph& g, VelkoraRecordKey key)
{
    const int kind = KindOf(g, key);
    if (kind == 2 || kind == 9)
        return 2;
    if (kind == 3)
        return 3;
    if (kind < 11)
        return 0;
    const auto refs = VelkoraRefColumns(kind);
    // Must pick the same field as the last loop of CollectPoints, or the points of one record
    // would be measured as the shape of another.
    for (size_t k = 0; k < refs.size(); ++k)
        if (refs[k].Target >= 1 && refs[k].Target <= 6 && g.RefValue(key, static_cast<int>(k)) > 0)
            return refs[k].Target == 2 || refs[k].Target == 3 ? refs[k].Target : 0;
    return 0;
}

std::wstring Coordinates(const VKPointObj& p)
{
    return L"(" + VelkoraFormatReal(p.Bx()) + L", " + VelkoraFormatReal(p.Ly()) + L", " +
           VelkoraFormatReal(p.H()) + L")";
}

std::wstring DescribeTarget(const VelkoraRefGraph& g, int kind, int id, VelkoraRecordKey target, int depth)
{
    std::wstring text = VelkoraKindName(kind) + L" " + std::to_wstring(id);
    if (!target.Valid())
        return text + L" (missing)";
    if (const auto* p = dynamic_cast<const VKPointObj*>(g.Object(target)))
        return text + L" " + Coordinates(*p);
    // Nodes, vectors, poles and stations stand at one point: follow them there.
    if ((kind == 4 || kind == 5 || kind == 7 || kind == 8) && depth < 4) {
        // These kinds have a single reference column, so the first reference is the one that leads
        // on. A field of 0 or less is not listed, and the text then ends here.
        const std::vector<VelkoraRef> refs = g.References(target);
        if (!refs.empty())
            return text + kArrow +
                   DescribeTarget(g, refs[0].TargetKind, refs[0].TargetId, refs[0].Target, depth + 1);
    }
    return text;
}

} // namespace

std::wstring VelkoraKindName(int fileTypeId)
{
    const VelkoraKind* k = VelkoraFindKind(fileTypeId);
    if (!k)
        return {};
    if (fileTypeId <= 9)
        return StripCsv(k->Code);
    if (k->EnglishName)
        return StripCsv(k->EnglishName);
    return ClassStem(*k);
}

std::wstring VelkoraTargetFile(const VelkoraRefGraph& graph, int fileTypeId)
{
    const auto tables = graph.TablesOfKind(fileTypeId);
    if (!tables.empty())
        return graph.Table(tables.front()).FileName;
    // Reached too when a listed table of the kind has no data, because the graph puts only tables
    // with data in its list by kind.
    const VelkoraKind* k = VelkoraFindKind(fileTypeId);
    if (!k)
        return {};
    if (fileTypeId <= 9)
        return k->Code;
    if (graph.Map().Layout == "1.00" && k->Name100)
        return k->Name100;
    if (k->EnglishName)
        return k->EnglishName;
    return VelkoraKindName(fileTypeId) + L".csv";
}

std::string VelkoraLineText(std::wstring_view text)
{
    std::wstring safe;
    safe.reserve(text.size());
    for (wchar_t c : text) {
        // The control ranges below 0x20 and from 0x80 to 0x9F, and DEL. All lie below 0xA0, so two
        // hex digits are enough: a CR (0x0D) becomes \x0d.
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
            static const wchar_t hex[] = L"0123456789abcdef";
            safe += L"\\x";
            safe += hex[(c >> 4) & 0xF];
            safe += hex[c & 0xF];
        } else {
            safe += c;
        }
    }
    return VelkoraToUtf8(safe);
}

std::wstring VelkoraFormatReal(double v)
{
    // A double in fixed form needs some 330 characters at most: 309 digits for the largest, "0."
    // and 324 decimals for the smallest. The buffer holds them all, so the error code of to_chars
    // is not looked at.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return Widen(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

std::wstring VelkoraFormatValue(const VelkoraFieldValue& v)
{
    if (const int* i = std::get_if<int>(&v))
        return std::to_wstring(*i);
    if (const double* d = std::get_if<double>(&v))
        return VelkoraFormatReal(*d);
    if (const char* c = std::get_if<char>(&v))
        return *c == '\0' ? std::wstring() : VelkoraDecodeText(std::string_view(c, 1));
    return std::get<std::wstring>(v);
}

std::vector<VelkoraFieldText> VelkoraRecordFields(const VelkoraRefGraph& graph, VelkoraRecordKey key)
{
    std::vector<VelkoraFieldText> out;
    const VKBaseObj* obj = graph.Object(key);
    if (!obj)
        return out;
    const auto cols = VelkoraColumns(obj->GetFileTypeId());
    const std::vector<VelkoraFieldValue> values = VelkoraFields(*obj);
    for (size_t c = 0; c < cols.size() && c < values.size(); ++c)
        out.push_back({Widen(cols[c].Name), VelkoraFormatValue(values[c]), false});
    const VelkoraFileData& data = *graph.Table(key.Table).Data;
    if (!data.ExtraColumns().empty()) {
        std::vector<std::wstring> extra = data.ExtraValues(key.Index);
        // Makes the row as long as the list of extra columns: missing values become empty text, so
        // each extra column is listed for every record.
        extra.resize(data.ExtraColumns().size());
        for (size_t c = 0; c < extra.size(); ++c)
            out.push_back({data.ExtraColumns()[c], std::move(extra[c]), true});
    }
    return out;
}

std::optional<VelkoraFieldValue> VelkoraFieldByName(const VKBaseObj& obj, std::string_view column)
{
    const auto cols = VelkoraColumns(obj.GetFileTypeId());
    for (size_t c = 0; c < cols.size(); ++c)
        if (column == cols[c].Name) {
            // Builds every field of the object to return one, so a loop over many records pays for
            // all columns each time.
            std::vector<VelkoraFieldValue> values = VelkoraFields(obj);
            if (c < values.size())
                return std::move(values[c]);
        }
    return std::nullopt;
}

VelkoraAreaChain VelkoraWalkArea(const VelkoraRefGraph& g, VelkoraRecordKey area)
{
    VelkoraAreaChain chain;
    VelkoraWalkArea(g, area, chain);
    return chain;
}

void VelkoraWalkArea(const VelkoraRefGraph& g, VelkoraRecordKey area, VelkoraAreaChain& chain)
{
    static const int slid = SlotOf(3, "SLID"), elid = SlotOf(3, "ELID"), flid = SlotOf(2, "FLID");
    // Set first so that each early return below already carries the right end; clear() keeps the
    // vector's memory for the next walk.
    chain.End = VelkoraChainEnd::Missing;
    chain.Lines.clear();
    chain.Last = {};
    const VelkoraRecordKey start = g.RefTarget(area, slid);
    const VelkoraRecordKey end = g.RefTarget(area, elid);
    if (!start.Valid() || !end.Valid())
        return;
    // Brent's cycle finding: the saved line jumps ahead at powers of two.
    VelkoraRecordKey cur = start, saved = start;
    long long power = 1, steps = 0;
    while (true) {
        // Lines is filled before a cycle is noticed, so a Cycle result can hold lines more than
        // once. For A, B, C, D and back to B, the saved line is A, then B after one step, then D
        // after two more; the walk meets D again after B and C, and Lines holds A, B, C, D, B, C.
        chain.Lines.push_back(cur);
        chain.Last = cur;
        if (cur == end) {
            chain.End = VelkoraChainEnd::Reached;
            return;
        }
        const VelkoraRecordKey next = g.RefTarget(cur, flid);
        if (!next.Valid())
            return;
        cur = next;
        if (cur == saved) {
            chain.End = VelkoraChainEnd::Cycle;
            return;
        }
        if (++steps == power) {
            saved = cur;
            power *= 2;
            steps = 0;
        }
    }
}

VelkoraRecordGeometry VelkoraGeometry(const VelkoraRefGraph& graph, VelkoraRecordKey key)
{
    VelkoraRecordGeometry geo;
    if (!graph.Object(key)) {
        geo.Complete = false;
        return geo;
    }
    CollectPoints(graph, key, geo, 0);
    const int shape = ShapeKind(graph, key);
    const auto& pts = geo.Points;
    if (shape == 2) {
        geo.HasLength = pts.size() >= 2;
        for (size_t k = 1; k < pts.size(); ++k)
            geo.Length += std::sqrt((pts[k].Bx - pts[k - 1].Bx) * (pts[k].Bx - pts[k - 1].Bx) +
                                    (pts[k].Ly - pts[k - 1].Ly) * (pts[k].Ly - pts[k - 1].Ly) +
                                    (pts[k].H - pts[k - 1].H) * (pts[k].H - pts[k - 1].H));
    } else if (shape == 3) {
        geo.HasArea = pts.size() >= 3;
        double twice = 0;
        // Relative to the first point: map coordinates are large.
        for (size_t k = 0; k < pts.size(); ++k) {
            const VelkoraMapPoint& a = pts[k];
            const VelkoraMapPoint& b = pts[(k + 1) % pts.size()];
            // Shoelace sum, twice the signed area; the modulo closes the outline back to its
            // start. For (0,0), (4,0), (4,3), (0,3) the terms are 0, 12, 12 and 0, so the area is
            // 24 / 2 = 12. The sign depends on the direction of the outline and is dropped below.
            twice += (a.Bx - pts[0].Bx) * (b.Ly - pts[0].Ly) - (b.Bx - pts[0].Bx) * (a.Ly - pts[0].Ly);
        }
        geo.Area = std::abs(twice) / 2;
    }
    if (!pts.empty()) {
        geo.HasHeight = true;
        geo.MinH = geo.MaxH = pts[0].H;
        for (const VelkoraMapPoint& p : pts) {
            geo.MinH = std::min(geo.MinH, p.H);
            geo.MaxH = std::max(geo.MaxH, p.H);
        }
    }
    return geo;
}

std::wstring VelkoraDescribeRef(const VelkoraRefGraph& graph, const VelkoraRef& ref)
{
    return Widen(ref.Field) + kArrow + DescribeTarget(graph, ref.TargetKind, ref.TargetId, ref.Target, 0);
}

std::wstring VelkoraDescribeRecord(const VelkoraRefGraph& graph, VelkoraRecordKey key)
{
    const VKBaseObj* obj = graph.Object(key);
    if (!obj)
        return {};
    std::wstring text = VelkoraKindName(KindOf(graph, key)) + L" " + std::to_wstring(obj->ID());
    if (const auto* p = dynamic_cast<const VKPointObj*>(obj))
        text += L" " + Coordinates(*p);
    return text;
}

std::vector<int> VelkoraTablesNamed(const VelkoraRefGraph& graph, std::wstring_view table)
{
    std::vector<int> out;
    const std::wstring want = LowerAscii(table);
    if (want.empty())
        return out;
    for (int t = 0; t < graph.TableCount(); ++t) {
        const VelkoraQueryTable& q = graph.Table(t);
        const std::wstring file = LowerAscii(q.FileName);
        bool match = file == want || StripCsv(file) == want;
        if (const VelkoraKind* k = VelkoraFindKind(q.FileTypeId); k && !match) {
            match = LowerAscii(VelkoraKindName(k->FileTypeId)) == want || ClassStem(*k) == want ||
                    (k->FileTypeId >= 11 && LowerAscii(k->Code) == want);
            // The English-named kinds also answer without their underscores ("railroadcrossing").
            if (!match) {
                std::wstring bare;
                for (wchar_t c : LowerAscii(VelkoraKindName(k->FileTypeId)))
                    if (c != L'_')
                        bare += c;
                match = bare == want;
            }
        }
        if (match)
            out.push_back(t);
    }
    return out;
}

VelkoraSearchResult VelkoraSearch(const VelkoraRefGraph& graph, std::wstring_view query)
{
    VelkoraSearchResult r;
    auto space = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\u3000'; };
    while (!query.empty() && space(query.front()))
        query.remove_prefix(1);
    while (!query.empty() && space(query.back()))
        query.remove_suffix(1);
    if (query.empty())
        return r;
    // The id is the last word; a table text may come before it, after a space or a ':'.
    size_t cut = query.size();
    // Cuts at the last space or colon: "lane:1324" gives the id text "1324" and the table "lane",
    // and a bare "1324" leaves the table empty.
    while (cut > 0 && !space(query[cut - 1]) && query[cut - 1] != L':')
        --cut;
    const std::wstring_view idText = query.substr(cut);
    std::wstring_view table = query.substr(0, cut);
    while (!table.empty() && (space(table.back()) || table.back() == L':'))
        table.remove_suffix(1);
    r.Table = std::wstring(table);
    long long id = 0;
    // 18 digits stay below the limit of long long (about 9.2 x 10^18), so the sum below cannot
    // overflow.
    bool digits = !idText.empty() && idText.size() <= 18;
    for (wchar_t c : idText) {
        if (c < L'0' || c > L'9') {
            digits = false;
            break;
        }
        id = id * 10 + (c - L'0');
    }
    if (!digits || table.find_first_of(L" \t:") != std::wstring_view::npos) {
        r.Status = VelkoraSearchStatus::BadQuery;
        return r;
    }
    r.Id = id;
    std::vector<int> tables;
    if (table.empty()) {
        for (int t = 0; t < graph.TableCount(); ++t)
            tables.push_back(t);
    } else {
        tables = VelkoraTablesNamed(graph, table);
        if (tables.empty()) {
            r.Status = VelkoraSearchStatus::UnknownTable;
            return r;
        }
    }
    // Indexed IDs are positive ints. A larger number is reported as NotFound instead of being cut
    // down by the cast to some other id.
    if (id > 0 && id <= 0x7FFFFFFF)
        for (int t : tables) {
            // Find gives one record per table, the later one where an ID occurs twice.
            const VelkoraRecordKey key = graph.Find(t, static_cast<int>(id));
            if (key.Valid())
                r.Hits.push_back(key);
        }
    r.Status = r.Hits.empty() ? VelkoraSearchStatus::NotFound : VelkoraSearchStatus::Found;
    return r;
}

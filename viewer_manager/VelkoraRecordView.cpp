/*
 * Collects what the loaded map knows of one table record into display strings and lays them out as
 * tab-separated rows. The record is first resolved to a key in the reference graph, and until that
 * succeeds found stays false and the lists stay empty. Fields, computed values, references and
 * referrers are then read from the graph by that key. The pick index is optional and serves only
 * to name the data block.
 */
#include "VelkoraRecordView.h"

#include "VelkoraLoadedMap.h"

#include <Figura.h>
#include <VKShape.h>
#include <VelkoraQuery.h>
#include <VelkoraRoad.h>

namespace {

const wchar_t* primitiveName(int fileTypeId)
{
    // Slot 0 is a filler so that the id indexes the array directly; ids outside 1 to 9 give null
    // and let kindName try further.
    static const wchar_t* const names[] = {L"",   L"点",       L"線",           L"面",     L"ベクトル",
                                           L"柱", L"ボックス", L"道路中心線形", L"ノード", L"レーン"};
    return fileTypeId >= 1 && fileTypeId <= 9 ? names[fileTypeId] : nullptr;
}

// The kind as the data list names it, for records without an element of their own.
std::wstring kindName(int fileTypeId, const std::wstring& fileName)
{
    if (const wchar_t* n = primitiveName(fileTypeId))
        return n;
    if (const VelkoraKind* k = VelkoraFindKind(fileTypeId); k && k->Name100) {
        std::wstring n = k->Name100;
        // Cuts the extension only when something precedes it: "abc.csv" becomes "abc", while a
        // bare ".csv" is kept.
        if (n.size() > 4 && n.compare(n.size() - 4, 4, L".csv") == 0)
            n.resize(n.size() - 4);
        return n;
    }
    return fileName;
}

std::wstring coords(double x, double y, double z)
{
    return L"(" + VelkoraFormatReal(x) + L", " + VelkoraFormatReal(y) + L", " + VelkoraFormatReal(z) + L")";
}

} // namespace

std::wstring VelkoraRecordView::ToText() const
{
    std::wstring t;
    auto row = [&t](const std::wstring& a, const std::wstring& b, const std::wstring& c) {
        t += a + L"\t" + b + L"\t" + c + L"\n";
    };
    row(L"データ", blockName, fileName + (line > 0 ? L":" + std::to_wstring(line) : std::wstring()));
    for (const auto& f : fields)
        row(L"フィールド", f.first, f.second);
    for (const auto& c : computed)
        row(L"計算値", c.first, c.second);
    for (const auto& r : references)
        row(L"参照", r.field, r.text);
    for (const auto& r : referrers)
        row(L"被参照", r.field, r.text);
    return t;
}

VelkoraRecordView VelkoraDescribeRecord(const VelkoraLoadedMap& map, const std::wstring& fileName, int id)
{
    VelkoraRecordView view;
    view.fileName = fileName;
    view.id = id;
    const VelkoraRefGraph* graph = map.graph.get();
    const int table = map.FindTable(fileName);
    // The name and id asked for are already set, so even a failed lookup tells which record was
    // meant.
    if (!graph || table < 0)
        return view;
    const VelkoraRecordKey key = graph->Find(table, id);
    if (!key.Valid())
        return view;
    view.found = true;
    view.fileTypeId = graph->Table(table).FileTypeId;
    view.blockName = kindName(view.fileTypeId, fileName);
    view.line = graph->LineOf(key);
    if (const VelkoraPickIndex* pick = map.pick.get()) {
        // A record with an element takes its block's own name in place of the kind name set above.
        const int e = pick->FindElement(fileName, id);
        if (e >= 0 && pick->GetElement(e).block)
            view.blockName = pick->GetElement(e).block->GetName();
    }

    for (const VelkoraFieldText& f : VelkoraRecordFields(*graph, key))
        view.fields.emplace_back(f.Name, f.Value);

    const VelkoraRecordGeometry g = VelkoraGeometry(*graph, key);
    if (g.HasLength)
        view.computed.emplace_back(L"長さ", VelkoraFormatReal(g.Length));
    if (g.HasArea)
        view.computed.emplace_back(L"面積", VelkoraFormatReal(g.Area));
    if (g.HasHeight)
        view.computed.emplace_back(L"高さ範囲",
                                   VelkoraFormatReal(g.MinH) + L" - " + VelkoraFormatReal(g.MaxH));
    for (const VelkoraMapPoint& p : g.Points)
        view.computed.emplace_back(L"点 " + std::to_wstring(p.Id), coords(p.Bx, p.Ly, p.H));
    // Comes after the values it qualifies, which were computed from the points that could be
    // found.
    if (!g.Complete)
        view.computed.emplace_back(L"注意", L"参照先が欠けているため一部のみ");

    for (const VelkoraRef& r : graph->References(key)) {
        VelkoraRecordLink link;
        // Widens the column name char by char, which is right as long as it is ASCII.
        link.field = std::wstring(r.Field, r.Field + std::char_traits<char>::length(r.Field));
        link.text = VelkoraDescribeRef(*graph, r);
        link.id = r.TargetId;
        link.missing = r.Missing();
        // A missing target has no table to look up, so its fileName stays empty.
        if (!link.missing)
            link.fileName = graph->Table(r.Target.Table).FileName;
        view.references.push_back(std::move(link));
    }
    for (const VelkoraReferrer& r : graph->Referrers(key)) {
        VelkoraRecordLink link;
        link.field = std::wstring(r.Field, r.Field + std::char_traits<char>::length(r.Field));
        link.fileName = graph->Table(r.Source.Table).FileName;
        // Without an object for the source the id stays 0.
        if (const VKBaseObj* o = graph->Object(r.Source))
            link.id = o->ID();
        // This is the overload that takes the graph and a key and returns text, not a recursion
        // into this function.
        link.text = VelkoraDescribeRecord(*graph, r.Source) + L" (" + link.field + L")";
        view.referrers.push_back(std::move(link));
    }
    return view;
}

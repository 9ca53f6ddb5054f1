#include "VelkoraRecordView.h"

#include "VelkoraLoadedMap.h"

#include <Figura.h>
#include <VKShape.h>
#include <VelkoraRoad.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

std::wstring widen(const char* s)
{
    std::wstring w;
    for (; s && *s; ++s)
        w += static_cast<wchar_t>(static_cast<unsigned char>(*s));
    return w;
}

const wchar_t* primitiveName(int fileTypeId)
{
    static const wchar_t* const names[] = {L"",   L"点",       L"線",           L"面",     L"ベクトル",
                                           L"柱", L"ボックス", L"道路中心線形", L"ノード", L"レーン"};
    return fileTypeId >= 1 && fileTypeId <= 9 ? names[fileTypeId] : nullptr;
}

std::wstring kindName(int fileTypeId, const std::wstring& fileName)
{
    if (const wchar_t* n = primitiveName(fileTypeId))
        return n;
    if (const VelkoraKind* k = VelkoraFindKind(fileTypeId); k && k->Name100) {
        std::wstring n = k->Name100;
        if (n.size() > 4 && n.compare(n.size() - 4, 4, L".csv") == 0)
            n.resize(n.size() - 4);
        return n;
    }
    return fileName;
}

// The record's line in its file (not known to this reader: 0).
int recordLine(const VelkoraFileData&, int) { return 0; }

std::wstring coords(const GPoint3d& p)
{
    return L"(" + VelkoraFormatReal(p.x) + L", " + VelkoraFormatReal(p.y) + L", " + VelkoraFormatReal(p.z) +
           L")";
}

// The map points an element is made of, in drawing order, with their point ids.
void elementPoints(const GLShape* e, std::vector<std::pair<int, GPoint3d>>& out, bool& closed)
{
    closed = false;
    auto add = [&out](const ElmRDXPoint& p) { out.emplace_back(p.RDXID(), p.GetPoint()); };
    auto addLine = [&](const ElmRDXLine& l, bool both) {
        add(l.BPID());
        if (both)
            add(l.FPID());
    };
    auto addArea = [&](const ElmRDXArea& a) {
        for (int i = 0; i < a.GetCount(); ++i)
            addLine(*a.Get(i), i + 1 == a.GetCount());
        closed = true;
    };
    if (auto* lane = dynamic_cast<const ElmRDXLane*>(e)) {
        if (GLShapeTable* t = lane->GetBelongingTable()) {
            if (auto* b = dynamic_cast<const ElmRDXNode*>(t->GetShape(lane->NoBNID())))
                add(b->PID());
            if (auto* f = dynamic_cast<const ElmRDXNode*>(t->GetShape(lane->NoFNID())))
                add(f->PID());
        }
    } else if (auto* l = dynamic_cast<const ElmRDXInstBaseLine*>(e)) {
        addLine(l->LID(), true);
    } else if (auto* a = dynamic_cast<const ElmRDXInstBaseArea*>(e)) {
        addArea(a->AID());
    } else if (auto* v = dynamic_cast<const ElmRDXInstBaseVector*>(e)) {
        add(v->VID().PID());
    } else if (auto* p = dynamic_cast<const ElmRDXInstBasePole*>(e)) {
        add(p->PLID().VID().PID());
    } else if (auto* b = dynamic_cast<const ElmRDXInstBaseBox*>(e)) {
        add(b->BID().PID1());
        add(b->BID().PID2());
        add(b->BID().PID3());
        add(b->BID().PID4());
        closed = true;
    } else if (auto* pt = dynamic_cast<const ElmRDXInstBasePoint*>(e)) {
        add(pt->PID());
    } else if (auto* d = dynamic_cast<const ElmRDXDtlane*>(e)) {
        add(d->PID());
    } else if (auto* n = dynamic_cast<const ElmRDXNode*>(e)) {
        add(n->PID());
    }
}

void addComputed(VelkoraRecordView& view, const GLShape* e)
{
    std::vector<std::pair<int, GPoint3d>> pts;
    bool closed = false;
    elementPoints(e, pts, closed);
    if (pts.empty())
        return;
    if (pts.size() >= 2) {
        double len = 0;
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            const GPoint3d& a = pts[i].second;
            const GPoint3d& b = pts[i + 1].second;
            len +=
                std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
        }
        view.computed.emplace_back(closed ? L"周長" : L"長さ", VelkoraFormatReal(len));
    }
    if (closed && pts.size() >= 3) {
        double a2 = 0;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const GPoint3d& p = pts[i].second;
            const GPoint3d& q = pts[(i + 1) % pts.size()].second;
            a2 += p.x * q.y - q.x * p.y;
        }
        view.computed.emplace_back(L"面積", VelkoraFormatReal(std::fabs(a2) / 2.0));
    }
    double lo = pts[0].second.z, hi = lo;
    for (const auto& p : pts) {
        lo = std::min(lo, p.second.z);
        hi = std::max(hi, p.second.z);
    }
    view.computed.emplace_back(L"高さ範囲", VelkoraFormatReal(lo) + L" - " + VelkoraFormatReal(hi));
    for (const auto& p : pts)
        view.computed.emplace_back(L"点 " + std::to_wstring(p.first), coords(p.second));
}

} // namespace

std::wstring VelkoraFormatReal(double v)
{
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return widen(std::string(buf, r.ptr).c_str());
}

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
    const int ti = map.FindTable(fileName);
    if (ti < 0 || !map.tables)
        return view;
    const VelkoraFileData& table = map.tables[ti];
    const VKBaseObj* obj = table.GetData(id);
    if (!obj)
        return view;
    view.found = true;
    view.fileTypeId = map.listing[static_cast<std::size_t>(ti)].fileTypeId;
    view.blockName = kindName(view.fileTypeId, fileName);
    for (int i = 0; i < table.Count(); ++i)
        if (table.Get(i) == obj) {
            view.line = recordLine(table, i);
            break;
        }

    const auto columns = VelkoraColumns(view.fileTypeId);
    const auto values = VelkoraFields(*obj);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::wstring name = i < columns.size() ? widen(columns[i].Name) : std::to_wstring(i + 1);
        std::wstring value;
        const VelkoraFieldValue& v = values[i];
        if (const int* n = std::get_if<int>(&v))
            value = std::to_wstring(*n);
        else if (const double* d = std::get_if<double>(&v))
            value = VelkoraFormatReal(*d);
        else if (const char* c = std::get_if<char>(&v))
            value =
                *c ? std::wstring(1, static_cast<wchar_t>(static_cast<unsigned char>(*c))) : std::wstring();
        else
            value = std::get<std::wstring>(v);
        view.fields.emplace_back(name, value);
    }

    if (const VelkoraPickIndex* pick = map.pick.get()) {
        const int e = pick->FindElement(fileName, id);
        if (e >= 0) {
            const auto& el = pick->GetElement(e);
            if (el.block)
                view.blockName = el.block->GetName();
            addComputed(view, el.shape);
        }
    }
    if (view.computed.empty()) {
        if (const auto* p = dynamic_cast<const VKPointObj*>(obj))
            view.computed.emplace_back(L"座標", coords(GPoint3d(p->Bx(), p->Ly(), p->H())));
    }
    return view;
}

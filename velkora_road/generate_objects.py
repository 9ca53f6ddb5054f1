#!/usr/bin/env python3
# Writes VelkoraObj.h, VelkoraObj.cpp and VelkoraColumns.cpp beside this script: the map
# object classes (fields, accessors, constructors, Clone, CopyTo) and the per-kind column
# tables, record parsing and field listing. Edit the kind lists below and run it again.
import os

HERE = os.path.dirname(os.path.abspath(__file__))
I,D,C,S = 'int','double','char','string'
prims = [
 (1,'VKPointObj','point',[('B',D),('L',D),('H',D),('Bx',D),('Ly',D),('Ref',I),('MCode1',I),('MCode2',I),('MCode3',I)]),
 (2,'VKLineObj','line',[('BPID',I),('FPID',I),('BLID',I),('FLID',I)]),
 (3,'VKAreaObj','area',[('SLID',I),('ELID',I)]),
 (4,'VKVectorObj','vector',[('PID',I),('Hang',D),('Vang',D)]),
 (5,'VKPoleObj','pole',[('VID',I),('Length',D),('Dim',D)]),
 (6,'VKBoxObj','box',[('PID1',I),('PID2',I),('PID3',I),('PID4',I),('Heigth',D)]),
 (7,'VKDtlaneObj','dtlane',[('Dist',D),('PID',I),('Dir',D),('Apara',D),('R',D),('Slope',D),('Cant',D),('LW',D),('RW',D)]),
 (8,'VKNodeObj','node',[('PID',I)]),
 (9,'VKLaneObj','lane',[('DID',I),('BLID',I),('FLID',I),('BNID',I),('FNID',I),('JCT',I),('BLID2',I),('BLID3',I),('BLID4',I),('FLID2',I),('FLID3',I),('FLID4',I),('ClossID',I),('Span',D),('LCnt',I),('Lno',I)]),
]
feats = [
 (11,'VKRoadEdgeObj','road edge',[('LID',I)]),
 (12,'VKGutterObj','gutter',[('AID',I),('Type',I)]),
 (13,'VKCurbStoneObj','curb stone',[('LID',I),('Heigth',D),('Width',D),('Dir',I)]),
 (14,'VKCrossingAreaObj','crossing area',[('AID',I)]),
 (15,'VKShoulderConcreteObj','shoulder concrete',[('LID',I)]),
 (16,'VKWhiteLineObj','white line',[('LID',I),('Width',D),('Color',C),('Type',I)]),
 (17,'VKStopLineObj','stop line',[('LID',I),('TLID',I),('SignID',I)]),
 (18,'VKZebraZoneObj','zebra zone',[('AID',I)]),
 (19,'VKPedestrianCrossingObj','pedestrian crossing',[('AID',I),('Type',I),('BdID',I)]),
 (20,'VKRoadMarkObj','road mark',[('AID',I),('Type',S)]),
 (21,'VKGuardrailObj','guardrail',[('AID',I),('Type',I)]),
 (22,'VKWalkerAreaObj','walker area',[('AID',I)]),
 (23,'VKVehicleEntryObj','vehicle entry',[('AID',I)]),
 (24,'VKPoleDataObj','pole feature',[('PLID',I)]),
 (25,'VKTelegraphPoleObj','telegraph pole',[('PLID',I)]),
 (26,'VKSignObj','sign',[('VID',I),('PLID',I),('Type',S)]),
 (27,'VKSignalLampObj','signal lamp',[('VID',I),('PLID',I),('Type',I)]),
 (28,'VKStreetLampObj','street lamp',[('LID',I),('PLID',I)]),
 (29,'VKRoadMirrorObj','road mirror',[('VID',I),('PLID',I),('Type',S)]),
 (30,'VKWallSurfaceObj','wall surface',[('AID',I)]),
 (31,'VKFenceObj','fence',[('AID',I)]),
 (32,'VKRailroadCrossingZoneObj','railroad crossing zone',[('AID',I)]),
 (33,'VKGeneralLineObj','general line',[('LID',I)]),
 (34,'VKGeneralAreaObj','general area',[('AID',I)]),
 (35,'VKGeneralVectorObj','general vector',[('VID',I)]),
 (36,'VKGeneralPoleObj','general pole',[('PLID',I)]),
 (37,'VKGeneralBoxObj','general box',[('BID',I)]),
]
general = {33,34,35,36,37}
ctype = {I:'int',D:'double',C:'char',S:'std::wstring'}
cparam = {I:'int',D:'double',C:'char',S:'const std::wstring&'}

def accessors(fields, ind='    '):
    out=[]
    for n,t in fields:
        ct=ctype[t]
        out.append(f'{ind}{ct}& {n}() {{ return m_{n}; }}')
        out.append(f'{ind}const {ct}& {n}() const {{ return m_{n}; }}')
    return out
def members(fields, ind='    '):
    out=[]
    for n,t in fields:
        init = '' if t==S else ' = 0'
        out.append(f'{ind}{ctype[t]} m_{n}{init};')
    return out

h=[]
h.append('''// Map objects: one class per table kind, one field per column.
#pragma once

#include <cstddef>
#include <string>

// Root of every map object; carries the record id.
class VKBaseObj {
public:
    // Map objects come from per-thread memory blocks, so that threads reading tables at the
    // same time do not contend for the heap; new and delete work as usual.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    VKBaseObj() = default;
    explicit VKBaseObj(int ID) : m_ID(ID) {}
    VKBaseObj(const VKBaseObj&) = default;
    VKBaseObj& operator=(const VKBaseObj&) = default;
    virtual ~VKBaseObj() = default;

    // A new object of the same class with the same field values; the caller owns it.
    virtual VKBaseObj* Clone() const;
    // Copies every field of this class into out, which must be of the same class.
    virtual bool CopyTo(VKBaseObj& out) const;
    virtual int GetFileTypeId() const { return 0; }

    int& ID() { return m_ID; }
    const int& ID() const { return m_ID; }

private:
    int m_ID = 0;
};

// Root of every feature object; adds the id of the lane the feature belongs to.
class VKInstBaseObj : public VKBaseObj {
public:
    VKInstBaseObj() = default;
    VKInstBaseObj(int ID, int LinkID) : VKBaseObj(ID), m_LinkID(LinkID) {}
    VKInstBaseObj(const VKInstBaseObj&) = default;
    VKInstBaseObj& operator=(const VKInstBaseObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 10; }

    int& LinkID() { return m_LinkID; }
    const int& LinkID() const { return m_LinkID; }

private:
    int m_LinkID = 0;
};
''')
cpp=['''#include "VelkoraObj.h"

VKBaseObj* VKBaseObj::Clone() const
{
    return new VKBaseObj(*this);
}

bool VKBaseObj::CopyTo(VKBaseObj& out) const
{
    out.ID() = ID();
    return true;
}

VKBaseObj* VKInstBaseObj::Clone() const
{
    return new VKInstBaseObj(*this);
}

bool VKInstBaseObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKInstBaseObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->LinkID() = LinkID();
    return true;
}
''']
for fid,cls,desc,fields in prims+feats:
    feat = fid>=11
    base = 'VKInstBaseObj' if feat else 'VKBaseObj'
    h.append(f'// {desc} (file type {fid})')
    h.append(f'class {cls} : public {base} {{')
    h.append('public:')
    h.append(f'    {cls}() = default;')
    if fid not in general:
        params = ['int ID'] + [f'{cparam[t]} {n}' for n,t in fields] + (['int LinkID'] if feat else [])
        inits = [f'{base}(ID, LinkID)' if feat else f'{base}(ID)'] + [f'm_{n}({n})' for n,t in fields]
        h.append(f'    {cls}({", ".join(params)})')
        h.append(f'        : {", ".join(inits)} {{}}')
    h.append(f'    {cls}(const {cls}&) = default;')
    h.append(f'    {cls}& operator=(const {cls}&) = default;')
    h.append('')
    h.append('    VKBaseObj* Clone() const override;')
    h.append('    bool CopyTo(VKBaseObj& out) const override;')
    h.append(f'    int GetFileTypeId() const override {{ return {fid}; }}')
    h.append('')
    h += accessors(fields)
    h.append('')
    h.append('private:')
    h += members(fields)
    h.append('};')
    h.append('')
    cpp.append(f'VKBaseObj* {cls}::Clone() const\n{{\n    return new {cls}(*this);\n}}\n')
    body=[f'bool {cls}::CopyTo(VKBaseObj& out) const','{',f'    auto* o = dynamic_cast<{cls}*>(&out);','    if (!o)','        return false;','    o->ID() = ID();']
    if feat: body.append('    o->LinkID() = LinkID();')
    for n,t in fields: body.append(f'    o->{n}() = {n}();')
    body += ['    return true;','}','']
    cpp.append('\n'.join(body))
open(os.path.join(HERE, 'VelkoraObj.h'), 'w').write('\n'.join(h))
open(os.path.join(HERE, 'VelkoraObj.cpp'), 'w').write('\n'.join(cpp))

# Column tables and per-kind record parsing / field listing.
tk = {I:'VelkoraColumnType::Int',D:'VelkoraColumnType::Real',C:'VelkoraColumnType::Char',S:'VelkoraColumnType::Text'}
rd = {I:'c.Int()',D:'c.Real()',C:'c.Char()',S:'c.Text()'}
f=['''// Generated per-kind tables: columns, record parsing and field listing.
#include "VelkoraColumns.h"
#include "VelkoraObj.h"
#include "VelkoraRecordCursor.h"

namespace {
''']
# The road mirror's Type has no column: the table has four columns and Type stays empty.
def colfields(fid, fields):
    return [(n,t) for n,t in fields if not (fid == 29 and n == 'Type')]
for fid,cls,desc,fields in prims+feats:
    feat=fid>=11
    cols=[('ID',I)]+colfields(fid,fields)+([('LinkID',I)] if feat else [])
    f.append(f'const VelkoraColumn kCols{fid}[] = {{')
    for n,t in cols: f.append(f'    {{"{n}", {tk[t]}}},')
    f.append('};')
f.append('} // namespace\n')
f.append('std::span<const VelkoraColumn> VelkoraColumns(int fileTypeId)\n{\n    switch (fileTypeId) {')
for fid,cls,desc,fields in prims+feats:
    f.append(f'    case {fid}: return kCols{fid};')
f.append('    default: return {};\n    }\n}\n')
f.append('VKBaseObj* VelkoraNewObject(int fileTypeId)\n{\n    switch (fileTypeId) {')
for fid,cls,desc,fields in prims+feats:
    f.append(f'    case {fid}: return new {cls};')
f.append('    default: return nullptr;\n    }\n}\n')
f.append('VKBaseObj* VelkoraParseRecord(int fileTypeId, VelkoraRecordCursor& c)\n{\n    switch (fileTypeId) {')
for fid,cls,desc,fields in prims+feats:
    feat=fid>=11
    f.append(f'    case {fid}: {{')
    f.append(f'        auto* o = new {cls};')
    f.append(f'        o->ID() = c.Int();')
    for n,t in colfields(fid,fields): f.append(f'        o->{n}() = {rd[t]};')
    if feat: f.append('        o->LinkID() = c.Int();')
    f.append('        return o;\n    }')
f.append('    default: return nullptr;\n    }\n}\n')
f.append('''namespace {
template <class T>
void Put(std::vector<VelkoraFieldValue>& v, const T& x)
{
    v.emplace_back(std::in_place_type<T>, x);
}
} // namespace
''')
f.append('std::vector<VelkoraFieldValue> VelkoraFields(const VKBaseObj& obj)\n{\n    std::vector<VelkoraFieldValue> v;\n    switch (obj.GetFileTypeId()) {')
f.append('    case 0: Put(v, obj.ID()); break;')
f.append('    case 10: {\n        auto& o = dynamic_cast<const VKInstBaseObj&>(obj);\n        Put(v, o.ID());\n        Put(v, o.LinkID());\n        break;\n    }')
for fid,cls,desc,fields in prims+feats:
    feat=fid>=11
    f.append(f'    case {fid}: {{')
    f.append(f'        auto* o = dynamic_cast<const {cls}*>(&obj);')
    f.append(f'        if (!o)\n            break;')
    f.append(f'        Put(v, o->ID());')
    for n,t in colfields(fid,fields): f.append(f'        Put(v, o->{n}());')
    if feat: f.append('        Put(v, o->LinkID());')
    f.append('        break;\n    }')
f.append('    default: break;\n    }\n    return v;\n}\n')
open(os.path.join(HERE, 'VelkoraColumns.cpp'), 'w').write('\n'.join(f))

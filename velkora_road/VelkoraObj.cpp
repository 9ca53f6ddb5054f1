/*
 * Implements two ways to duplicate a map object known only by its base type: Clone allocates a new
 * one and CopyTo overwrites an existing one. Both are virtual, so the call reaches the version of
 * the object's real class. Clone hands *this to the defaulted copy constructor and so follows the
 * class definition by itself. CopyTo, except in the root class, first checks the dynamic type of
 * the target and then assigns field by field through the accessors. Those assignments are a list
 * kept by hand, so a new column has to be added to it, while Clone needs no change.
 */
#include "VelkoraObj.h"

// Serves a plain VKBaseObj. It would also serve a subclass without its own override, and the copy
// would then be cut down to the id.
VKBaseObj* VKBaseObj::Clone() const { return new VKBaseObj(*this); }

bool VKBaseObj::CopyTo(VKBaseObj& out) const
{
    // No cast is needed because every map object has an id, so this version accepts any target and
    // cannot return false. Called in its qualified form with a VKPointObj as target, it would
    // change the id and leave the other nine fields alone.
    out.ID() = ID();
    return true;
}

// The return type stays VKBaseObj* in every override, so a caller that needs LinkID() on the clone
// has to cast it back.
VKBaseObj* VKInstBaseObj::Clone() const { return new VKInstBaseObj(*this); }

bool VKInstBaseObj::CopyTo(VKBaseObj& out) const
{
    // The pointer form of dynamic_cast yields null on a mismatch instead of throwing, which lets
    // the mismatch be reported as false. It also accepts classes derived from VKInstBaseObj:
    // copying a bare feature with ID 4 and LinkID 9 into a VKSignObj succeeds, sets those two and
    // leaves VID, PLID and Type as they were.
    auto* o = dynamic_cast<VKInstBaseObj*>(&out);
    if (!o)
        return false;
    // Writing starts only after the cast has succeeded, so a false return means that out is
    // unchanged. On the left the non-const accessor gives a writable reference; on the right the
    // const *this selects the read-only overload.
    o->ID() = ID();
    o->LinkID() = LinkID();
    return true;
}

VKBaseObj* VKPointObj::Clone() const { return new VKPointObj(*this); }

bool VKPointObj::CopyTo(VKBaseObj& out) const
{
    // A VKLineObj is also a direct child of VKBaseObj, but it is not a point, so it gives null
    // here.
    auto* o = dynamic_cast<VKPointObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->B() = B();
    o->L() = L();
    o->H() = H();
    o->Bx() = Bx();
    o->Ly() = Ly();
    o->Ref() = Ref();
    o->MCode1() = MCode1();
    o->MCode2() = MCode2();
    o->MCode3() = MCode3();
    return true;
}

VKBaseObj* VKLineObj::Clone() const { return new VKLineObj(*this); }

bool VKLineObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKLineObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    // The four ids are copied as plain numbers; no other object is looked up or duplicated.
    o->BPID() = BPID();
    o->FPID() = FPID();
    o->BLID() = BLID();
    o->FLID() = FLID();
    return true;
}

VKBaseObj* VKAreaObj::Clone() const { return new VKAreaObj(*this); }

bool VKAreaObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKAreaObj*>(&out);
    if (!o)
        return false;
    // From here on out carries the id of the source. Nothing in this function tells a container
    // keyed by id about the change, so the caller has to keep such a container in step.
    o->ID() = ID();
    o->SLID() = SLID();
    o->ELID() = ELID();
    return true;
}

VKBaseObj* VKVectorObj::Clone() const { return new VKVectorObj(*this); }

bool VKVectorObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKVectorObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->PID() = PID();
    o->Hang() = Hang();
    o->Vang() = Vang();
    return true;
}

VKBaseObj* VKPoleObj::Clone() const { return new VKPoleObj(*this); }

bool VKPoleObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKPoleObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->VID() = VID();
    o->Length() = Length();
    o->Dim() = Dim();
    return true;
}

VKBaseObj* VKBoxObj::Clone() const { return new VKBoxObj(*this); }

bool VKBoxObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKBoxObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    // The PIDs keep their slots. All four are ints, so a mix-up such as PID2 into PID3 would
    // compile unnoticed.
    o->PID1() = PID1();
    o->PID2() = PID2();
    o->PID3() = PID3();
    o->PID4() = PID4();
    o->Heigth() = Heigth();
    return true;
}

VKBaseObj* VKDtlaneObj::Clone() const { return new VKDtlaneObj(*this); }

bool VKDtlaneObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKDtlaneObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    // The list follows the member order of the class, which makes it easy to check that none of
    // the ten fields, id included, is missing.
    o->Dist() = Dist();
    o->PID() = PID();
    o->Dir() = Dir();
    o->Apara() = Apara();
    o->R() = R();
    o->Slope() = Slope();
    o->Cant() = Cant();
    o->LW() = LW();
    o->RW() = RW();
    return true;
}

VKBaseObj* VKNodeObj::Clone() const { return new VKNodeObj(*this); }

bool VKNodeObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKNodeObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->PID() = PID();
    return true;
}

VKBaseObj* VKLaneObj::Clone() const { return new VKLaneObj(*this); }

bool VKLaneObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKLaneObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    // Seventeen fields are copied in this function and sixteen of them are ints, so the compiler
    // cannot catch a BLID field assigned to an FLID one.
    o->DID() = DID();
    o->BLID() = BLID();
    o->FLID() = FLID();
    o->BNID() = BNID();
    o->FNID() = FNID();
    o->JCT() = JCT();
    // The numbered fields stand apart from BLID and FLID because BNID, FNID and JCT come between
    // them in the class.
    o->BLID2() = BLID2();
    o->BLID3() = BLID3();
    o->BLID4() = BLID4();
    o->FLID2() = FLID2();
    o->FLID3() = FLID3();
    o->FLID4() = FLID4();
    o->ClossID() = ClossID();
    o->Span() = Span();
    o->LCnt() = LCnt();
    o->Lno() = Lno();
    return true;
}

VKBaseObj* VKRoadEdgeObj::Clone() const { return new VKRoadEdgeObj(*this); }

bool VKRoadEdgeObj::CopyTo(VKBaseObj& out) const
{
    // The check is by class, not by layout: a VKShoulderConcreteObj has the same three fields as a
    // road edge and is still refused.
    auto* o = dynamic_cast<VKRoadEdgeObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    // The inherited pair is listed here instead of being left to VKInstBaseObj::CopyTo. The other
    // feature classes do the same, so a field added to VKInstBaseObj would have to be added to
    // each of their lists.
    o->LinkID() = LinkID();
    o->LID() = LID();
    return true;
}

VKBaseObj* VKGutterObj::Clone() const { return new VKGutterObj(*this); }

bool VKGutterObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKGutterObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->LinkID() = LinkID();
    o->AID() = AID();
    o->Type() = Type();
    return true;
}

VKBaseObj* VKCurbStoneObj::Clone() const { return new VKCurbStoneObj(*this); }

bool VKCurbStoneObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKCurbStoneObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->LinkID() = LinkID();
    o->LID() = LID();
    o->Heigth() = Heigth();
    o->Width() = Width();
    o->Dir() = Dir();
    return true;
}

VKBaseObj* VKCrossingAreaObj::Clone() const { return new VKCrossingAreaObj(*this); }

bool VKCrossingAreaObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKCrossingAreaObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->LinkID() = LinkID();
    o->AID() = AID();
    return true;
}

VKBaseObj* VKShoulderConcreteObj::Clone() const { return new VKShoulderConcreteObj(*this); }

bool VKShoulderConcreteObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKShoulderConcreteObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->LinkID() = LinkID();
    o->LID() = LID();
    return true;
}

VKBaseObj* VKWhiteLineObj::Clone() const { return new VKWhiteLineObj(*this); }

bool VKWhiteLineObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKWhiteLineObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->LinkID() = LinkID();
    o->LID() = LID();
    o->Width() = Width();
    o->Color() = Color();
    o->Type() = Type();
    return true;
}

VKBaseObj* VKStopLineObj::Clone() const { return new VKStopLineObj(*this); }

bool VKStopLineObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKStopLineObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->LinkID() = LinkID();
    o->LID() = LID();
    // Zero is copied like any other value and is not taken as absent: if out has SignID 8 and the
    // source has 0, out ends with 0.
    o->TLID() = TLID();
    o->SignID() = SignID();
    return true;
}

VKBaseObj* VKZebraZoneObj::Clone() const { return new VKZebraZoneObj(*this); }

bool VKZebraZoneObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKZebraZoneObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->LinkID() = LinkID();
    o->AID() = AID();
    return true;
}

VKBaseObj* VKPedestrianCrossingObj::Clone() const { return new VKPedestrianCrossingObj(*this); }

bool VKPedestrianCrossingObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKPedestrianCrossingObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->LinkID() = LinkID();
    o->AID() = AID();
    o->Type() = Type();
    o->BdID() = BdID();
    return true;
}

// Type is a std::wstring here, so the clone gets characters of its own and later edits through
// Type() of one object do not show in the other. If copying the text throws, the new expression
// gives the memory of the object back before the exception leaves.
VKBaseObj* VKRoadMarkObj::Clone() const { return new VKRoadMarkObj(*this); }

bool VKRoadMarkObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKRoadMarkObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->LinkID() = LinkID();
    o->AID() = AID();
    // This replaces the earlier text of out and may allocate, unlike the number assignments above.
    o->Type() = Type();
    return true;
}

VKBaseObj* VKGuardrailObj::Clone() const { return new VKGuardrailObj(*this); }

bool VKGuardrailObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKGuardrailObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->LinkID() = LinkID();
    o->AID() = AID();
    o->Type() = Type();
    return true;
}

VKBaseObj* VKWalkerAreaObj::Clone() const { return new VKWalkerAreaObj(*this); }

bool VKWalkerAreaObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKWalkerAreaObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->LinkID() = LinkID();
    o->AID() = AID();
    return true;
}

VKBaseObj* VKVehicleEntryObj::Clone() const { return new VKVehicleEntryObj(*this); }

bool VKVehicleEntryObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKVehicleEntryObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->LinkID() = LinkID();
    o->AID() = AID();
    return true;
}

VKBaseObj* VKPoleDataObj::Clone() const { return new VKPoleDataObj(*this); }

bool VKPoleDataObj::CopyTo(VKBaseObj& out) const
{
    // A VKPoleObj is refused: it derives straight from VKBaseObj and is unrelated to this feature
    // class.
    auto* o = dynamic_cast<VKPoleDataObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->LinkID() = LinkID();
    o->PLID() = PLID();
    return true;
}

VKBaseObj* VKTelegraphPoleObj::Clone() const { return new VKTelegraphPoleObj(*this); }

bool VKTelegraphPoleObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKTelegraphPoleObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->LinkID() = LinkID();
    o->PLID() = PLID();
    return true;
}

VKBaseObj* VKSignObj::Clone() const { return new VKSignObj(*this); }

bool VKSignObj::CopyTo(VKBaseObj& out) const
{
    // VKRoadMirrorObj has the same five fields with the same types, yet neither class accepts the
    // other as a target.
    auto* o = dynamic_cast<VKSignObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->LinkID() = LinkID();
    o->VID() = VID();
    o->PLID() = PLID();
    o->Type() = Type();
    return true;
}

VKBaseObj* VKSignalLampObj::Clone() const { return new VKSignalLampObj(*this); }

bool VKSignalLampObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKSignalLampObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->LinkID() = LinkID();
    o->VID() = VID();
    o->PLID() = PLID();
    // Type is a number for signal lamps, while signs and road mirrors hold text under the same
    // name.
    o->Type() = Type();
    return true;
}

VKBaseObj* VKStreetLampObj::Clone() const { return new VKStreetLampObj(*this); }

bool VKStreetLampObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKStreetLampObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->LinkID() = LinkID();
    o->LID() = LID();
    o->PLID() = PLID();
    return true;
}

VKBaseObj* VKRoadMirrorObj::Clone() const { return new VKRoadMirrorObj(*this); }

bool VKRoadMirrorObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKRoadMirrorObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->LinkID() = LinkID();
    o->VID() = VID();
    o->PLID() = PLID();
    o->Type() = Type();
    return true;
}

VKBaseObj* VKWallSurfaceObj::Clone() const { return new VKWallSurfaceObj(*this); }

bool VKWallSurfaceObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKWallSurfaceObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->LinkID() = LinkID();
    o->AID() = AID();
    return true;
}

VKBaseObj* VKFenceObj::Clone() const { return new VKFenceObj(*this); }

bool VKFenceObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKFenceObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->LinkID() = LinkID();
    o->AID() = AID();
    return true;
}

VKBaseObj* VKRailroadCrossingZoneObj::Clone() const { return new VKRailroadCrossingZoneObj(*this); }

bool VKRailroadCrossingZoneObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKRailroadCrossingZoneObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->LinkID() = LinkID();
    o->AID() = AID();
    return true;
}

VKBaseObj* VKGeneralLineObj::Clone() const { return new VKGeneralLineObj(*this); }

bool VKGeneralLineObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKGeneralLineObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->LinkID() = LinkID();
    o->LID() = LID();
    return true;
}

VKBaseObj* VKGeneralAreaObj::Clone() const { return new VKGeneralAreaObj(*this); }

bool VKGeneralAreaObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKGeneralAreaObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->LinkID() = LinkID();
    o->AID() = AID();
    return true;
}

VKBaseObj* VKGeneralVectorObj::Clone() const { return new VKGeneralVectorObj(*this); }

bool VKGeneralVectorObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKGeneralVectorObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->LinkID() = LinkID();
    o->VID() = VID();
    return true;
}

VKBaseObj* VKGeneralPoleObj::Clone() const { return new VKGeneralPoleObj(*this); }

bool VKGeneralPoleObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKGeneralPoleObj*>(&out);
    if (!o)
        return false;
    o->ID() = ID();
    o->LinkID() = LinkID();
    o->PLID() = PLID();
    return true;
}

VKBaseObj* VKGeneralBoxObj::Clone() const { return new VKGeneralBoxObj(*this); }

bool VKGeneralBoxObj::CopyTo(VKBaseObj& out) const
{
    auto* o = dynamic_cast<VKGeneralBoxObj*>(&out);
    if (!o)
        return false;
    // Source and target may be the same object; each assignment then writes a field's own value
    // back.
    o->ID() = ID();
    o->LinkID() = LinkID();
    o->BID() = BID();
    return true;
}

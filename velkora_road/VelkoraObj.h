// Map objects: one class per table kind, one field per column.
#pragma once

#include <cstddef>
#include <string>

// Root of every map object; carries the record id.
class VKBaseObj
{
public:
    // Map objects come from per-thread memory blocks, so that threads reading tables at the
    // same time do not contend for the heap; new and delete work as usual.
    static void* operator new(std::size_t size);
    // This form receives the size of the object being freed. Because the destructor is virtual,
    // deleting a lane through a VKBaseObj* passes the size of the whole VKLaneObj, the same number
    // that operator new received for it. Both operators are inherited by all the classes below.
    // Arrays made with new[] do not come through this pair; they use the global operators.
    static void operator delete(void* p, std::size_t size) noexcept;

    // Declaring any other constructor removes the implicit default one, so it is asked for
    // explicitly. With the member initialisers it gives an object that can be filled through the
    // accessors afterwards.
    VKBaseObj() = default;
    // explicit keeps a bare int from turning silently into a map object, for example when an id is
    // passed where a const VKBaseObj& is expected.
    explicit VKBaseObj(int ID) : m_ID(ID) {}
    // Clone rests on the copy constructors. The id is copied too, so a copy has the same id as its
    // source until another one is assigned through ID().
    VKBaseObj(const VKBaseObj&) = default;
    // Assignment is not virtual: with two points seen as VKBaseObj&, a = b copies the id and
    // nothing else. CopyTo is the way to copy all fields through the base type.
    VKBaseObj& operator=(const VKBaseObj&) = default;
    // Virtual so that the result of Clone can be deleted through VKBaseObj*. Without it such a
    // delete would be undefined behaviour, and the string members of some classes could be left
    // undestroyed. As copying is declared and moving is not, moving a map object copies it.
    virtual ~VKBaseObj() = default;

    // A new object of the same class with the same field values; the caller owns it.
    virtual VKBaseObj* Clone() const;
    // Copies every field of this class into out, which must be of the same class.
    virtual bool CopyTo(VKBaseObj& out) const;
    // Tells the concrete class of an object held by a base pointer: 1 to 9 for the record classes
    // directly below VKBaseObj, 10 for the feature root and 11 to 37 for the features. No other
    // class here answers 0.
    virtual int GetFileTypeId() const { return 0; }

    // The accessors of all classes follow this pattern: the non-const form returns a reference, so
    // obj.ID() = 5 writes the field directly. The reference is good only as long as the object
    // lives, and the value written is not checked.
    int& ID() { return m_ID; }
    // Chosen for const objects, such as *this inside CopyTo. It refers to the field itself, so a
    // reference that is kept shows later changes.
    const int& ID() const { return m_ID; }

private:
    // Private even to derived classes, which is why they set it through the base constructor and
    // reach it through ID(). Nothing here keeps ids unique or gives 0 a special meaning.
    int m_ID = 0;
};

// Root of every feature object; adds the id of the lane the feature belongs to.
class VKInstBaseObj : public VKBaseObj
{
public:
    VKInstBaseObj() = default;
    // LinkID is the second argument here but the last one in the constructors of the feature
    // classes, which pass it on: VKRoadEdgeObj(5, 7, 3) calls VKInstBaseObj(5, 3) and keeps 7 in
    // LID.
    VKInstBaseObj(int ID, int LinkID) : VKBaseObj(ID), m_LinkID(LinkID) {}
    VKInstBaseObj(const VKInstBaseObj&) = default;
    VKInstBaseObj& operator=(const VKInstBaseObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    // Lies between the lane, 9, and the first feature, 11. A feature class that left out its
    // override would answer 10 as well and could not be told from the bare root by number.
    int GetFileTypeId() const override { return 10; }

    // Writing here moves the feature to another lane by number alone. The lane is not looked up,
    // and it need not exist yet.
    int& LinkID() { return m_LinkID; }
    const int& LinkID() const { return m_LinkID; }

private:
    int m_LinkID = 0;
};

// point (file type 1)
class VKPointObj : public VKBaseObj
{
public:
    VKPointObj() = default;
    // After ID the arguments follow the member order: five doubles, then four ints. Two swapped
    // neighbours of the same type still compile, so callers have to keep the order with care.
    VKPointObj(int ID, double B, double L, double H, double Bx, double Ly, int Ref, int MCode1, int MCode2,
               int MCode3)
        : VKBaseObj(ID), m_B(B), m_L(L), m_H(H), m_Bx(Bx), m_Ly(Ly), m_Ref(Ref), m_MCode1(MCode1),
          m_MCode2(MCode2), m_MCode3(MCode3)
    {}
    VKPointObj(const VKPointObj&) = default;
    VKPointObj& operator=(const VKPointObj&) = default;

    // Covers all ten fields, id included, because the defaulted copy constructor goes member by
    // member.
    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    // The number belongs to the class and is not stored in the object, so copying or assigning
    // over an object cannot put it out of step.
    int GetFileTypeId() const override { return 1; }

    double& B() { return m_B; }
    const double& B() const { return m_B; }
    double& L() { return m_L; }
    const double& L() const { return m_L; }
    double& H() { return m_H; }
    const double& H() const { return m_H; }
    // Bx and Ly are stored independently of B and L; writing one pair does not recompute the
    // other.
    double& Bx() { return m_Bx; }
    const double& Bx() const { return m_Bx; }
    double& Ly() { return m_Ly; }
    const double& Ly() const { return m_Ly; }
    int& Ref() { return m_Ref; }
    const int& Ref() const { return m_Ref; }
    // The codes are plain ints, so leading zeros are not kept: a code written as 0042 can only be
    // held as 42.
    int& MCode1() { return m_MCode1; }
    const int& MCode1() const { return m_MCode1; }
    int& MCode2() { return m_MCode2; }
    const int& MCode2() const { return m_MCode2; }
    int& MCode3() { return m_MCode3; }
    const int& MCode3() const { return m_MCode3; }

private:
    // These initial values serve the default constructor. The constructor with arguments sets
    // every one of these members itself.
    double m_B = 0;
    double m_L = 0;
    double m_H = 0;
    double m_Bx = 0;
    double m_Ly = 0;
    int m_Ref = 0;
    int m_MCode1 = 0;
    int m_MCode2 = 0;
    int m_MCode3 = 0;
};

// line (file type 2)
class VKLineObj : public VKBaseObj
{
public:
    VKLineObj() = default;
    // All five arguments are ints, so only their places tell them apart: VKLineObj(1, 10, 11, 0,
    // 2) gives BPID 10, FPID 11, BLID 0 and FLID 2.
    VKLineObj(int ID, int BPID, int FPID, int BLID, int FLID)
        : VKBaseObj(ID), m_BPID(BPID), m_FPID(FPID), m_BLID(BLID), m_FLID(FLID)
    {}
    VKLineObj(const VKLineObj&) = default;
    VKLineObj& operator=(const VKLineObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 2; }

    // A number, not a pointer: deleting or renumbering the object it refers to leaves this field
    // as it is.
    int& BPID() { return m_BPID; }
    const int& BPID() const { return m_BPID; }
    int& FPID() { return m_FPID; }
    const int& FPID() const { return m_FPID; }
    int& BLID() { return m_BLID; }
    const int& BLID() const { return m_BLID; }
    int& FLID() { return m_FLID; }
    const int& FLID() const { return m_FLID; }

private:
    // An id that was never set and one set to 0 look the same; a caller that needs the difference
    // has to record it elsewhere.
    int m_BPID = 0;
    int m_FPID = 0;
    int m_BLID = 0;
    int m_FLID = 0;
};

// area (file type 3)
class VKAreaObj : public VKBaseObj
{
public:
    VKAreaObj() = default;
    // Both ids are stored as given. They are not sorted, and equal values are accepted.
    VKAreaObj(int ID, int SLID, int ELID) : VKBaseObj(ID), m_SLID(SLID), m_ELID(ELID) {}
    VKAreaObj(const VKAreaObj&) = default;
    VKAreaObj& operator=(const VKAreaObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 3; }

    int& SLID() { return m_SLID; }
    const int& SLID() const { return m_SLID; }
    int& ELID() { return m_ELID; }
    const int& ELID() const { return m_ELID; }

private:
    int m_SLID = 0;
    int m_ELID = 0;
};

// vector (file type 4)
class VKVectorObj : public VKBaseObj
{
public:
    VKVectorObj() = default;
    // A whole number passed for Hang or Vang converts silently, so VKVectorObj(1, 2, 90, 0) stores
    // 90.0 and 0.0. A fraction passed for PID would be cut off: 2.7 becomes 2.
    VKVectorObj(int ID, int PID, double Hang, double Vang)
        : VKBaseObj(ID), m_PID(PID), m_Hang(Hang), m_Vang(Vang)
    {}
    VKVectorObj(const VKVectorObj&) = default;
    VKVectorObj& operator=(const VKVectorObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 4; }

    int& PID() { return m_PID; }
    const int& PID() const { return m_PID; }
    // Kept exactly as written, without unit conversion and without wrapping into a range: 370
    // stays 370.
    double& Hang() { return m_Hang; }
    const double& Hang() const { return m_Hang; }
    double& Vang() { return m_Vang; }
    const double& Vang() const { return m_Vang; }

private:
    int m_PID = 0;
    double m_Hang = 0;
    double m_Vang = 0;
};

// pole (file type 5)
class VKPoleObj : public VKBaseObj
{
public:
    VKPoleObj() = default;
    // Length and Dim are neighbouring doubles: VKPoleObj(3, 8, 6.5, 0.2) has VID 8, Length 6.5 and
    // Dim 0.2. Neither is checked, so a negative value is stored too.
    VKPoleObj(int ID, int VID, double Length, double Dim)
        : VKBaseObj(ID), m_VID(VID), m_Length(Length), m_Dim(Dim)
    {}
    VKPoleObj(const VKPoleObj&) = default;
    VKPoleObj& operator=(const VKPoleObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    // The feature classes that carry a PLID, such as VKPoleDataObj with 24, are separate and do
    // not derive from this one.
    int GetFileTypeId() const override { return 5; }

    int& VID() { return m_VID; }
    const int& VID() const { return m_VID; }
    double& Length() { return m_Length; }
    const double& Length() const { return m_Length; }
    double& Dim() { return m_Dim; }
    const double& Dim() const { return m_Dim; }

private:
    int m_VID = 0;
    double m_Length = 0;
    double m_Dim = 0;
};

// box (file type 6)
class VKBoxObj : public VKBaseObj
{
public:
    VKBoxObj() = default;
    // The four PIDs go into fixed slots in the order given. Repeated ids are accepted, and no slot
    // is derived from another.
    VKBoxObj(int ID, int PID1, int PID2, int PID3, int PID4, double Heigth)
        : VKBaseObj(ID), m_PID1(PID1), m_PID2(PID2), m_PID3(PID3), m_PID4(PID4), m_Heigth(Heigth)
    {}
    VKBoxObj(const VKBoxObj&) = default;
    VKBoxObj& operator=(const VKBoxObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 6; }

    int& PID1() { return m_PID1; }
    const int& PID1() const { return m_PID1; }
    int& PID2() { return m_PID2; }
    const int& PID2() const { return m_PID2; }
    int& PID3() { return m_PID3; }
    const int& PID3() const { return m_PID3; }
    int& PID4() { return m_PID4; }
    const int& PID4() const { return m_PID4; }
    double& Heigth() { return m_Heigth; }
    const double& Heigth() const { return m_Heigth; }

private:
    int m_PID1 = 0;
    int m_PID2 = 0;
    int m_PID3 = 0;
    int m_PID4 = 0;
    double m_Heigth = 0;
};

// dtlane (file type 7)
class VKDtlaneObj : public VKBaseObj
{
public:
    VKDtlaneObj() = default;
    // PID is an int among doubles: in VKDtlaneObj(1, 12.5, 4, ...) Dist is 12.5 and PID is 4. With
    // these two swapped the call still compiles, and 12.5 ends as PID 12.
    VKDtlaneObj(int ID, double Dist, int PID, double Dir, double Apara, double R, double Slope, double Cant,
                double LW, double RW)
        : VKBaseObj(ID), m_Dist(Dist), m_PID(PID), m_Dir(Dir), m_Apara(Apara), m_R(R), m_Slope(Slope),
          m_Cant(Cant), m_LW(LW), m_RW(RW)
    {}
    VKDtlaneObj(const VKDtlaneObj&) = default;
    VKDtlaneObj& operator=(const VKDtlaneObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 7; }

    double& Dist() { return m_Dist; }
    const double& Dist() const { return m_Dist; }
    int& PID() { return m_PID; }
    const int& PID() const { return m_PID; }
    // A double here, while Dir() of VKCurbStoneObj gives an int, so a double& taken from one class
    // cannot be bound to the other.
    double& Dir() { return m_Dir; }
    const double& Dir() const { return m_Dir; }
    double& Apara() { return m_Apara; }
    const double& Apara() const { return m_Apara; }
    double& R() { return m_R; }
    const double& R() const { return m_R; }
    double& Slope() { return m_Slope; }
    const double& Slope() const { return m_Slope; }
    double& Cant() { return m_Cant; }
    const double& Cant() const { return m_Cant; }
    double& LW() { return m_LW; }
    const double& LW() const { return m_LW; }
    double& RW() { return m_RW; }
    const double& RW() const { return m_RW; }

private:
    // Members are initialised in the order of these declarations, whatever order a constructor's
    // list is written in. The list above repeats this order, so a new member should go to the same
    // place in both.
    double m_Dist = 0;
    int m_PID = 0;
    double m_Dir = 0;
    double m_Apara = 0;
    double m_R = 0;
    double m_Slope = 0;
    double m_Cant = 0;
    double m_LW = 0;
    double m_RW = 0;
};

// node (file type 8)
class VKNodeObj : public VKBaseObj
{
public:
    VKNodeObj() = default;
    // Both arguments are ints: VKNodeObj(7, 3) is node 7 with PID 3, not the reverse.
    VKNodeObj(int ID, int PID) : VKBaseObj(ID), m_PID(PID) {}
    VKNodeObj(const VKNodeObj&) = default;
    VKNodeObj& operator=(const VKNodeObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 8; }

    int& PID() { return m_PID; }
    const int& PID() const { return m_PID; }

private:
    int m_PID = 0;
};

// lane (file type 9)
class VKLaneObj : public VKBaseObj
{
public:
    VKLaneObj() = default;
    // Takes seventeen arguments, all ints except Span. BLID and FLID are the third and fourth; the
    // numbered ones come only after BNID, FNID and JCT, with BLID2 to BLID4 as arguments 8 to 10
    // and FLID2 to FLID4 as 11 to 13.
    VKLaneObj(int ID, int DID, int BLID, int FLID, int BNID, int FNID, int JCT, int BLID2, int BLID3,
              int BLID4, int FLID2, int FLID3, int FLID4, int ClossID, double Span, int LCnt, int Lno)
        : VKBaseObj(ID), m_DID(DID), m_BLID(BLID), m_FLID(FLID), m_BNID(BNID), m_FNID(FNID), m_JCT(JCT),
          m_BLID2(BLID2), m_BLID3(BLID3), m_BLID4(BLID4), m_FLID2(FLID2), m_FLID3(FLID3), m_FLID4(FLID4),
          m_ClossID(ClossID), m_Span(Span), m_LCnt(LCnt), m_Lno(Lno)
    {}
    VKLaneObj(const VKLaneObj&) = default;
    VKLaneObj& operator=(const VKLaneObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 9; }

    int& DID() { return m_DID; }
    const int& DID() const { return m_DID; }
    // VKLineObj has a BLID() too, but no common base declares it, so the class has to be known
    // before the field can be read.
    int& BLID() { return m_BLID; }
    const int& BLID() const { return m_BLID; }
    int& FLID() { return m_FLID; }
    const int& FLID() const { return m_FLID; }
    int& BNID() { return m_BNID; }
    const int& BNID() const { return m_BNID; }
    int& FNID() { return m_FNID; }
    const int& FNID() const { return m_FNID; }
    // A bare number that steers nothing in this class: the numbered BLID and FLID fields can be
    // read and written whatever it holds.
    int& JCT() { return m_JCT; }
    const int& JCT() const { return m_JCT; }
    // The numbered fields are separate members and not an array, so code that visits BLID to BLID4
    // has to name each of them.
    int& BLID2() { return m_BLID2; }
    const int& BLID2() const { return m_BLID2; }
    int& BLID3() { return m_BLID3; }
    const int& BLID3() const { return m_BLID3; }
    int& BLID4() { return m_BLID4; }
    const int& BLID4() const { return m_BLID4; }
    int& FLID2() { return m_FLID2; }
    const int& FLID2() const { return m_FLID2; }
    int& FLID3() { return m_FLID3; }
    const int& FLID3() const { return m_FLID3; }
    int& FLID4() { return m_FLID4; }
    const int& FLID4() const { return m_FLID4; }
    int& ClossID() { return m_ClossID; }
    const int& ClossID() const { return m_ClossID; }
    // The only double of the class. It is stored and not computed, so it does not follow when
    // other objects change.
    double& Span() { return m_Span; }
    const double& Span() const { return m_Span; }
    // LCnt and Lno are independent; writing one does not adjust the other.
    int& LCnt() { return m_LCnt; }
    const int& LCnt() const { return m_LCnt; }
    int& Lno() { return m_Lno; }
    const int& Lno() const { return m_Lno; }

private:
    int m_DID = 0;
    int m_BLID = 0;
    int m_FLID = 0;
    int m_BNID = 0;
    int m_FNID = 0;
    int m_JCT = 0;
    int m_BLID2 = 0;
    int m_BLID3 = 0;
    int m_BLID4 = 0;
    int m_FLID2 = 0;
    int m_FLID3 = 0;
    int m_FLID4 = 0;
    int m_ClossID = 0;
    double m_Span = 0;
    int m_LCnt = 0;
    int m_Lno = 0;
};

// road edge (file type 11)
class VKRoadEdgeObj : public VKInstBaseObj
{
public:
    VKRoadEdgeObj() = default;
    // The base part is built first from ID and LinkID, and LID is set after it, although LID
    // stands between them in the argument list.
    VKRoadEdgeObj(int ID, int LID, int LinkID) : VKInstBaseObj(ID, LinkID), m_LID(LID) {}
    VKRoadEdgeObj(const VKRoadEdgeObj&) = default;
    VKRoadEdgeObj& operator=(const VKRoadEdgeObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 11; }

    int& LID() { return m_LID; }
    const int& LID() const { return m_LID; }

private:
    int m_LID = 0;
};

// gutter (file type 12)
class VKGutterObj : public VKInstBaseObj
{
public:
    VKGutterObj() = default;
    // Four ints in a row: VKGutterObj(1, 20, 2, 9) has AID 20, Type 2 and LinkID 9.
    VKGutterObj(int ID, int AID, int Type, int LinkID) : VKInstBaseObj(ID, LinkID), m_AID(AID), m_Type(Type)
    {}
    VKGutterObj(const VKGutterObj&) = default;
    VKGutterObj& operator=(const VKGutterObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 12; }

    int& AID() { return m_AID; }
    const int& AID() const { return m_AID; }
    // An int here and in white lines, pedestrian crossings, guardrails and signal lamps; road
    // marks, signs and road mirrors hold text under the same name. No base class declares Type(),
    // so it cannot be read through a base pointer.
    int& Type() { return m_Type; }
    const int& Type() const { return m_Type; }

private:
    int m_AID = 0;
    int m_Type = 0;
};

// curb stone (file type 13)
class VKCurbStoneObj : public VKInstBaseObj
{
public:
    VKCurbStoneObj() = default;
    // Dir and LinkID are neighbouring ints at the end: VKCurbStoneObj(1, 5, 0.15, 0.2, 0, 9) gives
    // Dir 0 and LinkID 9.
    VKCurbStoneObj(int ID, int LID, double Heigth, double Width, int Dir, int LinkID)
        : VKInstBaseObj(ID, LinkID), m_LID(LID), m_Heigth(Heigth), m_Width(Width), m_Dir(Dir)
    {}
    VKCurbStoneObj(const VKCurbStoneObj&) = default;
    VKCurbStoneObj& operator=(const VKCurbStoneObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 13; }

    int& LID() { return m_LID; }
    const int& LID() const { return m_LID; }
    double& Heigth() { return m_Heigth; }
    const double& Heigth() const { return m_Heigth; }
    double& Width() { return m_Width; }
    const double& Width() const { return m_Width; }
    int& Dir() { return m_Dir; }
    const int& Dir() const { return m_Dir; }

private:
    int m_LID = 0;
    double m_Heigth = 0;
    double m_Width = 0;
    int m_Dir = 0;
};

// crossing area (file type 14)
class VKCrossingAreaObj : public VKInstBaseObj
{
public:
    VKCrossingAreaObj() = default;
    // Zebra zones, walker areas, vehicle entries, wall surfaces, fences and railroad crossing
    // zones take the same three arguments. Only the class, and with it the table number, tells
    // these kinds apart.
    VKCrossingAreaObj(int ID, int AID, int LinkID) : VKInstBaseObj(ID, LinkID), m_AID(AID) {}
    VKCrossingAreaObj(const VKCrossingAreaObj&) = default;
    VKCrossingAreaObj& operator=(const VKCrossingAreaObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 14; }

    int& AID() { return m_AID; }
    const int& AID() const { return m_AID; }

private:
    int m_AID = 0;
};

// shoulder concrete (file type 15)
class VKShoulderConcreteObj : public VKInstBaseObj
{
public:
    VKShoulderConcreteObj() = default;
    // Same layout as VKRoadEdgeObj, but the two are unrelated types, so CopyTo from one to the
    // other returns false.
    VKShoulderConcreteObj(int ID, int LID, int LinkID) : VKInstBaseObj(ID, LinkID), m_LID(LID) {}
    VKShoulderConcreteObj(const VKShoulderConcreteObj&) = default;
    VKShoulderConcreteObj& operator=(const VKShoulderConcreteObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 15; }

    int& LID() { return m_LID; }
    const int& LID() const { return m_LID; }

private:
    int m_LID = 0;
};

// white line (file type 16)
class VKWhiteLineObj : public VKInstBaseObj
{
public:
    VKWhiteLineObj() = default;
    // A char converts to and from the numbers around it, so a shifted argument list can still
    // compile. VKWhiteLineObj(1, 5, 0.15, 'W', 0, 9) stores Color 'W', Type 0 and LinkID 9.
    VKWhiteLineObj(int ID, int LID, double Width, char Color, int Type, int LinkID)
        : VKInstBaseObj(ID, LinkID), m_LID(LID), m_Width(Width), m_Color(Color), m_Type(Type)
    {}
    VKWhiteLineObj(const VKWhiteLineObj&) = default;
    VKWhiteLineObj& operator=(const VKWhiteLineObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 16; }

    int& LID() { return m_LID; }
    const int& LID() const { return m_LID; }
    double& Width() { return m_Width; }
    const double& Width() const { return m_Width; }
    // Holds a character, so it is set with 'W' or '5'. Assigning the number 5 would store the
    // character with code 5, which is not the digit.
    char& Color() { return m_Color; }
    const char& Color() const { return m_Color; }
    int& Type() { return m_Type; }
    const int& Type() const { return m_Type; }

private:
    int m_LID = 0;
    double m_Width = 0;
    // Starts as the null character, not as the digit '0'; code that writes it out as text has to
    // expect that.
    char m_Color = 0;
    int m_Type = 0;
};

// stop line (file type 17)
class VKStopLineObj : public VKInstBaseObj
{
public:
    VKStopLineObj() = default;
    // Five ints in a row: VKStopLineObj(1, 5, 40, 60, 9) means LID 5, TLID 40, SignID 60 and
    // LinkID 9.
    VKStopLineObj(int ID, int LID, int TLID, int SignID, int LinkID)
        : VKInstBaseObj(ID, LinkID), m_LID(LID), m_TLID(TLID), m_SignID(SignID)
    {}
    VKStopLineObj(const VKStopLineObj&) = default;
    VKStopLineObj& operator=(const VKStopLineObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 17; }

    int& LID() { return m_LID; }
    const int& LID() const { return m_LID; }
    // TLID and SignID do not exclude each other; both, one or neither may be set.
    int& TLID() { return m_TLID; }
    const int& TLID() const { return m_TLID; }
    int& SignID() { return m_SignID; }
    const int& SignID() const { return m_SignID; }

private:
    int m_LID = 0;
    int m_TLID = 0;
    int m_SignID = 0;
};

// zebra zone (file type 18)
class VKZebraZoneObj : public VKInstBaseObj
{
public:
    VKZebraZoneObj() = default;
    VKZebraZoneObj(int ID, int AID, int LinkID) : VKInstBaseObj(ID, LinkID), m_AID(AID) {}
    VKZebraZoneObj(const VKZebraZoneObj&) = default;
    VKZebraZoneObj& operator=(const VKZebraZoneObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    // The neighbouring number 19 belongs to an unrelated class, VKPedestrianCrossingObj, which
    // also has Type and BdID.
    int GetFileTypeId() const override { return 18; }

    int& AID() { return m_AID; }
    const int& AID() const { return m_AID; }

private:
    int m_AID = 0;
};

// pedestrian crossing (file type 19)
class VKPedestrianCrossingObj : public VKInstBaseObj
{
public:
    VKPedestrianCrossingObj() = default;
    // Type and BdID stand between AID and LinkID: VKPedestrianCrossingObj(1, 20, 2, 6, 9) has Type
    // 2, BdID 6 and LinkID 9.
    VKPedestrianCrossingObj(int ID, int AID, int Type, int BdID, int LinkID)
        : VKInstBaseObj(ID, LinkID), m_AID(AID), m_Type(Type), m_BdID(BdID)
    {}
    VKPedestrianCrossingObj(const VKPedestrianCrossingObj&) = default;
    VKPedestrianCrossingObj& operator=(const VKPedestrianCrossingObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 19; }

    int& AID() { return m_AID; }
    const int& AID() const { return m_AID; }
    int& Type() { return m_Type; }
    const int& Type() const { return m_Type; }
    int& BdID() { return m_BdID; }
    const int& BdID() const { return m_BdID; }

private:
    int m_AID = 0;
    int m_Type = 0;
    int m_BdID = 0;
};

// road mark (file type 20)
class VKRoadMarkObj : public VKInstBaseObj
{
public:
    VKRoadMarkObj() = default;
    // The text is copied into the object, so the caller's string may change or go away afterwards.
    // A wide string literal works too, through a temporary that lives until the end of the call.
    VKRoadMarkObj(int ID, int AID, const std::wstring& Type, int LinkID)
        : VKInstBaseObj(ID, LinkID), m_AID(AID), m_Type(Type)
    {}
    VKRoadMarkObj(const VKRoadMarkObj&) = default;
    VKRoadMarkObj& operator=(const VKRoadMarkObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 20; }

    int& AID() { return m_AID; }
    const int& AID() const { return m_AID; }
    // Gives the string inside the object, so the text can be edited in place. Character pointers
    // or iterators taken from it earlier may no longer be valid after such an edit.
    std::wstring& Type() { return m_Type; }
    const std::wstring& Type() const { return m_Type; }

private:
    int m_AID = 0;
    // Needs no initialiser, since a wstring starts out empty. It owns its characters, so the
    // destructor of this class has to run when an object is deleted through a base pointer.
    std::wstring m_Type;
};

// guardrail (file type 21)
class VKGuardrailObj : public VKInstBaseObj
{
public:
    VKGuardrailObj() = default;
    // The arguments match those of VKGutterObj one for one, so the compiler cannot notice when the
    // wrong one of the two classes is built.
    VKGuardrailObj(int ID, int AID, int Type, int LinkID)
        : VKInstBaseObj(ID, LinkID), m_AID(AID), m_Type(Type)
    {}
    VKGuardrailObj(const VKGuardrailObj&) = default;
    VKGuardrailObj& operator=(const VKGuardrailObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 21; }

    int& AID() { return m_AID; }
    const int& AID() const { return m_AID; }
    int& Type() { return m_Type; }
    const int& Type() const { return m_Type; }

private:
    int m_AID = 0;
    int m_Type = 0;
};

// walker area (file type 22)
class VKWalkerAreaObj : public VKInstBaseObj
{
public:
    VKWalkerAreaObj() = default;
    // No argument has a default, so a feature without a known lane has to be given a LinkID such
    // as 0 explicitly, or be created empty.
    VKWalkerAreaObj(int ID, int AID, int LinkID) : VKInstBaseObj(ID, LinkID), m_AID(AID) {}
    VKWalkerAreaObj(const VKWalkerAreaObj&) = default;
    VKWalkerAreaObj& operator=(const VKWalkerAreaObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 22; }

    int& AID() { return m_AID; }
    const int& AID() const { return m_AID; }

private:
    int m_AID = 0;
};

// vehicle entry (file type 23)
class VKVehicleEntryObj : public VKInstBaseObj
{
public:
    VKVehicleEntryObj() = default;
    VKVehicleEntryObj(int ID, int AID, int LinkID) : VKInstBaseObj(ID, LinkID), m_AID(AID) {}
    VKVehicleEntryObj(const VKVehicleEntryObj&) = default;
    VKVehicleEntryObj& operator=(const VKVehicleEntryObj&) = default;

    VKBaseObj* Clone() const override;
    // A false result that is ignored leaves the target with its earlier values, so callers have to
    // test it wherever the class of out is not certain.
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 23; }

    int& AID() { return m_AID; }
    const int& AID() const { return m_AID; }

private:
    int m_AID = 0;
};

// pole feature (file type 24)
class VKPoleDataObj : public VKInstBaseObj
{
public:
    VKPoleDataObj() = default;
    // PLID is stored as a number, so several features may carry the same one without sharing an
    // object.
    VKPoleDataObj(int ID, int PLID, int LinkID) : VKInstBaseObj(ID, LinkID), m_PLID(PLID) {}
    VKPoleDataObj(const VKPoleDataObj&) = default;
    VKPoleDataObj& operator=(const VKPoleDataObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 24; }

    int& PLID() { return m_PLID; }
    const int& PLID() const { return m_PLID; }

private:
    int m_PLID = 0;
};

// telegraph pole (file type 25)
class VKTelegraphPoleObj : public VKInstBaseObj
{
public:
    VKTelegraphPoleObj() = default;
    // Same shape as VKPoleDataObj but a separate class, with 25 instead of 24. A list that holds
    // both has to use VKInstBaseObj* or VKBaseObj*.
    VKTelegraphPoleObj(int ID, int PLID, int LinkID) : VKInstBaseObj(ID, LinkID), m_PLID(PLID) {}
    VKTelegraphPoleObj(const VKTelegraphPoleObj&) = default;
    VKTelegraphPoleObj& operator=(const VKTelegraphPoleObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 25; }

    int& PLID() { return m_PLID; }
    const int& PLID() const { return m_PLID; }

private:
    int m_PLID = 0;
};

// sign (file type 26)
class VKSignObj : public VKInstBaseObj
{
public:
    VKSignObj() = default;
    // VID and PLID come before the text and LinkID after it. Swapping VID and PLID still compiles;
    // swapping either with the text does not, as a wstring does not convert to int.
    VKSignObj(int ID, int VID, int PLID, const std::wstring& Type, int LinkID)
        : VKInstBaseObj(ID, LinkID), m_VID(VID), m_PLID(PLID), m_Type(Type)
    {}
    VKSignObj(const VKSignObj&) = default;
    VKSignObj& operator=(const VKSignObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 26; }

    int& VID() { return m_VID; }
    const int& VID() const { return m_VID; }
    int& PLID() { return m_PLID; }
    const int& PLID() const { return m_PLID; }
    // Text even where it looks like a number: "05" and "5" are different values here, while an int
    // Type would make them equal.
    std::wstring& Type() { return m_Type; }
    const std::wstring& Type() const { return m_Type; }

private:
    int m_VID = 0;
    int m_PLID = 0;
    std::wstring m_Type;
};

// signal lamp (file type 27)
class VKSignalLampObj : public VKInstBaseObj
{
public:
    VKSignalLampObj() = default;
    // The places match those of VKSignObj, but Type is an int, so a template written for both
    // classes has to allow for either type.
    VKSignalLampObj(int ID, int VID, int PLID, int Type, int LinkID)
        : VKInstBaseObj(ID, LinkID), m_VID(VID), m_PLID(PLID), m_Type(Type)
    {}
    VKSignalLampObj(const VKSignalLampObj&) = default;
    VKSignalLampObj& operator=(const VKSignalLampObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 27; }

    int& VID() { return m_VID; }
    const int& VID() const { return m_VID; }
    int& PLID() { return m_PLID; }
    const int& PLID() const { return m_PLID; }
    int& Type() { return m_Type; }
    const int& Type() const { return m_Type; }

private:
    int m_VID = 0;
    int m_PLID = 0;
    int m_Type = 0;
};

// street lamp (file type 28)
class VKStreetLampObj : public VKInstBaseObj
{
public:
    VKStreetLampObj() = default;
    // Takes LID in the place where signs, signal lamps and road mirrors take VID. Both are ints,
    // so an id meant for VID would compile here and be stored as LID.
    VKStreetLampObj(int ID, int LID, int PLID, int LinkID)
        : VKInstBaseObj(ID, LinkID), m_LID(LID), m_PLID(PLID)
    {}
    VKStreetLampObj(const VKStreetLampObj&) = default;
    VKStreetLampObj& operator=(const VKStreetLampObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 28; }

    int& LID() { return m_LID; }
    const int& LID() const { return m_LID; }
    int& PLID() { return m_PLID; }
    const int& PLID() const { return m_PLID; }

private:
    int m_LID = 0;
    int m_PLID = 0;
};

// road mirror (file type 29)
class VKRoadMirrorObj : public VKInstBaseObj
{
public:
    VKRoadMirrorObj() = default;
    // Same argument types and order as VKSignObj; the class keeps the two apart, with 29 here
    // against 26 for signs.
    VKRoadMirrorObj(int ID, int VID, int PLID, const std::wstring& Type, int LinkID)
        : VKInstBaseObj(ID, LinkID), m_VID(VID), m_PLID(PLID), m_Type(Type)
    {}
    VKRoadMirrorObj(const VKRoadMirrorObj&) = default;
    VKRoadMirrorObj& operator=(const VKRoadMirrorObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 29; }

    int& VID() { return m_VID; }
    const int& VID() const { return m_VID; }
    int& PLID() { return m_PLID; }
    const int& PLID() const { return m_PLID; }
    std::wstring& Type() { return m_Type; }
    const std::wstring& Type() const { return m_Type; }

private:
    int m_VID = 0;
    int m_PLID = 0;
    std::wstring m_Type;
};

// wall surface (file type 30)
class VKWallSurfaceObj : public VKInstBaseObj
{
public:
    VKWallSurfaceObj() = default;
    VKWallSurfaceObj(int ID, int AID, int LinkID) : VKInstBaseObj(ID, LinkID), m_AID(AID) {}
    VKWallSurfaceObj(const VKWallSurfaceObj&) = default;
    VKWallSurfaceObj& operator=(const VKWallSurfaceObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 30; }

    int& AID() { return m_AID; }
    const int& AID() const { return m_AID; }

private:
    int m_AID = 0;
};

// fence (file type 31)
class VKFenceObj : public VKInstBaseObj
{
public:
    VKFenceObj() = default;
    // Giving the arguments in the order of VKInstBaseObj, ID and LinkID first, would put the lane
    // id into AID: VKFenceObj(1, 9, 30) has AID 9 and LinkID 30.
    VKFenceObj(int ID, int AID, int LinkID) : VKInstBaseObj(ID, LinkID), m_AID(AID) {}
    VKFenceObj(const VKFenceObj&) = default;
    VKFenceObj& operator=(const VKFenceObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 31; }

    int& AID() { return m_AID; }
    const int& AID() const { return m_AID; }

private:
    int m_AID = 0;
};

// railroad crossing zone (file type 32)
class VKRailroadCrossingZoneObj : public VKInstBaseObj
{
public:
    VKRailroadCrossingZoneObj() = default;
    // The last class with a constructor that takes field values; the general classes below are
    // filled through their accessors.
    VKRailroadCrossingZoneObj(int ID, int AID, int LinkID) : VKInstBaseObj(ID, LinkID), m_AID(AID) {}
    VKRailroadCrossingZoneObj(const VKRailroadCrossingZoneObj&) = default;
    VKRailroadCrossingZoneObj& operator=(const VKRailroadCrossingZoneObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 32; }

    int& AID() { return m_AID; }
    const int& AID() const { return m_AID; }

private:
    int m_AID = 0;
};

// general line (file type 33)
class VKGeneralLineObj : public VKInstBaseObj
{
public:
    // The general classes offer no constructor with values: create the object empty, then set
    // ID(), LinkID() and LID(). Until then all three are 0, though GetFileTypeId() already answers
    // 33.
    VKGeneralLineObj() = default;
    VKGeneralLineObj(const VKGeneralLineObj&) = default;
    VKGeneralLineObj& operator=(const VKGeneralLineObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 33; }

    int& LID() { return m_LID; }
    const int& LID() const { return m_LID; }

private:
    int m_LID = 0;
};

// general area (file type 34)
class VKGeneralAreaObj : public VKInstBaseObj
{
public:
    // The order of filling does not matter, since ID(), LinkID() and AID() write separate fields
    // and none depends on another.
    VKGeneralAreaObj() = default;
    VKGeneralAreaObj(const VKGeneralAreaObj&) = default;
    VKGeneralAreaObj& operator=(const VKGeneralAreaObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 34; }

    int& AID() { return m_AID; }
    const int& AID() const { return m_AID; }

private:
    int m_AID = 0;
};

// general vector (file type 35)
class VKGeneralVectorObj : public VKInstBaseObj
{
public:
    // VKGeneralVectorObj{1, 9, 12} does not compile: with private members and declared
    // constructors the class is no aggregate, and no constructor takes three ints.
    VKGeneralVectorObj() = default;
    VKGeneralVectorObj(const VKGeneralVectorObj&) = default;
    VKGeneralVectorObj& operator=(const VKGeneralVectorObj&) = default;

    VKBaseObj* Clone() const override;
    // A VKVectorObj is no valid target; it is a direct child of VKBaseObj and has neither LinkID
    // nor VID, so the call returns false.
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 35; }

    int& VID() { return m_VID; }
    const int& VID() const { return m_VID; }

private:
    int m_VID = 0;
};

// general pole (file type 36)
class VKGeneralPoleObj : public VKInstBaseObj
{
public:
    // Needed even though no constructor takes values: declaring the copy constructor is enough to
    // remove the implicit default one.
    VKGeneralPoleObj() = default;
    VKGeneralPoleObj(const VKGeneralPoleObj&) = default;
    VKGeneralPoleObj& operator=(const VKGeneralPoleObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    int GetFileTypeId() const override { return 36; }

    // PLID is declared separately in seven classes and not in a shared base, so code that handles
    // all of them needs the concrete type of each object.
    int& PLID() { return m_PLID; }
    const int& PLID() const { return m_PLID; }

private:
    int m_PLID = 0;
};

// general box (file type 37)
class VKGeneralBoxObj : public VKInstBaseObj
{
public:
    VKGeneralBoxObj() = default;
    VKGeneralBoxObj(const VKGeneralBoxObj&) = default;
    VKGeneralBoxObj& operator=(const VKGeneralBoxObj&) = default;

    VKBaseObj* Clone() const override;
    bool CopyTo(VKBaseObj& out) const override;
    // The highest number here. A new class needs an unused one and its own Clone and CopyTo as
    // well; with an inherited Clone, copying it would yield an object of the parent class.
    int GetFileTypeId() const override { return 37; }

    // No other class here has BID(), so an object held by a base pointer has to be cast to
    // VKGeneralBoxObj to reach it.
    int& BID() { return m_BID; }
    const int& BID() const { return m_BID; }

private:
    int m_BID = 0;
};

// Attributes, flags, blocks, copying and accessors of the element classes.

#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "TestDraw.h"

namespace {

TEST(VKVGLShapeAttr, DefaultsAndColourValue)
{
    VKVGLShapeAttr a;
    EXPECT_EQ(a.color.alpha, 255);
    EXPECT_EQ(a.color.red, 255);
    EXPECT_EQ(a.color.green, 0);
    EXPECT_EQ(a.color.blue, 0);
    EXPECT_EQ(a.lineWidth, 4.0f);
    EXPECT_EQ(a.reserved, 0);
    EXPECT_EQ(a.arrowLength, 0.0);
    // Red sits in the low byte, so 255,0,0 packs as 0x0000FF; the alpha of 255 does not show in
    // the value.
    EXPECT_EQ(a.GetColor(), 0x0000FFu);

    a.color = Rgba(1, 2, 3, 200);
    // Red 1 fills bits 0-7, green 2 bits 8-15 and blue 3 bits 16-23, which gives 0x030201. The
    // alpha of 200 is dropped.
    EXPECT_EQ(a.GetColor(), 0x030201u);
}

// Draws an element whose attribute was never touched, so the colour and width seen in the
// primitive can come only from the defaults.
TEST(ElmRDXBase, NewElementDrawsRedAtWidthFour)
{
    ElmRDXInstRoadEdge e;
    EXPECT_EQ(e.RDXID(), 0);
    EXPECT_EQ(e.NoLinkID(), 0u);
    EXPECT_EQ(e.VkvAttribute().GetColor(), 0x0000FFu);
    SetLine(e.LID(), GPoint3d(0, 0, 0), GPoint3d(1, 0, 0));
    Paint paint;
    e.Draw(paint.draw);
    auto prims = paint.Prims();
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_EQ(PrimitiveText(prims[0]), "L2@255,0,0,255");
    EXPECT_EQ(prims[0].lineWidth, 4.0);
}

TEST(Flags, SetAndClearKeepTheTreeBits)
{
    VKVFigura f;
    // The mask removes the low twelve bits: 0x100FFF & ~0xFFF leaves 0x100000, the
    // feature-specific bit.
    f.SetFlagEx(0x100FFF);
    EXPECT_EQ(f.GetFlag(), 0x100000u);
    f.SetFlagEx(0xFFFFFFFF);
    EXPECT_EQ(f.GetFlag(), 0xFFFFF000u);
    // 0xFFFFF000 holds both the not-drawn bit and bit 31, and either one is enough to hide a
    // figure.
    EXPECT_FALSE(f.IsDrawFlag());
    f.ClearFlagEx(0xFFFFFFFF);
    EXPECT_EQ(f.GetFlag(), 0u);
    EXPECT_TRUE(f.IsDrawFlag());

    VKVGLShapeBlockBase b; // a block: bit 0 is set by the tree
    ASSERT_EQ(b.GetFlag(), 0x1u);
    b.SetFlagEx(0xFFFFFFFF);
    EXPECT_EQ(b.GetFlag(), 0xFFFFF001u);
    // The block base answers true whatever its flags say, unlike the figure above with the same
    // bits set.
    EXPECT_TRUE(b.IsDrawFlag());
    // Bit 0 survives the clearing for the same reason it was not altered by the setting: the mask
    // takes it out of the request.
    b.ClearFlagEx(0xFFFFFFFF);
    EXPECT_EQ(b.GetFlag(), 0x1u);
}

// Which contained elements receive SetFlagEx/ClearFlagEx.
TEST(Flags, PropagationToHeldElements)
{
    // The arrow bit 0x1000 and the feature-specific bit 0x100000 together. Both lie above the tree
    // bits, so the mask lets them through unchanged.
    const unsigned flag = 0x101000;

    ElmRDXArea area;
    // The lines have to be in the area before the flags are set, so that there is something to
    // pass them on to.
    FillOutline(area, 3);
    area.SetFlagEx(flag);
    EXPECT_EQ(area.GetFlag(), flag);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(area.Get(i)->GetFlag(), flag) << "area line " << i;
    // Clears one of the two bits, so each line must keep the other: 0x101000 without 0x1000 is
    // 0x100000.
    area.ClearFlagEx(0x1000);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(area.Get(i)->GetFlag(), 0x100000u) << "area line " << i;

    ElmRDXInstWhiteLine white;
    white.SetFlagEx(flag);
    EXPECT_EQ(white.GetFlag(), flag);
    EXPECT_EQ(white.LID().GetFlag(), flag);
    white.ClearFlagEx(flag);
    EXPECT_EQ(white.LID().GetFlag(), 0u);

    // Two levels deep: the fence passes the flags to its area, and the area passes them to its
    // lines.
    ElmRDXInstFence fence;
    FillOutline(fence.AID(), 3);
    fence.SetFlagEx(flag);
    EXPECT_EQ(fence.AID().GetFlag(), flag);
    EXPECT_EQ(fence.AID().Get(2)->GetFlag(), flag);
    fence.ClearFlagEx(flag);
    EXPECT_EQ(fence.AID().Get(2)->GetFlag(), 0u);

    // The flags stop at the sign itself; its held vector and pole stay at 0.
    ElmRDXInstSign sign;
    sign.SetFlagEx(flag);
    EXPECT_EQ(sign.GetFlag(), flag);
    EXPECT_EQ(sign.VID().GetFlag(), 0u);
    EXPECT_EQ(sign.PLID().GetFlag(), 0u);

    ElmRDXInstTelegraphPole pole;
    pole.SetFlagEx(flag);
    EXPECT_EQ(pole.PLID().GetFlag(), 0u);

    // A street lamp holds both kinds of part, and they differ: the line follows the lamp's flags,
    // the pole does not.
    ElmRDXInstStreetLamp lamp;
    lamp.SetFlagEx(flag);
    EXPECT_EQ(lamp.LID().GetFlag(), flag);
    EXPECT_EQ(lamp.PLID().GetFlag(), 0u);
}

TEST(ElementRDXDataBlock, ConstructionAndRecord)
{
    ElementRDXDataBlock block(L"白線：実線", 1123, true, true, 2);
    EXPECT_EQ(block.GetName(), L"白線：実線");
    // Two ids that are easily confused: 1103 is the class id of the block, while 1123 is the class
    // id of the white lines the block is for.
    EXPECT_EQ(block.GetID(), 1103);
    EXPECT_EQ(block.GetBlockDataId(), 1123);
    EXPECT_EQ(block.GetBlockDataType(), 2);
    EXPECT_TRUE(block.IsTyped());
    EXPECT_TRUE(block.IsListDraw());
    EXPECT_EQ(block.VkvAttribute().GetColor(), 0x0000FFu);
    EXPECT_EQ(block.GetFileName(), L"");
    block.SetListDraw(false);
    EXPECT_FALSE(block.IsListDraw());
    block.SetFileName(L"whiteline.csv");
    EXPECT_EQ(block.GetFileName(), L"whiteline.csv");
}

// A block with one road edge; draws one segment while shown.
std::unique_ptr<ElementRDXDataBlock> EdgeBlock()
{
    auto block = std::make_unique<ElementRDXDataBlock>(L"道路縁", 1121, true, false, 0);
    auto* e = new ElmRDXInstRoadEdge;
    SetLine(e->LID(), GPoint3d(0, 0, 0), GPoint3d(1, 0, 0));
    // ASSERT_TRUE returns void from the enclosing function and would not compile here, so a failed
    // add is reported and the block is still returned.
    EXPECT_TRUE(block->AddShape(e, true));
    return block;
}

// Counts the primitives of one draw. Each call has a Paint of its own, so earlier draws do not add
// to the count.
std::size_t Drawn(GLShape& s)
{
    Paint paint;
    s.Draw(paint.draw);
    return paint.Prims().size();
}

TEST(ElementRDXDataBlock, SetDrawAndExclusion)
{
    auto block = EdgeBlock();
    // A data block answers by its flags, unlike VKVGLShapeBlockBase, whose IsDrawFlag is true in
    // every case.
    EXPECT_TRUE(block->IsDrawFlag());
    EXPECT_EQ(Drawn(*block), 1u);

    block->SetDraw(false);
    EXPECT_FALSE(block->IsDrawFlag());
    EXPECT_EQ(Drawn(*block), 0u);
    block->SetDraw(true);
    EXPECT_TRUE(block->IsDrawFlag());
    EXPECT_EQ(Drawn(*block), 1u);

    // Bit 31 is the excluded bit. SetDraw has just cleared the not-drawn bit, so this bit alone
    // has to hide the block.
    block->SetFlag(0x80000000u);
    EXPECT_FALSE(block->IsDrawFlag()) << "bit 31 alone";
    EXPECT_EQ(Drawn(*block), 0u);
    // Hiding and showing again sets and clears the not-drawn bit only, so the exclusion must
    // outlast the round trip.
    block->SetDraw(false);
    block->SetDraw(true);
    EXPECT_FALSE(block->IsDrawFlag()) << "bit 31 whatever the not-drawn bit says";
}

TEST(ElmRDXFolderBlock, SetDrawAndExclusion)
{
    ElmRDXFolderBlock folder;
    EXPECT_TRUE(folder.IsListDraw());
    // The folder holds a data block that holds a road edge, so the one segment counted below comes
    // from two levels down, and hiding the folder has to stop the whole branch.
    ASSERT_TRUE(folder.AddShape(EdgeBlock().release(), true));
    EXPECT_EQ(Drawn(folder), 1u);
    folder.SetDraw(false);
    EXPECT_FALSE(folder.IsDrawFlag());
    EXPECT_EQ(Drawn(folder), 0u);
    folder.SetDraw(true);
    EXPECT_EQ(Drawn(folder), 1u);
    folder.SetFlag(0x80000000u);
    EXPECT_FALSE(folder.IsDrawFlag());
    EXPECT_EQ(Drawn(folder), 0u);
}

TEST(ElementRDXDataBlock, SetDataColorReachesElementsOnly)
{
    ElementRDXDataBlock block(L"x", 1125, true, true, 0);
    // A colour unlike both the default and the one passed to SetDataColor, so that a write to the
    // block's own attribute would be noticed.
    block.VkvAttribute().color = Rgba(1, 2, 3, 4);
    auto* a = new ElmRDXInstGutter;
    auto* b = new ElmRDXInstGutter;
    // Width and arrow length get values other than their defaults, 4 and 0, to show that
    // SetDataColor changes the colour and leaves the rest of the attribute. 0.5f is exact in
    // binary, so the later comparison with the double field can be exact.
    a->VkvAttribute().lineWidth = 7.0f;
    a->VkvAttribute().arrowLength = 0.5f;
    ASSERT_TRUE(block.AddShape(a, true));
    ASSERT_TRUE(block.AddShape(b, true));

    block.SetDataColor(Rgba(0, 255, 0, 128));
    for (ElmRDXInstGutter* g : {a, b}) {
        const BrushworkColorData& c = g->VkvAttribute().color;
        EXPECT_EQ(c.alpha, 128);
        EXPECT_EQ(c.red, 0);
        EXPECT_EQ(c.green, 255);
        EXPECT_EQ(c.blue, 0);
    }
    EXPECT_EQ(a->VkvAttribute().lineWidth, 7.0f);
    EXPECT_EQ(a->VkvAttribute().arrowLength, 0.5f);
    // The block keeps 1,2,3, packed as 0x030201. GetColor leaves out the alpha, so the alpha is
    // compared separately.
    EXPECT_EQ(block.VkvAttribute().GetColor(), 0x030201u);
    EXPECT_EQ(block.VkvAttribute().color.alpha, 4);
}

TEST(ElementRDXDataBlock, CloneAndCopyToCarryChildrenAndRecord)
{
    auto block = EdgeBlock();
    block->VkvAttribute().colorIndex = 14;
    block->SetFileName(L"roadedge.csv");
    block->SetListDraw(false);

    std::unique_ptr<GLShape> clone(block->Clone());
    auto* copy = dynamic_cast<ElementRDXDataBlock*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetCount(), 1);
    EXPECT_EQ(copy->GetBlockDataId(), 1121);
    EXPECT_EQ(copy->GetFileName(), L"roadedge.csv");
    EXPECT_FALSE(copy->IsListDraw());
    EXPECT_EQ(copy->VkvAttribute().colorIndex, 14);
    // Renames the source's file after cloning. The clone must keep the old name, while the CopyTo
    // further down, which runs after this change, must deliver the new one.
    block->SetFileName(L"other.csv");
    EXPECT_EQ(copy->GetFileName(), L"roadedge.csv") << "the copy has a record of its own";

    // The target starts with another data id, another type number, the typed flag set and a child
    // of another class, so every value checked below has to come from the copy.
    ElementRDXDataBlock target(L"target", 1133, true, true, 9);
    ASSERT_TRUE(target.AddShape(new ElmRDXInstSignalLamp, true));
    ASSERT_TRUE(block->CopyTo(target));
    // One child, not two: the signal lamp is replaced rather than joined by the road edge, as the
    // class of the top shape confirms.
    EXPECT_EQ(target.GetCount(), 1);
    EXPECT_NE(dynamic_cast<ElmRDXInstRoadEdge*>(target.TopShape()), nullptr);
    EXPECT_EQ(target.GetBlockDataId(), 1121);
    EXPECT_EQ(target.GetBlockDataType(), 0);
    EXPECT_FALSE(target.IsTyped());
    EXPECT_EQ(target.GetFileName(), L"other.csv");
    EXPECT_EQ(target.VkvAttribute().colorIndex, 14);
}

TEST(ElmRDXFolderBlock, LayersAndIndependentCopy)
{
    ElmRDXFolderBlock folder;
    // AddLayer returns the zero-based index of the new layer, the same index that the layer
    // table's Get takes below.
    EXPECT_EQ(folder.AddLayer(L"a"), 0);
    EXPECT_EQ(folder.AddLayer(L"b"), 1);
    const GLLayerInfo* b = folder.Property().LayerTable().Get(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetName(), L"b");
    EXPECT_TRUE(b->GetShowFlag());

    folder.SetListDraw(false);
    ASSERT_TRUE(folder.AddShape(EdgeBlock().release(), true));
    std::unique_ptr<GLShape> clone(folder.Clone());
    auto* copy = dynamic_cast<ElmRDXFolderBlock*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetCount(), 1);
    EXPECT_FALSE(copy->IsListDraw());
    // The clone has a property object of its own: a third layer added to the clone leaves the
    // folder at two.
    EXPECT_NE(&copy->Property(), &folder.Property());
    copy->AddLayer(L"c");
    EXPECT_EQ(folder.Property().LayerTable().Count(), 2);

    ElmRDXFolderBlock target;
    // CopyTo carries less than Clone for a folder. The children arrive, but the source's list-draw
    // setting of false and its two layers do not; a data block's CopyTo does carry its record.
    ASSERT_TRUE(folder.CopyTo(target));
    EXPECT_EQ(target.GetCount(), 1);
    EXPECT_TRUE(target.IsListDraw()) << "CopyTo leaves the target's record";
    EXPECT_EQ(target.Property().LayerTable().Count(), 0);
}

// Class ids, and that Clone keeps the class.
TEST(ClassIds, EveryClassClonesToItself)
{
    struct Case
    {
        const char* name;
        // A factory rather than an object, so that each row makes its element when its turn comes.
        // Each lambda returns its own pointer type, which std::function converts to GLShape*.
        std::function<GLShape*()> make;
        unsigned short id;
    };
    // The ids are written as plain numbers instead of the enum constants, so that renumbering the
    // enum makes this test fail.
    const Case cases[] = {
        {"VKVFigura", [] { return new VKVFigura; }, 1002},
        {"VKVGLShapeBlockBase", [] { return new VKVGLShapeBlockBase; }, 1003},
        {"ElmRDXBase", [] { return new ElmRDXBase; }, 1101},
        {"ElmRDXFolderBlock", [] { return new ElmRDXFolderBlock; }, 1102},
        {"ElementRDXDataBlock", [] { return new ElementRDXDataBlock(L"", 0, true, false, 0); }, 1103},
        {"ElmRDXPoint", [] { return new ElmRDXPoint; }, 1104},
        {"ElmRDXLine", [] { return new ElmRDXLine; }, 1105},
        {"ElmRDXArea", [] { return new ElmRDXArea; }, 1106},
        {"ElmRDXVector", [] { return new ElmRDXVector; }, 1107},
        {"ElmRDXPole", [] { return new ElmRDXPole; }, 1108},
        {"ElmRDXBox", [] { return new ElmRDXBox; }, 1109},
        {"ElmRDXDtlane", [] { return new ElmRDXDtlane; }, 1110},
        {"ElmRDXDtlaneArray", [] { return new ElmRDXDtlaneArray; }, 1111},
        {"ElmRDXNode", [] { return new ElmRDXNode; }, 1112},
        {"ElmRDXLane", [] { return new ElmRDXLane; }, 1113},
        {"ElmRDXInstBase", [] { return new ElmRDXInstBase; }, 1114},
        {"ElmRDXInstBasePoint", [] { return new ElmRDXInstBasePoint; }, 1115},
        {"ElmRDXInstBaseLine", [] { return new ElmRDXInstBaseLine; }, 1116},
        {"ElmRDXInstBaseArea", [] { return new ElmRDXInstBaseArea; }, 1117},
        {"ElmRDXInstBaseVector", [] { return new ElmRDXInstBaseVector; }, 1118},
        {"ElmRDXInstBasePole", [] { return new ElmRDXInstBasePole; }, 1119},
        {"ElmRDXInstBaseBox", [] { return new ElmRDXInstBaseBox; }, 1120},
        {"ElmRDXInstRoadEdge", [] { return new ElmRDXInstRoadEdge; }, 1121},
        {"ElmRDXInstCurbStone", [] { return new ElmRDXInstCurbStone; }, 1122},
        {"ElmRDXInstWhiteLine", [] { return new ElmRDXInstWhiteLine; }, 1123},
        {"ElmRDXInstStopLine", [] { return new ElmRDXInstStopLine; }, 1124},
        {"ElmRDXInstGutter", [] { return new ElmRDXInstGutter; }, 1125},
        {"ElmRDXInstPedestrianCrossing", [] { return new ElmRDXInstPedestrianCrossing; }, 1126},
        {"ElmRDXInstZebraZone", [] { return new ElmRDXInstZebraZone; }, 1127},
        {"ElmRDXInstRoadMark", [] { return new ElmRDXInstRoadMark; }, 1128},
        {"ElmRDXInstWalkerArea", [] { return new ElmRDXInstWalkerArea; }, 1129},
        {"ElmRDXInstGuardrail", [] { return new ElmRDXInstGuardrail; }, 1130},
        {"ElmRDXInstSign", [] { return new ElmRDXInstSign; }, 1131},
        {"ElmRDXInstPole", [] { return new ElmRDXInstPole; }, 1132},
        {"ElmRDXInstSignalLamp", [] { return new ElmRDXInstSignalLamp; }, 1133},
        {"ElmRDXInstTelegraphPole", [] { return new ElmRDXInstTelegraphPole; }, 1134},
        {"ElmRDXInstStreetLamp", [] { return new ElmRDXInstStreetLamp; }, 1135},
        {"ElmRDXInstCrossingArea", [] { return new ElmRDXInstCrossingArea; }, 1136},
        {"ElmRDXInstShoulderConcrete", [] { return new ElmRDXInstShoulderConcrete; }, 1137},
        {"ElmRDXInstVehicleEntry", [] { return new ElmRDXInstVehicleEntry; }, 1138},
        {"ElmRDXInstRoadMirror", [] { return new ElmRDXInstRoadMirror; }, 1139},
        {"ElmRDXInstWallSurface", [] { return new ElmRDXInstWallSurface; }, 1140},
        {"ElmRDXInstFence", [] { return new ElmRDXInstFence; }, 1141},
        {"ElmRDXInstRailroadCrossingZone", [] { return new ElmRDXInstRailroadCrossingZone; }, 1142},
    };
    for (const Case& c : cases) {
        std::unique_ptr<GLShape> s(c.make());
        EXPECT_EQ(s->GetID(), c.id) << c.name;
        std::unique_ptr<GLShape> clone(s->Clone());
        // A class without a Clone of its own would come back as its base class, and the base's id
        // would give it away.
        EXPECT_EQ(clone->GetID(), c.id) << c.name;
        // CopyTo refuses a target with a different id, so success here also shows that source and
        // clone agree on their class.
        EXPECT_TRUE(s->CopyTo(*clone)) << c.name;
    }
}

TEST(ClassIds, InstanceBaseTypes)
{
    struct Case
    {
        const char* name;
        std::unique_ptr<ElmRDXInstBase> e;
        int type;
    };
    // The type numbers run in the order of the instance base ids 1114 to 1120: 0 plain, 1 point, 2
    // line, 3 area, 4 vector, 5 pole, 6 box. A feature reports the type of its base, so the street
    // lamp, which holds a line and a pole, counts as 2.
    Case cases[] = {
        {"base", std::make_unique<ElmRDXInstBase>(), 0},
        {"point base", std::make_unique<ElmRDXInstBasePoint>(), 1},
        {"white line", std::make_unique<ElmRDXInstWhiteLine>(), 2},
        {"street lamp", std::make_unique<ElmRDXInstStreetLamp>(), 2},
        {"fence", std::make_unique<ElmRDXInstFence>(), 3},
        {"pedestrian crossing", std::make_unique<ElmRDXInstPedestrianCrossing>(), 3},
        {"signal lamp", std::make_unique<ElmRDXInstSignalLamp>(), 4},
        {"road mirror", std::make_unique<ElmRDXInstRoadMirror>(), 4},
        {"telegraph pole", std::make_unique<ElmRDXInstTelegraphPole>(), 5},
        {"box base", std::make_unique<ElmRDXInstBaseBox>(), 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.e->GetInstanceBaseType(), c.type) << c.name;
}

// CopyTo between different classes fails and leaves the target as it was.
TEST(Copying, CopyToAnotherClassFailsAndChangesNothing)
{
    struct Case
    {
        const char* name;
        std::function<GLShape*()> source, target;
    };
    // The pairs include base to derived, derived to base, and siblings. In "figure to element" the
    // target is itself a VKVFigura, so a dynamic_cast alone would let the copy through, and the id
    // comparison has to stop it.
    const Case cases[] = {
        {"element to figure", [] { return new ElmRDXBase; }, [] { return new VKVFigura; }},
        {"figure to element", [] { return new VKVFigura; }, [] { return new ElmRDXBase; }},
        {"line to point", [] { return new ElmRDXLine; }, [] { return new ElmRDXPoint; }},
        {"road edge to shoulder concrete", [] { return new ElmRDXInstRoadEdge; },
         [] { return new ElmRDXInstShoulderConcrete; }},
        {"line base to road edge", [] { return new ElmRDXInstBaseLine; },
         [] { return new ElmRDXInstRoadEdge; }},
        {"gutter to fence", [] { return new ElmRDXInstGutter; }, [] { return new ElmRDXInstFence; }},
        {"sign to road mirror", [] { return new ElmRDXInstSign; }, [] { return new ElmRDXInstRoadMirror; }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<GLShape> src(c.source()), dst(c.target());
        auto* s = dynamic_cast<VKVFigura*>(src.get());
        auto* d = dynamic_cast<VKVFigura*>(dst.get());
        ASSERT_TRUE(s && d) << c.name;
        // Name, flags, colour and id of the source all differ from the target's, so a field
        // written before the refusal would show up below.
        s->SetName(L"source");
        s->SetFlagEx(0x100000);
        s->VkvAttribute().color = Rgba(1, 2, 3, 4);
        if (auto* e = dynamic_cast<ElmRDXBase*>(s))
            e->RDXID() = 77;
        d->SetName(L"target");
        EXPECT_FALSE(src->CopyTo(*dst)) << c.name;
        EXPECT_EQ(d->GetName(), L"target") << c.name;
        EXPECT_EQ(d->GetFlag(), 0u) << c.name;
        EXPECT_EQ(d->VkvAttribute().GetColor(), 0x0000FFu) << c.name;
        // Only a target that is an element has this id; the plain figure in the first row is
        // skipped.
        if (auto* e = dynamic_cast<ElmRDXBase*>(d)) {
            EXPECT_EQ(e->RDXID(), 0) << c.name;
        }
    }

    ElementRDXDataBlock block(L"block", 1121, true, false, 0);
    ElmRDXFolderBlock folder;
    // The child must still be there after the refused copy, so CopyTo has to check the class
    // before it empties the target.
    ASSERT_TRUE(folder.AddShape(new ElementRDXDataBlock(L"kept", 1, true, false, 0), true));
    EXPECT_FALSE(block.CopyTo(folder)) << "data block to folder";
    EXPECT_EQ(folder.GetCount(), 1);
    EXPECT_FALSE(folder.CopyTo(block)) << "folder to data block";
    EXPECT_EQ(block.GetBlockDataId(), 1121);
}

// A sign with text, held vector and pole, and figure fields set.
std::unique_ptr<ElmRDXInstSign> FullSign()
{
    auto s = std::make_unique<ElmRDXInstSign>();
    s->SetName(L"sign");
    s->RDXID() = 5;
    s->NoLinkID() = 9;
    s->Type() = L"319";
    s->VkvAttribute().color = Rgba(1, 2, 3, 4);
    // 0.25f is exact in binary, so ExpectFullSign can compare it with the double field exactly;
    // the same holds for 0.75f in Scramble.
    s->VkvAttribute().arrowLength = 0.25f;
    s->SetFlagEx(0x100000);
    s->VID().Hang() = 1.5;
    SetNPoint(s->VID().PID(), GPoint3d(1, 2, 3));
    FillRing(s->VID().GetPoint3dCircle(), GPoint3d(1, 2, 3), 0.2, 6);
    s->PLID().Dim() = 0.3;
    FillPole(s->PLID(), 20);
    return s;
}

// Checks the values set by FullSign, including those inside the held vector and pole. The text in
// what tells which of the copies failed.
void ExpectFullSign(const ElmRDXInstSign& s, const char* what)
{
    EXPECT_EQ(s.GetName(), L"sign") << what;
    EXPECT_EQ(s.RDXID(), 5) << what;
    EXPECT_EQ(s.NoLinkID(), 9u) << what;
    EXPECT_EQ(s.Type(), L"319") << what;
    EXPECT_EQ(s.GetFlag(), 0x100000u) << what;
    EXPECT_EQ(s.VkvAttribute().GetColor(), 0x030201u) << what;
    EXPECT_EQ(s.VkvAttribute().arrowLength, 0.25f) << what;
    EXPECT_EQ(s.VID().Hang(), 1.5) << what;
    EXPECT_EQ(s.VID().PID().GetNPoint(), GPoint3d(1, 2, 3)) << what;
    EXPECT_EQ(s.VID().GetPoint3dCircle().GetCount(), 6) << what;
    EXPECT_EQ(s.PLID().Dim(), 0.3) << what;
    EXPECT_EQ(s.PLID().GetPoint3dCircleEnd().GetCount(), 20) << what;
    EXPECT_EQ(s.PLID().GetPoint3dCircleEnd().Center(), GPoint3d(0, 0, 2)) << what;
}

// Changes plain fields, strings, held parts and rings, so that a copy sharing any of these with
// the sign would change along with it.
void Scramble(ElmRDXInstSign& s)
{
    s.SetName(L"changed");
    s.RDXID() = 6;
    s.Type() = L"x";
    s.VkvAttribute().arrowLength = 0.75f;
    s.VID().Hang() = 0.0;
    s.VID().PID().GetNPoint() = GPoint3d(0, 0, 0);
    s.VID().GetPoint3dCircle().Reset();
    s.PLID().GetPoint3dCircleEnd().Reset();
    // Reset empties a ring but keeps its centre, so the centre has to be moved separately.
    s.PLID().GetPoint3dCircleEnd().Center() = GPoint3d(5, 5, 5);
}

TEST(Copying, CloneAndCopyToAreIndependentOfTheSource)
{
    auto src = FullSign();
    std::unique_ptr<GLShape> cloned(src->Clone());
    auto* clone = dynamic_cast<ElmRDXInstSign*>(cloned.get());
    ASSERT_NE(clone, nullptr);
    ElmRDXInstSign copied;
    // A text the copy has to overwrite, since a fresh target would not show whether old content is
    // replaced.
    copied.Type() = L"old";
    ASSERT_TRUE(src->CopyTo(copied));

    // Both copies exist by now, so changing the source tests the clone and the CopyTo target
    // together.
    Scramble(*src);
    ExpectFullSign(*clone, "clone");
    ExpectFullSign(copied, "CopyTo target");

    // The second round changes the clone, to catch two copies that are separate from the source
    // but share data between themselves.
    Scramble(*clone);
    EXPECT_EQ(copied.Type(), L"319") << "copies do not share with each other";
}

TEST(Copying, ListsAreCopiedElementByElement)
{
    ElmRDXInstGutter gutter;
    gutter.Type() = 2;
    FillOutline(gutter.AID(), 3);
    gutter.AID().Get(1)->RDXID() = 41;
    gutter.SetFlagEx(0x1000);

    ElmRDXInstGutter target;
    // Longer than the source's outline, so that leftovers would show: a copy that appended would
    // give 8 lines, and one that overwrote in place would leave 5.
    FillOutline(target.AID(), 5);
    ASSERT_TRUE(gutter.CopyTo(target));
    ASSERT_EQ(target.AID().GetCount(), 3) << "the target's old outline is replaced";
    EXPECT_EQ(target.Type(), 2);
    EXPECT_EQ(target.AID().Get(1)->RDXID(), 41);
    EXPECT_EQ(target.AID().Get(1)->GetFlag(), 0x1000u);
    // First a line of the source is changed, then its whole list is emptied. The target still
    // reads 41, so it holds lines of its own and not pointers to these.
    gutter.AID().Get(1)->RDXID() = 0;
    gutter.AID().Clear();
    EXPECT_EQ(target.AID().Get(1)->RDXID(), 41);

    ElmRDXLane lane;
    // AddNoDereEB appends to the same list that ClearNoDereDB, GetCountNoDereDB and GetNoDereDB
    // work on, despite the different ending.
    lane.AddNoDereEB(3);
    lane.AddNoDereEB(8);
    lane.NoBNID() = 11;
    lane.Span() = 2.5;
    std::unique_ptr<GLShape> cloned(lane.Clone());
    auto* copy = dynamic_cast<ElmRDXLane*>(cloned.get());
    ASSERT_NE(copy, nullptr);
    lane.ClearNoDereDB();
    ASSERT_EQ(copy->GetCountNoDereDB(), 2);
    EXPECT_EQ(copy->GetNoDereDB(1), 8u);
    EXPECT_EQ(copy->NoBNID(), 11u);
    EXPECT_EQ(copy->Span(), 2.5);

    // a station polyline copies its pointers, not the stations
    ElmRDXDtlane station;
    // The station is declared before the arrays and so is destroyed after them, which keeps the
    // stored pointer valid for as long as either array holds it.
    ElmRDXDtlaneArray array;
    array.Add(&station);
    ElmRDXDtlaneArray arrayCopy(array);
    // Clearing the first array must not empty the copy: the list is separate even though the
    // station it points to is shared.
    array.Clear();
    ASSERT_EQ(arrayCopy.GetCount(), 1);
    EXPECT_EQ(arrayCopy.Get(0), &station);
}

TEST(Copying, FeatureFieldsSurviveCopyTo)
{
    ElmRDXInstCurbStone curb;
    curb.Heigth() = 0.15;
    curb.Width() = 0.2;
    curb.Dir() = 1;
    // The offsets are given before the line they apply to, so the values below, which include the
    // line's end point, show that they act on the line as set later.
    curb.SetRise(GVector3d(0, 0, 3), GVector3d(3, 5, 0));
    SetLine(curb.LID(), GPoint3d(0, 0, 0), GPoint3d(1, 0, 0));
    ElmRDXInstCurbStone curbCopy;
    ASSERT_TRUE(curb.CopyTo(curbCopy));
    EXPECT_EQ(curbCopy.Heigth(), 0.15);
    EXPECT_EQ(curbCopy.Width(), 0.2);
    EXPECT_EQ(curbCopy.Dir(), 1);
    // The held line's end (1,0,0) plus both offsets, (0,0,3) and (3,5,0), gives (4,5,3).
    EXPECT_EQ(curbCopy.LineW().P1(), GPoint3d(4, 5, 3));
    // The held line's start (0,0,0) plus the first offset alone gives (0,0,3).
    EXPECT_EQ(curbCopy.LineH().P0(), GPoint3d(0, 0, 3));
    EXPECT_EQ(curbCopy.LID().FPID().GetNPoint(), GPoint3d(1, 0, 0));

    ElmRDXInstWhiteLine white;
    white.Color() = 'Y';
    white.Type() = 1;
    white.Width() = 0.15;
    // LineL lies on the minus side of the band: 0 - (-1) = 1 in each coordinate, which is where
    // the expected (1,1,1) comes from.
    white.SetBand(GVector3d(-1, -1, -1));
    std::unique_ptr<GLShape> cloned(white.Clone());
    auto* whiteCopy = dynamic_cast<ElmRDXInstWhiteLine*>(cloned.get());
    ASSERT_NE(whiteCopy, nullptr);
    EXPECT_EQ(whiteCopy->Color(), 'Y');
    EXPECT_EQ(whiteCopy->Type(), 1);
    EXPECT_EQ(whiteCopy->Width(), 0.15);
    EXPECT_EQ(whiteCopy->LineL().P0(), GPoint3d(1, 1, 1)) << "the held line at zero, the band copied";

    ElmRDXInstPedestrianCrossing crossing;
    crossing.Type() = 1;
    crossing.NoBdID() = 12;
    ElmRDXInstPedestrianCrossing crossingCopy;
    ASSERT_TRUE(crossing.CopyTo(crossingCopy));
    EXPECT_EQ(crossingCopy.Type(), 1);
    EXPECT_EQ(crossingCopy.NoBdID(), 12u);

    ElmRDXInstStopLine stop;
    // These values sit inside the held elements, so CopyTo has to descend into the parts and not
    // just copy the stop line's own fields.
    stop.TLID().Vang() = 0.5;
    stop.SignID().RDXID() = 4;
    ElmRDXInstStopLine stopCopy;
    ASSERT_TRUE(stop.CopyTo(stopCopy));
    EXPECT_EQ(stopCopy.TLID().Vang(), 0.5);
    EXPECT_EQ(stopCopy.SignID().RDXID(), 4);

    ElmRDXPoint p;
    p.B() = 1;
    p.Bx() = 2;
    p.Ly() = 3;
    p.H() = 4;
    p.MCode3() = 5;
    ElmRDXPoint pCopy;
    ASSERT_TRUE(p.CopyTo(pCopy));
    EXPECT_EQ(pCopy.B(), 1);
    // GetPoint returns the values 2, 3 and 4 as one point, so a single comparison covers three of
    // the copied fields.
    EXPECT_EQ(pCopy.GetPoint(), GPoint3d(2, 3, 4));
    EXPECT_EQ(pCopy.MCode3(), 5);
}

TEST(Accessors, AreaLaneAndLineQueries)
{
    ElmRDXArea area;
    // An empty area has no first or last line, so both queries give null and callers must test for
    // it.
    EXPECT_EQ(area.GetSLID(), nullptr);
    EXPECT_EQ(area.GetELID(), nullptr);
    FillOutline(area, 3);
    EXPECT_EQ(area.Get(-1), nullptr);
    // The index one past the end gives null, as -1 does; valid indexes run from 0 to GetCount() -
    // 1.
    EXPECT_EQ(area.Get(area.GetCount()), nullptr);
    EXPECT_EQ(area.GetSLID(), area.Get(0));
    EXPECT_EQ(area.GetELID(), area.Get(2));

    ElmRDXLane lane;
    lane.AddNoDereEB(4);
    lane.AddNoDereEB(6);
    EXPECT_EQ(lane.GetNoDereDB(1), 6u);
    // The list has two entries. Indexes outside it read as 0, so a caller cannot tell a missing
    // entry from a stored 0 without checking the count.
    EXPECT_EQ(lane.GetNoDereDB(5), 0u);
    EXPECT_EQ(lane.GetNoDereDB(-1), 0u);
    EXPECT_TRUE(lane.IsCrossingArea());
    // Nothing but LCnt changes between the two checks, so the answer depends on it and not on the
    // entries added above.
    lane.LCnt() = 2;
    EXPECT_FALSE(lane.IsCrossingArea());

    ElmRDXDtlaneArray array;
    EXPECT_EQ(array.Get(0), nullptr);

    ElmRDXLine line;
    line.BPID().Bx() = 1;
    line.FPID().Bx() = 1;
    SetNPoint(line.FPID(), GPoint3d(9, 9, 9)); // drawing points do not count
    EXPECT_TRUE(line.CheckBFPoint());
    line.FPID().Ly() = 3;
    line.FPID().H() = 4;
    EXPECT_FALSE(line.CheckBFPoint());
    // The ends now differ by 0, 3 and 4, a distance of 5. The limit is exclusive: 5.1 accepts the
    // line, and 5.0, equal to the distance, does not.
    EXPECT_TRUE(line.CheckDistance(5.1));
    EXPECT_FALSE(line.CheckDistance(5.0));

    Point3dCircle ring;
    FillRing(ring, GPoint3d(1, 2, 3), 1.0, 4);
    Point3dCircle ringCopy = ring;
    ring.Reset();
    // Reset drops the points and keeps the centre, while the copy taken before it still has its
    // four points.
    EXPECT_EQ(ring.GetCount(), 0);
    EXPECT_EQ(ring.Center(), GPoint3d(1, 2, 3));
    EXPECT_EQ(ringCopy.GetCount(), 4);
}

} // namespace

// A sampled ring is made again from its ellipse whenever it is read; adding a point turns it
// into a list of its points first.
TEST(Point3dCircle, SampledRingPointsAndCopies)
{
    struct Case
    {
        const char* name;
        int n;
    };
    const Case cases[] = {{"360 points", 360}, {"20 points", 20}, {"7 points", 7}};
    const GPoint3d origin(1, 2, 3);
    // The half axes run along x and z, so the ellipse stays in the plane y = 2, half a unit wide
    // to each side and a quarter high.
    const GVector3d a(0.5, 0, 0), b(0, 0, 0.25);
    for (const Case& c : cases) {
        Point3dCircle ring;
        // The stored centre is deliberately not the ring's origin: SetRing must leave it alone,
        // and copies and Reset must keep it.
        ring.Center() = GPoint3d(9, 9, 9);
        ring.SetRing(origin, a, b, c.n);
        ASSERT_EQ(ring.GetCount(), c.n) << c.name;
        for (int i = 0; i < c.n; ++i) {
            // Point i is origin + a cos t + b sin t. With 20 points, i = 0 gives (1.5,2,3) and i =
            // 5, where t is a quarter turn, gives (1,2,3.25).
            const double t = 2.0 * M_PI * i / c.n;
            const GPoint3d p = ring.Get(i);
            EXPECT_NEAR(p.x, 1 + 0.5 * std::cos(t), 1e-12) << c.name << " point " << i;
            EXPECT_NEAR(p.y, 2, 1e-12) << c.name << " point " << i;
            EXPECT_NEAR(p.z, 3 + 0.25 * std::sin(t), 1e-12) << c.name << " point " << i;
        }
        Point3dCircle copy(ring);
        EXPECT_EQ(copy.GetCount(), c.n) << c.name;
        // Exact equality is right here, since both rings work the point out from the same ellipse
        // and count.
        EXPECT_EQ(copy.Get(c.n - 1), ring.Get(c.n - 1)) << c.name;
        EXPECT_EQ(copy.Center(), GPoint3d(9, 9, 9)) << c.name;

        // Read before Add turns the ring into a list, so that the stored point can be compared
        // with the sampled one. They must be identical, not merely close.
        const GPoint3d last = ring.Get(c.n - 1);
        ring.Add(GPoint3d(7, 7, 7));
        ASSERT_EQ(ring.GetCount(), c.n + 1) << c.name;
        EXPECT_EQ(ring.Get(c.n - 1), last) << c.name;
        EXPECT_EQ(ring.Get(c.n), GPoint3d(7, 7, 7)) << c.name;
        ring.Reset();
        EXPECT_EQ(ring.GetCount(), 0) << c.name;
        EXPECT_EQ(ring.Center(), GPoint3d(9, 9, 9)) << c.name;
        EXPECT_EQ(copy.GetCount(), c.n) << c.name << ": the copy keeps its ring";
    }
}

// Assignment between the two forms of a ring (sampled, a list of points, empty) in every
// direction: the target reads as the source, and the source stays as it was.
TEST(Point3dCircle, AssignmentBetweenForms)
{
    // Form 0 sets nothing but the centre, 1 is sampled with 12 points, and 2 is a list of 5. The
    // centre's x is the form number, so a target that kept its old centre is noticed whenever the
    // forms differ.
    auto make = [](int form) {
        Point3dCircle r;
        r.Center() = GPoint3d(form, 0, 0);
        if (form == 1)
            r.SetRing(GPoint3d(1, 2, 3), GVector3d(0.5, 0, 0), GVector3d(0, 0.5, 0), 12);
        else if (form == 2)
            for (int i = 0; i < 5; ++i)
                r.Add(GPoint3d(i, i * 2, 1));
        return r;
    };
    const char* names[] = {"empty", "sampled", "list"};
    // Nine pairs, including each form over itself.
    for (int from = 0; from < 3; ++from)
        for (int to = 0; to < 3; ++to) {
            const Point3dCircle src = make(from);
            Point3dCircle dst = make(to);
            dst = src;
            const std::string what = std::string(names[from]) + " over " + names[to];
            EXPECT_EQ(dst.Center(), src.Center()) << what;
            ASSERT_EQ(dst.GetCount(), src.GetCount()) << what;
            EXPECT_EQ(dst.Points(), src.Points()) << what;
            // Adding to the target makes a sampled ring turn into a list; the source must not be
            // drawn into that change.
            dst.Add(GPoint3d(9, 9, 9));
            EXPECT_EQ(dst.GetCount(), src.GetCount() + 1) << what;
            // The source is compared with a newly made ring of its form, as a record of what it
            // held before the assignment.
            EXPECT_EQ(src.GetCount(), make(from).GetCount()) << what << ": the source is untouched";
        }
    Point3dCircle self = make(1);
    const Point3dCircle& alias = self;
    // Both sides are the same object. An assignment that dropped the target's old form before
    // reading the source would lose the 12 points.
    self = alias;
    EXPECT_EQ(self.GetCount(), 12);
}

// Elements made on several threads and freed on another, in an order unlike the one they were
// made in, give every memory block back; each thread counts what it carved out.
TEST(ElementMemory, ElementsAreGivenBackWhereverTheyAreFreed)
{
    // Other elements may already be alive in this process, so all block counts are compared with
    // this starting value and not with zero.
    const std::size_t blocksBefore = VKVElementMemoryBlocks();
    constexpr int kThreads = 4, kEach = 20000; // several blocks per thread
    // Both vectors get their full size before any thread starts, and thread t writes only to slot
    // t, so no lock is needed.
    std::vector<std::vector<GLShape*>> made(kThreads);
    std::vector<std::size_t> handed(kThreads);
    std::vector<std::thread> threads;
    // The index is captured by value, because the loop variable moves on while the thread runs;
    // everything else is shared by reference.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // The counter belongs to the calling thread, so it has to be read inside the thread,
            // before and after the work.
            const std::size_t was = VKVElementMemoryOfThread().handed;
            for (int i = 0; i < kEach; ++i)
                made[t].push_back(i % 2 ? static_cast<GLShape*>(new ElmRDXLine) : new ElmRDXInstSign);
            handed[t] = VKVElementMemoryOfThread().handed - was;
        });
    // Nothing in made or handed may be read until the threads that fill them have been joined.
    for (std::thread& th : threads)
        th.join();
    // The lower bound is 10000 times the size of a line plus a sign; the count may be higher.
    for (int t = 0; t < kThreads; ++t)
        EXPECT_GE(handed[t], kEach / 2 * (sizeof(ElmRDXLine) + sizeof(ElmRDXInstSign))) << "thread " << t;
    // At least two new blocks per thread, so 8 for the four threads, which shows that the elements
    // did not all fit into one block each.
    EXPECT_GE(VKVElementMemoryBlocks(), blocksBefore + kThreads * 2);

    // The main thread frees everything, last made first and taking the threads in turn: element
    // 19999 of threads 0 to 3, then 19998, and so on. Neighbours in a block are therefore not
    // freed one straight after the other.
    for (int i = kEach - 1; i >= 0; --i)
        for (int t = 0; t < kThreads; ++t) {
            // the element is whole until it is freed
            if (i % 2)
                EXPECT_EQ(made[t][i]->GetID(), VKV_ID_LINE);
            else
                EXPECT_EQ(made[t][i]->GetID(), VKV_ID_SIGN);
            delete made[t][i];
        }
    // The count must return exactly to the start; a single element not given back would keep its
    // block alive and show here.
    EXPECT_EQ(VKVElementMemoryBlocks(), blocksBefore);
}

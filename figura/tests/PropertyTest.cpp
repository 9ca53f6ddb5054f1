/*
 * Checks the colour, layer and line-style tables and the property set that holds them. The tests
 * pin down how slots are filled, changed in place and looked up, which values are cut or refused,
 * and when layer visibility takes effect. Each test builds its own tables, so none depends on
 * another having run.
 */
#include "Figura.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

TEST(GLColorTable, DefaultsReplaceOnlyTheirSlots)
{
    GLColorTable t;
    EXPECT_EQ(t.Count(), 0);
    t.SetDefault();
    ASSERT_EQ(t.Count(), 16);
    ASSERT_NE(t.Get(1), nullptr);
    EXPECT_EQ(t.Get(1)->GetName(), L"red");
    // The lowest byte is red: pure red is 0x0000FF, and brown below, 0x4080C0, has red C0, green
    // 80 and blue 40.
    EXPECT_EQ(t.Get(1)->Get(), 0x0000FFul);
    EXPECT_EQ(t.Get(1)->GetAlpha(), 255);
    EXPECT_EQ(t.Get(9)->GetName(), L"brown");
    EXPECT_EQ(t.Get(9)->Get(), 0x4080C0ul);
    EXPECT_EQ(t.Get(15)->GetName(), L"darkgray");

    t.Set(1, L"mine", 0x123456, 7);
    // Add returns the index of the new entry, 16 behind the defaults 0 to 15. The second
    // SetDefault must restore slot 1 and leave slot 16 alone.
    EXPECT_EQ(t.Add(L"extra", 0xABCDEF, 9), 16);
    t.SetDefault();
    EXPECT_EQ(t.Count(), 17);
    EXPECT_EQ(t.Get(1)->GetName(), L"red");
    EXPECT_EQ(t.Get(16)->GetName(), L"extra");
    EXPECT_EQ(t.Get(16)->Get(), 0xABCDEFul);
}

TEST(GLTable, OutOfRangeLookupsAreNull)
{
    GLLayerTable layers;
    GLColorTable colors;
    GLLineStyleTable styles;
    layers.SetDefault();
    colors.SetDefault();
    styles.SetDefault();
    EXPECT_EQ(layers.Get(-1), nullptr);
    EXPECT_EQ(layers.Get(layers.Count()), nullptr);
    EXPECT_EQ(colors.Get(-1), nullptr);
    EXPECT_EQ(colors.Get(colors.Count()), nullptr);
    EXPECT_EQ(styles.Get(-1), nullptr);
    EXPECT_EQ(styles.Get(styles.Count()), nullptr);
    // The cast picks the const lookup of the base class, which has to give null out of range just
    // like the typed Get.
    EXPECT_EQ(static_cast<const GLTable&>(colors).get(-1), nullptr);
    EXPECT_EQ(colors.get(16), nullptr);
}

TEST(GLTable, SetGrowsWithEmptySlotsAndChangesEntriesInPlace)
{
    GLColorTable colors;
    // Setting index 5 in an empty table makes six slots, of which 0 to 4 stay null, so code that
    // walks a table must expect null entries.
    colors.Set(5, L"five", 0x050505, 100);
    ASSERT_EQ(colors.Count(), 6);
    for (short i = 0; i < 5; ++i)
        EXPECT_EQ(colors.Get(i), nullptr) << i;
    GLColorInfo* five = colors.Get(5);
    ASSERT_NE(five, nullptr);
    colors.Set(5, GLColorInfo(L"again", 0x111111, 1));
    // The address must stay the same, because a pointer obtained earlier is expected to show the
    // new values.
    EXPECT_EQ(colors.Get(5), five) << "changed in place";
    EXPECT_EQ(five->GetName(), L"again");
    EXPECT_EQ(five->Get(), 0x111111ul);
    EXPECT_EQ(five->GetAlpha(), 1);

    // A layer entry keeps its flag; a null attribute resets all three indices.
    GLLayerTable layers;
    const GLShapeAttr attr(4, 5, 6);
    layers.Add(L"a", true, &attr);
    layers.Get(0)->Flag() = 3;
    layers.Set(0, L"b", false, nullptr);
    EXPECT_EQ(layers.Get(0)->GetName(), L"b");
    EXPECT_FALSE(layers.Get(0)->GetShowFlag());
    EXPECT_EQ(layers.Get(0)->Attribute(), GLShapeAttr());
    EXPECT_EQ(layers.Get(0)->Flag(), 3);
    EXPECT_EQ(layers.Get(0)->GetRefCount(), 0);
}

TEST(GLTable, NegativeIndexThrowsAndLeavesTheTableUnchanged)
{
    GLLayerTable layers;
    GLColorTable colors;
    GLLineStyleTable styles;
    layers.SetDefault();
    colors.SetDefault();
    styles.SetDefault();
    const double pitches[2] = {1, 2};
    // Each case pairs a table with the call that must throw, so one loop can compare the table
    // before and after it.
    struct Case
    {
        const char* name;
        GLTable& table;
        std::function<void()> set;
    };
    GLColorInfo spare(L"spare", 1, 2);
    auto* item = new GLColorInfo(L"item", 3, 4);
    const Case cases[] = {
        {"base set", colors, [&] { colors.set(-1, item); }},
        {"layer Set", layers, [&] { layers.Set(-2, L"x", true, nullptr); }},
        {"colour Set", colors, [&] { colors.Set(-1, spare); }},
        {"line-style Set", styles, [&] { styles.Set(-3, L"x", 2, pitches); }},
    };
    for (const Case& c : cases) {
        const int before = c.table.count();
        const GLTableItem* first = c.table.get(0);
        EXPECT_THROW(c.set(), std::invalid_argument) << c.name;
        EXPECT_EQ(c.table.count(), before) << c.name;
        // Comparing the address of the first entry shows that it was not replaced, which an equal
        // count alone would not.
        EXPECT_EQ(c.table.get(0), first) << c.name;
    }
    delete item; // the caller keeps an item that was not stored
}

TEST(GLLineStyleInfo, CountAndPitchLimits)
{
    const double eleven[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    GLLineStyleTable styles;
    // Eleven segments are over the limit of ten. The entry is still added, but with no segments at
    // all instead of the first ten.
    const short i = styles.Add(L"too many", 11, eleven);
    EXPECT_EQ(styles.Get(i)->GetSegment(), 0);
    EXPECT_EQ(styles.Get(i)->GetPitch(0), 0.0);

    const GLLineStyleInfo ten(L"ten", 10, eleven);
    EXPECT_EQ(ten.GetSegment(), 10);
    // Pitches are indexed from 0, so the tenth is at 9; indices 10 and -1 give 0.0.
    EXPECT_EQ(ten.GetPitch(9), 10.0);
    EXPECT_EQ(ten.GetPitch(10), 0.0);
    EXPECT_EQ(ten.GetPitch(-1), 0.0);

    styles.SetDefault();
    struct Case
    {
        short index;
        const wchar_t* name;
        short count;
        double last;
    };
    const Case cases[] = {
        {0, L"continuous", 0, 0.0}, {3, L"long dashed dotted", 4, 1.5},
        {7, L"chain", 4, 1.5},      {14, L"double-dashed triplicate-dotted", 10, 1.5},
        {15, L"", 0, 0.0},
    };
    for (const Case& c : cases) {
        const GLLineStyleInfo* s = styles.Get(c.index);
        ASSERT_NE(s, nullptr) << c.index;
        EXPECT_EQ(s->GetName(), c.name) << c.index;
        EXPECT_EQ(s->GetSegment(), c.count) << c.index;
        // A style without segments has no last pitch; its index would be -1.
        if (c.count > 0) {
            EXPECT_EQ(s->GetPitch(static_cast<short>(c.count - 1)), c.last) << c.index;
        }
    }
    EXPECT_EQ(styles.Get(7)->GetPitch(2), 3.5);
    EXPECT_EQ(styles.Get(6)->GetPitch(0), 0.25);
}

TEST(GLLayerTable, ShowFlagSnapshotDoesNotFollowChanges)
{
    GLLayerTable layers;
    layers.Add(L"0", true, nullptr);
    layers.Add(L"1", true, nullptr);
    layers.Add(L"2", true, nullptr);
    layers.Set(4, L"4", false, nullptr); // slot 3 stays empty
    // Slot 4 was set up hidden, yet it reads as shown until the first snapshot is taken.
    EXPECT_TRUE(layers.GetShowFlag(4)) << "no snapshot yet";

    layers.Get(2)->SetShowFlag(false);
    // Without an argument SetShowFlag takes the snapshot that GetShowFlag(index) reads. Empty
    // slots and indices outside the table, here 3, -1 and 5, count as shown.
    layers.SetShowFlag();
    EXPECT_FALSE(layers.GetShowFlag(2));
    EXPECT_TRUE(layers.GetShowFlag(1));
    EXPECT_TRUE(layers.GetShowFlag(3)) << "empty slot";
    EXPECT_FALSE(layers.GetShowFlag(4));
    EXPECT_TRUE(layers.GetShowFlag(-1));
    EXPECT_TRUE(layers.GetShowFlag(5));

    layers.Get(2)->SetShowFlag(true);
    EXPECT_FALSE(layers.GetShowFlag(2)) << "snapshot is not rebuilt by itself";
    layers.SetShowFlag();
    EXPECT_TRUE(layers.GetShowFlag(2));
}

TEST(GLProperty, DefaultSetsTheBasicLayerOnly)
{
    GLProperty p;
    EXPECT_EQ(p.Attribute(), GLShapeAttr());
    p.SetDefault();
    ASSERT_EQ(p.LayerTable().Count(), 1);
    const GLLayerInfo* layer = p.LayerTable().Get(0);
    EXPECT_EQ(layer->GetName(), L"基本レイヤ");
    EXPECT_TRUE(layer->GetShowFlag());
    EXPECT_EQ(layer->Attribute(), GLShapeAttr());
    EXPECT_EQ(layer->Flag(), 0);
    EXPECT_EQ(p.Attribute().layer, 0);
    EXPECT_EQ(p.ColorTable().Count(), 0);
    EXPECT_EQ(p.LineStyleTable().Count(), 0);

    // ClearAll empties the layer table but keeps the colours, so the 16 defaults must survive it.
    p.ColorTable().SetDefault();
    p.ClearAll();
    EXPECT_EQ(p.LayerTable().Count(), 0);
    EXPECT_EQ(p.ColorTable().Count(), 16);
}

TEST(GLLayerInfo, CopiesCarryAllFields)
{
    const GLShapeAttr attr(2, 3, 4);
    GLLayerInfo a(L"a", false, &attr);
    a.Flag() = 9;
    GLLayerTable t;
    const short i = t.Add(a);
    const GLLayerInfo* copy = t.Get(i);
    EXPECT_EQ(copy->GetName(), L"a");
    EXPECT_FALSE(copy->GetShowFlag());
    EXPECT_EQ(copy->Attribute(), attr);
    EXPECT_EQ(copy->Flag(), 9);
    // The table holds its own object, so later changes to a do not reach the entry.
    EXPECT_NE(copy, &a);
    const GLColorInfo plain;
    EXPECT_EQ(plain.Get(), 0ul);
    EXPECT_EQ(plain.GetAlpha(), 255);
}

TEST(GLLayerTable, SetOnAnEmptySlotKeepsTheFlag)
{
    const GLShapeAttr attr(4, -1, -1);
    GLLayerInfo info(L"flagged", true, &attr);
    info.Flag() = 0x21;
    GLLayerTable t;
    // Slot 2 does not exist yet, so Set makes a new entry and takes the flag 0x21 from info. The
    // second Set finds an entry and must ignore the flag 0x7.
    t.Set(2, info);
    ASSERT_NE(t.Get(2), nullptr);
    EXPECT_EQ(t.Get(2)->Flag(), 0x21) << "new entry";
    EXPECT_EQ(t.Get(2)->Attribute(), attr);

    // An entry changed in place keeps its own flag.
    GLLayerInfo other(L"other", false, nullptr);
    other.Flag() = 0x7;
    t.Set(2, other);
    EXPECT_EQ(t.Get(2)->GetName(), L"other");
    EXPECT_EQ(t.Get(2)->Flag(), 0x21) << "changed in place";
}

TEST(GLColorInfo, ColourValueKeepsTwentyFourBits)
{
    // All bits set, whether unsigned long has 32 or 64 bits.
    const unsigned long wide = static_cast<unsigned long>(0xFFFFFFFFFFFFFFFFull);
    struct Case
    {
        const char* name;
        unsigned long got;
    };
    GLColorInfo set;
    set.Set(wide);
    GLColorTable t;
    t.Set(0, L"new", 0xAB123456ul, 255);
    // Slot 0 is filled by now, so this goes through the change in place; 0x7F654321 must come out
    // as 0x654321.
    t.Set(0, L"changed", 0x7F654321ul, 255);
    const short added = t.Add(L"added", 0xFF00FF00ul, 255);
    const Case cases[] = {
        {"constructor", GLColorInfo(L"c", wide, 255).Get()},
        {"Set", set.Get()},
        {"table Set in place", t.Get(0)->Get()},
        {"table Add", t.Get(added)->Get()},
    };
    // Each way of storing a colour has to drop the bits above the lower 24: the constructor, Set,
    // the table's Set and its Add.
    for (const Case& c : cases)
        EXPECT_EQ(c.got & ~0xFFFFFFul, 0ul) << c.name;
    EXPECT_EQ(set.Get(), 0xFFFFFFul);
    EXPECT_EQ(t.Get(0)->Get(), 0x654321ul);
    EXPECT_EQ(t.Get(added)->Get(), 0x00FF00ul);
}

/*
 * Checks that the id table gives the same answers whether its ids lie close together or are spread
 * up to the int maximum, and that its entries survive a later, much larger Reserve.
 */
#include <VelkoraIdTable.h>

#include <gtest/gtest.h>

#include <vector>

TEST(VelkoraIdTable, DenseAndSparseAgree)
{
    struct Case
    {
        const char* name;
        int length;
        std::vector<int> ids;
    } cases[] = {
        {"dense", 10, {3, 1, 7}},
        {"huge ids", 2147483647, {2147483646, 5, 1000000000}},
    };
    for (const Case& c : cases) {
        VelkoraIdTable<const int*> t;
        t.Reserve(c.length, static_cast<int>(c.ids.size()));
        // The table stores addresses into this vector, so the vector is filled before the first
        // Set; growing it later could move its elements and break the pointer comparisons.
        std::vector<int> values(c.ids.begin(), c.ids.end());
        for (std::size_t i = 0; i < c.ids.size(); ++i)
            t.Set(c.ids[i], &values[i]);
        EXPECT_EQ(t.Length(), c.length) << c.name;
        for (std::size_t i = 0; i < c.ids.size(); ++i)
            EXPECT_EQ(t.Get(c.ids[i]), &values[i]) << c.name << " id " << c.ids[i];
        // In both cases id 0 is in range but was not set, while -1 and the length itself lie just
        // outside the range; all three must read as null.
        EXPECT_EQ(t.Get(0), nullptr) << c.name;
        EXPECT_EQ(t.Get(-1), nullptr) << c.name;
        EXPECT_EQ(t.Get(c.length), nullptr) << c.name;
        std::vector<int> order;
        t.ForEachAscending([&](int id, const int*) { order.push_back(id); });
        std::vector<int> sorted = c.ids;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(order, sorted) << c.name;
        EXPECT_LT(t.Footprint(), 1u << 20) << c.name << ": memory must follow the entries, not the ids";
    }
}

// Growing a dense table past its dense limit keeps what it held.
TEST(VelkoraIdTable, GrowsFromDenseToSparse)
{
    int a = 1, b = 2;
    VelkoraIdTable<int*> t;
    t.Reserve(100, 2);
    t.Set(50, &a);
    t.Reserve(1000000000, 3);
    t.Set(999999999, &b);
    EXPECT_EQ(t.Get(50), &a);
    EXPECT_EQ(t.Get(999999999), &b);
    t.Set(50, &b);
    EXPECT_EQ(t.Get(50), &b) << "a later value replaces an earlier one";
    EXPECT_LT(t.Footprint(), 1u << 20);
}

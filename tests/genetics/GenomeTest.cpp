#include "genetics/Genome.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarnwick::genetics {
namespace {

TEST(Genome, Categories) {
    struct Case {
        std::uint32_t id;
        std::int32_t want;
    };
    constexpr Case kCases[] = {
        {0, -1},     {999, -1},   {1000, -1},  {1001, -1},  {1002, 7},   {1003, 7},   {1004, -1},
        {2000, 0},   {2127, 0},   {2128, 1},   {2130, -1},  {2144, 1},   {2145, 2},   {2151, 2},
        {2152, 1},   {2999, 1},   {3000, 7},   {3001, 3},   {3005, 7},   {3006, 7},   {3007, -1},
        {3999, 3},   {4000, 4},   {4004, -1},  {4999, 4},   {5000, 6},   {5002, -1},  {5999, 6},
        {6000, -1},  {6999, -1},  {7000, 5},   {7999, 5},   {8000, -1},  {8999, -1},  {9000, 5},
        {9008, -1},  {9026, -1},  {10000, 5},  {10014, -1}, {10015, -1}, {10047, 5},  {0xFFFFFFFF, 5},
    };
    for (const auto& c : kCases) EXPECT_EQ(categoryOf(c.id), c.want) << c.id;

    int frozenCount = 0;
    for (std::uint32_t id = 0; id < 11000; ++id) {
        if (!detail::frozen(id)) continue;
        ++frozenCount;
        EXPECT_EQ(categoryOf(id), -1) << id;
    }
    EXPECT_EQ(frozenCount, 18);
}

TEST(Genome, RowEdits) {
    Genome g;
    detail::addRow(g, 3, 2001, 3.0);
    ASSERT_EQ(g.rows.size(), 1u);
    EXPECT_EQ(g.rows[0].depth, 1.0);
    detail::addRow(g, 4, 2001, -0.25);
    detail::addRow(g, 3, 2001, -7.0);
    ASSERT_EQ(g.rows.size(), 2u) << "an existing row changes, nothing is added";
    EXPECT_EQ(g.rows[0].depth, -1.0);
    detail::addRow(g, 5, 3002, std::nan(""));
    EXPECT_EQ(g.rows.back().depth, 0.0);

    EXPECT_EQ(g.rowsTo(2001), 2);
    EXPECT_EQ(g.rowsFrom(3), 1);
    EXPECT_TRUE(g.sourceHasRows(5));
    EXPECT_FALSE(g.sourceHasRows(6));
    EXPECT_EQ(g.row(4, 2001), &g.rows[1]);
    EXPECT_EQ(g.row(4, 2002), nullptr);

    // Duplicates made by hand all go; the others keep their order.
    g.rows.insert(g.rows.begin(), ModAssignment{4, 2001, 0.5});
    detail::removeRow(g, 4, 2001);
    ASSERT_EQ(g.rows.size(), 2u);
    EXPECT_EQ(g.rows[0].source, 3);
    EXPECT_EQ(g.rows[1].source, 5);
    detail::removeRow(g, 9, 9);
    EXPECT_EQ(g.rows.size(), 2u);

    EXPECT_EQ(g.value(2001, -3.0), -3.0);
    g.values[2001] = 12.0;
    EXPECT_EQ(g.value(2001, -3.0), 12.0);
}

}  // namespace
}  // namespace tarnwick::genetics

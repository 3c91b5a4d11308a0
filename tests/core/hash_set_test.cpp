#include <gtest/gtest.h>

#include "core/hash_set.h"

// Pairs are told apart by both words, and every pair stays findable as the
// table grows past its first size many times over.
TEST(PairSet, AddsOnceAndKeepsEveryPairAcrossGrowth) {
    PairSet set{};
    EXPECT_EQ(pair_set_add(&set, 1, 2), PAIR_ADDED);
    EXPECT_EQ(pair_set_add(&set, 1, 2), PAIR_PRESENT);
    EXPECT_EQ(pair_set_add(&set, 2, 1), PAIR_ADDED);
    EXPECT_EQ(pair_set_add(&set, 1, 3), PAIR_ADDED);
    EXPECT_EQ(pair_set_add(&set, 0, 0), PAIR_ADDED);
    EXPECT_EQ(pair_set_add(&set, ~(u64)0, 0), PAIR_ADDED);
    const u64 n = 20000;
    for (u64 i = 0; i < n; i++) ASSERT_EQ(pair_set_add(&set, 7, i * 4096 + 5), PAIR_ADDED) << i;
    for (u64 i = 0; i < n; i++) ASSERT_EQ(pair_set_add(&set, 7, i * 4096 + 5), PAIR_PRESENT) << i;
    EXPECT_EQ(pair_set_add(&set, 1, 2), PAIR_PRESENT);
    EXPECT_EQ(pair_set_add(&set, ~(u64)0, 0), PAIR_PRESENT);
    EXPECT_EQ(set.count, n + 5);
    EXPECT_LE(set.count * 2, set.cap);
    pair_set_free(&set);
    EXPECT_EQ(set.count, 0u);
    EXPECT_EQ(pair_set_add(&set, 1, 2), PAIR_ADDED);
    pair_set_free(&set);
}

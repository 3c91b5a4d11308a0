#include <gtest/gtest.h>

#include "core/arena.h"
#include "core/buffers.h"
#include "core/text.h"
#include "platform/os.h"

TEST(Arena, PushRoundsToEightAndPrefixesSize) {
    Arena a;
    ASSERT_TRUE(arena_init(&a, 1 << 20, 4096));
    u8 *p = (u8 *)arena_push(&a, 5);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, a.base + 8);
    EXPECT_EQ(a.used, 16u);
    u64 header;
    memcpy(&header, a.base, 8);
    EXPECT_EQ(header, 8u);
    arena_reset(&a);
    EXPECT_EQ(arena_push(&a, 1), a.base + 8);
}

TEST(Arena, PushEndingAtCommittedDoesNotCommitAndDoublingStopsAtReservation) {
    Arena a;
    u64 page = os_page_size();
    ASSERT_TRUE(arena_init(&a, page * 4, page));
    EXPECT_EQ(a.committed, page);
    ASSERT_NE(arena_push(&a, page - 8), nullptr);  // ends exactly at committed
    EXPECT_EQ(a.committed, page);
    ASSERT_NE(arena_push(&a, 8), nullptr);
    EXPECT_EQ(a.committed, page * 2);
    // Needs 4 pages in all: doubling gives exactly the reservation.
    ASSERT_NE(arena_push(&a, page * 2 - 24), nullptr);
    EXPECT_EQ(a.committed, page * 4);
    u64 used = a.used;
    EXPECT_EQ(arena_push(&a, page), nullptr);
    EXPECT_EQ(a.used, used);
}

TEST(Arena, DoublingPastReservationFailsAndLeavesArena) {
    Arena a;
    u64 page = os_page_size();
    ASSERT_TRUE(arena_init(&a, page * 3, page));
    ASSERT_NE(arena_push(&a, page), nullptr);  // commits 2 pages
    EXPECT_EQ(a.committed, page * 2);
    // 3 pages fit the reservation but the doubling to 4 passes it.
    EXPECT_EQ(arena_push(&a, page), nullptr);
    EXPECT_EQ(a.committed, page * 2);
}

TEST(StrBufGrowth, DoublesBelowSixtyFourMebibytesThenSteps) {
    struct Case {
        u64 cap, needed, expect;
    } cases[] = {
        {1024, 1025, 2048},
        {1024, 1024, 1024},
        {67108864, 67108865, 134217728},
        {100663296, 100663297, 167772160},
    };
    for (const Case &c : cases) {
        // Only the arithmetic matters; a real block of the old size is enough
        // for the small cases, the large ones are checked with a real buffer too.
        StrBuf b{};
        ASSERT_TRUE(strbuf_grow(&b, c.cap));
        b.cap = c.cap;
        ASSERT_TRUE(strbuf_grow(&b, c.needed));
        EXPECT_EQ(b.cap, c.expect) << c.cap;
        EXPECT_EQ(b.data[0], 0);
        os_free(b.data);
    }
}

// A heap block grows from its first capacity by doubling to the first
// size that holds the need, keeping its bytes; a need it holds changes
// nothing.
TEST(HeapGrowth, DoublesFromTheFirstCapacityToTheNeed) {
    struct Case {
        u64 cap, need, first, expect;
    } cases[] = {{0, 1, 16, 16}, {0, 17, 16, 32}, {16, 16, 16, 16}, {16, 17, 16, 32}, {64, 1000, 16, 1024}};
    for (const Case &c : cases) {
        void *p = c.cap ? os_alloc(c.cap * 4) : nullptr;
        if (p) memset(p, 0x5A, c.cap * 4);
        u64 cap = c.cap;
        ASSERT_TRUE(heap_grow(&p, &cap, c.need, 4, c.first)) << c.need;
        EXPECT_EQ(cap, c.expect) << c.cap << " " << c.need;
        for (u64 i = 0; i < c.cap * 4; i++) ASSERT_EQ(((u8 *)p)[i], 0x5A);
        os_free(p);
    }
}

// A block at most a quarter full moves into one of its length with its
// bytes; a fuller or an empty one stays as it is.
TEST(HeapGrowth, AFitMovesOnlyABlockAtMostAQuarterFull) {
    struct Case {
        u64 cap, len;
        bool moves;
    } cases[] = {{4096, 30, true}, {4096, 1024, true}, {4096, 1025, false}, {4096, 0, false}, {16, 4, true},
                 {16, 5, false}, {8192, 8192, false}};
    for (const Case &c : cases) {
        void *p = os_alloc(c.cap);
        ASSERT_NE(p, nullptr);
        for (u64 i = 0; i < c.len; i++) ((u8 *)p)[i] = (u8)(i * 7 + 1);
        void *was = p;
        u64 cap = c.cap;
        EXPECT_EQ(heap_fit(&p, &cap, c.len), c.moves) << c.cap << " " << c.len;
        EXPECT_EQ(cap, c.moves ? c.len : c.cap) << c.cap << " " << c.len;
        if (!c.moves) {
            EXPECT_EQ(p, was) << c.cap << " " << c.len;
        }
        for (u64 i = 0; i < c.len; i++) ASSERT_EQ(((u8 *)p)[i], (u8)(i * 7 + 1)) << c.cap << " " << c.len;
        os_free(p);
    }
}

TEST(DynArrayGrowth, DoublesWhileSmallThenAddsAMillionItems) {
    struct Item {
        u8 bytes[40];
    };
    struct Case {
        u64 cap, expect;
    } cases[] = {{16384, 32768}, {32768, 1081344}};
    for (const Case &c : cases) {
        DynArray a = array_make(sizeof(Item), c.cap);
        ASSERT_NE(a.items, nullptr);
        a.count = (i64)c.cap;
        Item it{};
        it.bytes[0] = 7;
        Item *slot = (Item *)array_push(&a, sizeof(Item), &it);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(a.cap, c.expect);
        EXPECT_EQ(a.count, (i64)c.cap + 1);
        EXPECT_EQ(slot->bytes[0], 7);
        os_free(a.items);
    }
}

TEST(DynArray, InsertAtFrontMovesItemsAndPastEndAppends) {
    DynArray a = array_make(sizeof(i32), 2);
    i32 v = 1;
    ASSERT_NE(array_insert(&a, sizeof(i32), 0, &v), nullptr);  // empty: like push
    v = 2;
    array_push(&a, sizeof(i32), &v);
    v = 0;
    array_insert(&a, sizeof(i32), 0, &v);
    v = 3;
    array_insert(&a, sizeof(i32), 99, &v);
    ASSERT_EQ(a.count, 4);
    for (i32 i = 0; i < 4; i++) EXPECT_EQ(((i32 *)a.items)[i], i);
    // A store whose first allocation failed starts growing from nothing.
    DynArray empty{};
    ASSERT_NE(array_push(&empty, sizeof(i32), &v), nullptr);
    EXPECT_EQ(empty.count, 1);
    os_free(a.items);
    os_free(empty.items);
}

// After a large use, the pages beyond what is in use (and the keep size) go
// back to the system; the arena commits them again when pushed that far.
TEST(ArenaDecommit, PagesBeyondTheKeepSizeGoBackAndComeAgain) {
    Arena a{};
    ASSERT_TRUE(arena_init(&a, (u64)1 << 30, (u64)1 << 20));
    ASSERT_NE(arena_push(&a, (u64)20 << 20), nullptr);
    EXPECT_EQ(a.committed, (u64)32 << 20);
    // In use: nothing beyond the use goes.
    arena_decommit_beyond(&a, (u64)1 << 20);
    EXPECT_EQ(a.committed, (u64)32 << 20);
    arena_reset(&a);
    u8 *p = (u8 *)arena_push(&a, 3 << 20);
    ASSERT_NE(p, nullptr);
    arena_decommit_beyond(&a, (u64)1 << 20);
    EXPECT_EQ(a.committed, (u64)4 << 20);
    memset(p, 1, 3 << 20);  // what is in use stays usable
    arena_reset(&a);
    arena_decommit_beyond(&a, (u64)1 << 20);
    EXPECT_EQ(a.committed, (u64)1 << 20);
    u8 *q = (u8 *)arena_push(&a, (u64)10 << 20);
    ASSERT_NE(q, nullptr);
    memset(q, 2, (u64)10 << 20);
    EXPECT_EQ(a.committed, (u64)16 << 20);
    // Keeping nothing leaves one page to grow from; an arena never made
    // stays as it is.
    arena_reset(&a);
    arena_decommit_beyond(&a, 0);
    EXPECT_EQ(a.committed, os_page_size());
    ASSERT_NE(arena_push(&a, (u64)3 << 20), nullptr);
    Arena none{};
    arena_decommit_beyond(&none, 0);
    EXPECT_EQ(none.committed, 0u);
}

// Decommitting a step at a time ends where one go ends, also when the steps
// stop half way and pushes grow the commit again between them.
TEST(ArenaDecommit, StepsEndWhereOneGoEnds) {
    Arena a{};
    ASSERT_TRUE(arena_init(&a, (u64)1 << 30, (u64)1 << 20));
    ASSERT_NE(arena_push(&a, (u64)40 << 20), nullptr);
    ASSERT_EQ(a.committed, (u64)64 << 20);
    arena_reset(&a);
    u8 *p = (u8 *)arena_push(&a, 3 << 20);
    ASSERT_NE(p, nullptr);
    int steps = 0;
    while (!arena_decommit_step(&a, (u64)1 << 20, (u64)8 << 20)) {
        steps++;
        EXPECT_GE(a.committed, (u64)4 << 20);
        // Cut short after two steps: a push that fits takes no commit.
        if (steps == 2) {
            EXPECT_EQ(a.committed, (u64)48 << 20);
            ASSERT_NE(arena_push(&a, 1 << 20), nullptr);
        }
    }
    EXPECT_EQ(steps, 6);
    EXPECT_EQ(a.committed, (u64)8 << 20);  // 4 MiB in use now
    memset(p, 1, 3 << 20);
    // A commit grown by doubling from where the steps left it comes down
    // to the same place too.
    arena_reset(&a);
    while (!arena_decommit_step(&a, (u64)1 << 20, (u64)3 << 20)) {
    }
    EXPECT_EQ(a.committed, (u64)1 << 20);
    // Nothing to give back: done at once; a step smaller than a page is one.
    EXPECT_TRUE(arena_decommit_step(&a, (u64)1 << 20, 1));
    EXPECT_FALSE(arena_decommit_step(&a, 0, 1));
    EXPECT_EQ(a.committed, ((u64)1 << 20) - os_page_size());
}

// Live texts among dead blocks move together to the arena's start, in the
// order they lay, each with its NUL (and a spare byte where asked); texts
// that shared bytes still share them, and texts outside stay.
TEST(ArenaCompact, LiveTextsMoveTogetherAndTheRestIsGivenUp) {
    Arena a;
    ASSERT_TRUE(arena_init(&a, 1 << 20, 4096));
    auto copy = [&](const char *t) {
        Str s = arena_copy(&a, str_cstr(t));
        arena_push(&a, 100);  // a dead block after each
        return s;
    };
    Str root = copy("/root");
    ((char *)root.data)[root.len] = '/';  // a spare byte, as a folder's root has
    ((char *)root.data)[root.len + 1] = 0;
    Str one = copy("one"), two = copy("two"), three = copy("three");
    Str part = Str{3, three.data + 2};  // inside another text
    Str same = two;
    Str outside = STR_LIT("static");
    u64 before = a.used;
    ArenaText texts[] = {{&three, 1}, {&part, 1}, {&one, 1}, {&same, 1}, {&two, 1}, {&root, 2}, {&outside, 1}};
    arena_compact_texts(&a, texts, sizeof texts / sizeof texts[0]);
    EXPECT_LT(a.used, before / 4);
    EXPECT_EQ(root.data, (const char *)a.base + 8);
    EXPECT_STREQ(root.data, "/root/");
    EXPECT_STREQ(one.data, "one");
    EXPECT_STREQ(two.data, "two");
    EXPECT_EQ(same.data, two.data);
    EXPECT_STREQ(three.data, "three");
    EXPECT_EQ(part.data, three.data + 2);
    EXPECT_EQ(one.data, root.data + 7);  // packed in order
    EXPECT_LT(three.data, (const char *)a.base + a.used);
    EXPECT_STREQ(outside.data, "static");
    // The arena goes on from there.
    Str next = arena_copy(&a, STR_LIT("next"));
    EXPECT_GT(next.data, three.data + three.len);
    EXPECT_STREQ(three.data, "three");
}

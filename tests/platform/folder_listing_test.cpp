// Every listing reports a folder's entries in the order of their names,
// whatever order the file system keeps: the sort itself against a stable
// sort, then folders made in an order other than their names' through each
// kind of listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "test_support.h"

namespace {

struct TieCount {
    const std::vector<std::string> *names;
    u64 calls;
};
int tie_by_name(void *context, u64 a, u64 b) {
    TieCount *t = (TieCount *)context;
    t->calls++;
    const std::string &x = (*t->names)[a], &y = (*t->names)[b];
    return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

// Keys whose prefixes collide often (a byte of prefix for the tie to
// decide), at sizes around the insertion runs and the merges, in random,
// sorted and reversed order: the order of a stable sort, and a listing
// already in order costs about one comparison an entry.
TEST(ListingSort, GivesTheOrderOfAStableSort) {
    std::mt19937 random(38);
    for (u64 n : {0, 1, 2, 15, 16, 17, 31, 33, 100, 257, 1000, 5000}) {
        for (int shape = 0; shape < 3; shape++) {
            std::vector<std::string> names(n);
            std::vector<ListingKey> keys(n), scratch(n);
            for (u64 i = 0; i < n; i++) {
                names[i] = std::string(1, (char)('a' + random() % 3)) + std::to_string(random() % 50);
                keys[i] = ListingKey{(u64)(u8)names[i][0], i};
            }
            if (shape > 0) {
                std::vector<ListingKey> want = keys;
                std::stable_sort(want.begin(), want.end(), [&](const ListingKey &a, const ListingKey &b) {
                    return a.prefix != b.prefix ? a.prefix < b.prefix : names[a.item] < names[b.item];
                });
                if (shape == 2) std::reverse(want.begin(), want.end());
                keys = want;
            }
            std::vector<ListingKey> want = keys;
            std::stable_sort(want.begin(), want.end(), [&](const ListingKey &a, const ListingKey &b) {
                return a.prefix != b.prefix ? a.prefix < b.prefix : names[a.item] < names[b.item];
            });
            TieCount tie{&names, 0};
            listing_sort(keys.data(), scratch.data(), n, tie_by_name, &tie);
            ASSERT_EQ(keys.size(), want.size());
            for (u64 i = 0; i < n; i++) ASSERT_EQ(keys[i].item, want[i].item) << n << " shape " << shape << " at " << i;
            if (shape == 1) {
                EXPECT_LE(tie.calls, n) << n;  // in order already
            }
        }
    }
}

namespace {
struct Listed {
    std::vector<std::string> names;
    std::vector<bool> folders;
    u64 stop_after = 0;  // 0: every entry
};
bool collect(void *context, Str, Str name, u64, bool is_folder) {
    Listed *l = (Listed *)context;
    l->names.push_back(from_str(name));
    l->folders.push_back(is_folder);
    return l->stop_after == 0 || l->names.size() < l->stop_after;
}
// Where two orders first differ, for a readable failure.
std::string first_difference(const std::vector<std::string> &got, const std::vector<std::string> &want) {
    for (size_t i = 0; i < got.size() && i < want.size(); i++)
        if (got[i] != want[i]) return "at " + std::to_string(i) + ": got " + got[i] + ", want " + want[i];
    return got.size() == want.size() ? "" : "lengths " + std::to_string(got.size()) + " " + std::to_string(want.size());
}
}  // namespace

// A folder whose entries are made in the reverse of their order, then
// shuffled: cases, digits, punctuation, UTF-8, names that share more than
// the sort's prefix, enough of them for several blocks of the system's
// listing. Each kind of listing gives them in name order, and one stopped
// early gives the first of that order.
TEST(FolderListing, EntriesComeInNameOrder) {
    std::vector<std::string> names = {
        "b.c", "A.c", "a_x", "Z", "_", "-dash", "~tilde", "10", "9", "é", "É.txt", "ä", "Ω", "日本", "zz",
        "shared_prefix_a", "shared_prefix_B", "shared_prefix_", "shared_prefix_ab", "sharedX", "x.TXT", "x.txt0",
    };
#ifndef _WIN32
    // Names that differ only in case exist side by side on Linux.
    for (const char *n : {"a.c", "B.c", "z", "ÉCOLE", "école"}) names.push_back(n);
#endif
    std::mt19937 random(9);
    for (int i = 0; i < 300; i++)
        names.push_back("file_" + std::to_string(random() % 100000) + "_" + std::string(20 + random() % 60, 'q'));
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<std::string> want = names;
    std::sort(want.begin(), want.end(), listing_name_less);
    std::vector<std::string> made = want;
    std::reverse(made.begin(), made.end());
    std::shuffle(made.begin() + made.size() / 2, made.end(), random);
    std::vector<std::string> folders = {"sub_b", "Sub_a", "sub_0"};

    TempDir d;
    for (const std::string &n : made) d.write(n, "x");
    for (const std::string &f : folders) d.mkdir(f);
    std::vector<std::string> want_all = want;
    want_all.insert(want_all.end(), folders.begin(), folders.end());
    std::sort(want_all.begin(), want_all.end(), listing_name_less);
    std::vector<std::string> want_folders = folders;
    std::sort(want_folders.begin(), want_folders.end(), listing_name_less);

    struct Kind {
        const char *what;
        void (*list)(Str, FolderEntryCallback);
        const std::vector<std::string> *want;
    } kinds[] = {
        {"sized", os_list_folder, &want_all},
        {"unsized", os_list_folder_unsized, &want_all},
        {"folders only", os_list_subfolders, &want_folders},
    };
    for (const Kind &k : kinds) {
        Listed l;
        k.list(to_str(d.path()), FolderEntryCallback{collect, &l});
        EXPECT_EQ(first_difference(l.names, *k.want), "") << k.what;
        Listed first;
        first.stop_after = 5;
        k.list(to_str(d.path()), FolderEntryCallback{collect, &first});
        std::vector<std::string> head(k.want->begin(), k.want->begin() + std::min<size_t>(5, k.want->size()));
        EXPECT_EQ(first.names, head) << k.what;
    }
    // The same through the listing that identifies the folder, as the walk lists.
    Listed l;
    FolderIdentity id{};
    os_list_folder_identified(to_str(d.path()), false, nullptr, &id, FolderEntryCallback{collect, &l});
    EXPECT_EQ(first_difference(l.names, want_all), "");
    EXPECT_TRUE(id.known);
}

// Many entries in one folder (the system's listing comes in several blocks
// and the keys outgrow what a small folder needed), and a small folder
// listed after it still comes whole and in order.
TEST(FolderListing, AFolderOfManyEntriesThenASmallOne) {
    TempDir d;
    std::vector<std::string> names;
    for (int i = 0; i < 4000; i++) names.push_back("entry_with_a_rather_long_name_" + std::to_string(i * 7919 % 4000));
    for (const std::string &n : names) d.write("big/" + n, "");
    d.write("small/b", "");
    d.write("small/a", "");
    std::sort(names.begin(), names.end(), listing_name_less);
    Listed big;
    os_list_folder_unsized(to_str(d.path() + "big"), FolderEntryCallback{collect, &big});
    EXPECT_EQ(big.names, names);
    Listed small;
    os_list_folder(to_str(d.path() + "small"), FolderEntryCallback{collect, &small});
    EXPECT_EQ(small.names, (std::vector<std::string>{"a", "b"}));
}

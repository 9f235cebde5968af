// The table cache: sharing by name and second name, entry references, the
// name walk, copies, re-inserting a table that only the cache holds, and
// a destroy that frees everything though a table fails to close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/tables/table_cache.h"
#include "kit/tables/table_status.h"
#include "table_fixture.h"

namespace {

// Checks the table cache mainly through reference counts. The fixture gives each test a new
// registry context and an empty cache, and its TearDown destroys that cache and expects 0, before
// the context goes. Tests make memory tables, insert them under a name and an optional second
// name, then compare lookups, the number of names and refCount. A table is born with its creator's
// reference and the cache adds its own, so a test gives back what it created and leaves the rest
// to the cache.
struct CacheTest : ::testing::Test {
    RegistryContext reg;
    TableCache* cache = nullptr;
    void SetUp() override { ASSERT_EQ(createTableCache(&cache), 0); }
    void TearDown() override { EXPECT_EQ(destroyTableCache(cache), 0); }
    // The caller owns the one reference of the new table. EXPECT_EQ is used because ASSERT_EQ does
    // not compile in a function that returns a value.
    Table* table()
    {
        Table* t = nullptr;
        EXPECT_EQ(newTable(&t, &reg.ctx, kTblMemory), 0);
        return t;
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        // The position of the walk is kept with the cache, so it is rewound first; otherwise a
        // second call would go on from where the last walk ended.
        rewindCacheNames(cache);
        while (const char* n = nextCacheName(cache))
            out.push_back(n);
        return out;
    }
};

TEST_F(CacheTest, SecondNamesMakeDistinctEntries)
{
    Table* wood = table();
    Table* bump = table();
    ASSERT_EQ(insertTableCache(cache, "wood", nullptr, wood), 0);
    ASSERT_EQ(insertTableCache(cache, "wood", "bump", bump), 0);
    EXPECT_EQ(lookupTableCache(cache, "wood", nullptr), wood);
    EXPECT_EQ(lookupTableCache(cache, "wood", "bump"), bump);
    // A known name with an unknown second name finds nothing; it does not fall back to the plain
    // "wood" entry.
    EXPECT_EQ(lookupTableCache(cache, "wood", "other"), nullptr);
    EXPECT_EQ(lookupTableCache(cache, "Wood", nullptr), nullptr);  // byte-wise names
    EXPECT_EQ(countCacheNames(cache), 2);
    EXPECT_EQ(wood->refCount, 2);  // the creator's and the cache's
    releaseTable(wood);
    releaseTable(bump);
}

TEST_F(CacheTest, InsertingTwiceUnderOneNameReleasesTheFirst)
{
    Table* first = table();
    Table* second = table();
    ASSERT_EQ(insertTableCache(cache, "wood", nullptr, first), 0);
    ASSERT_EQ(insertTableCache(cache, "wood", nullptr, second), 0);
    EXPECT_EQ(countCacheNames(cache), 1);
    // The count went from 1 to 2 on the first insert and drops to 1 when the second table takes
    // over the entry.
    EXPECT_EQ(first->refCount, 1);  // back to its creator's reference
    EXPECT_EQ(lookupTableCache(cache, "wood", nullptr), second);
    releaseTable(first);
    releaseTable(second);
}

TEST_F(CacheTest, ReinsertingATableOnlyTheCacheHoldsKeepsIt)
{
    Table* t = table();
    ASSERT_EQ(insertTableCache(cache, "wood", nullptr, t), 0);
    releaseTable(t);  // now only the cache holds it
    Table* found = lookupTableCache(cache, "wood", nullptr);
    ASSERT_EQ(found, t);
    // The entry being replaced holds the table's last reference. If that were given up before the
    // new one is taken, the count would reach 0 and the table would be destroyed while it is being
    // inserted.
    ASSERT_EQ(insertTableCache(cache, "wood", nullptr, found), 0);
    EXPECT_EQ(lookupTableCache(cache, "wood", nullptr), t);
    EXPECT_EQ(t->refCount, 1);
    EXPECT_EQ(countCacheNames(cache), 1);
}

TEST_F(CacheTest, EntryReferencesKeepTheEntry)
{
    Table* t = table();
    ASSERT_EQ(insertTableCache(cache, "wood", nullptr, t), 0);
    releaseTable(t);
    // The entry has a count of its own: 1 from the insert, 2 here. The first release below brings
    // it to 1 and the entry stays; the second brings it to 0 and the entry goes.
    ASSERT_EQ(refTableCache(cache, "wood", nullptr), 0);
    ASSERT_EQ(releaseTableCache(cache, "wood", nullptr), 0);
    EXPECT_EQ(lookupTableCache(cache, "wood", nullptr), t);
    ASSERT_EQ(releaseTableCache(cache, "wood", nullptr), 0);  // destroys the table
    EXPECT_EQ(lookupTableCache(cache, "wood", nullptr), nullptr);
    EXPECT_EQ(countCacheNames(cache), 0);
}

TEST_F(CacheTest, MissingArgumentsAndEntries)
{
    Table* t = table();
    EXPECT_EQ(insertTableCache(nullptr, "a", nullptr, t), kTblMissingArg);
    EXPECT_EQ(insertTableCache(cache, nullptr, nullptr, t), kTblMissingArg);
    EXPECT_EQ(insertTableCache(cache, "a", nullptr, nullptr), kTblMissingArg);
    EXPECT_EQ(refTableCache(nullptr, "a", nullptr), 1);
    EXPECT_EQ(refTableCache(cache, nullptr, nullptr), 1);
    EXPECT_EQ(refTableCache(cache, "a", nullptr), kTblMissingArg);
    EXPECT_EQ(releaseTableCache(cache, "a", nullptr), kTblMissingArg);
    EXPECT_EQ(releaseTableCache(nullptr, "a", nullptr), kTblMissingArg);
    EXPECT_EQ(lookupTableCache(nullptr, "a", nullptr), nullptr);
    EXPECT_EQ(lookupTableCache(cache, nullptr, nullptr), nullptr);
    EXPECT_EQ(copyTableCache(nullptr, cache), kTblMissingArg);
    EXPECT_EQ(copyTableCache(cache, nullptr), kTblMissingArg);
    EXPECT_EQ(countCacheNames(nullptr), 0);
    EXPECT_EQ(nextCacheName(nullptr), nullptr);
    EXPECT_EQ(destroyTableCache(nullptr), 0);
    // None of the refused inserts took a reference, so only the creator's is left.
    EXPECT_EQ(t->refCount, 1);
    releaseTable(t);
}

TEST_F(CacheTest, NameWalkGoesNewestFirst)
{
    EXPECT_TRUE(names().empty());
    Table* t = table();
    insertTableCache(cache, "a", nullptr, t);
    insertTableCache(cache, "b", nullptr, t);
    // The walk reports the first name only, so this entry appears as "c" and its second name does
    // not show.
    insertTableCache(cache, "c", "x", t);
    EXPECT_EQ(names(), (std::vector<std::string>{"c", "b", "a"}));
    releaseTable(t);
}

TEST_F(CacheTest, CopySharesTablesAndResolvesAsItsSource)
{
    Table* a = table();
    Table* b = table();
    Table* older = table();
    insertTableCache(cache, "a", nullptr, a);
    insertTableCache(cache, "b", "bump", b);
    ASSERT_EQ(refTableCache(cache, "a", nullptr), 0);
    TableCache* copy = nullptr;
    ASSERT_EQ(createTableCache(&copy), 0);
    // The copy already has an "a" of its own, so copying must replace an entry as well as add one.
    insertTableCache(copy, "a", nullptr, older);
    ASSERT_EQ(copyTableCache(cache, copy), 0);
    EXPECT_EQ(countCacheNames(copy), countCacheNames(cache));
    EXPECT_EQ(lookupTableCache(copy, "a", nullptr), a);
    EXPECT_EQ(lookupTableCache(copy, "b", "bump"), b);
    // Creator, source cache and copy make 3. The extra reference taken with refTableCache belongs
    // to the entry and does not show in the table's count.
    EXPECT_EQ(a->refCount, 3);
    EXPECT_EQ(older->refCount, 1);  // replaced in the copy
    EXPECT_EQ(destroyTableCache(copy), 0);
    EXPECT_EQ(a->refCount, 2);
    releaseTable(a);
    releaseTable(b);
    releaseTable(older);
}

TEST_F(CacheTest, DestroyGivesUpEveryReference)
{
    Table* t = table();
    insertTableCache(cache, "a", nullptr, t);
    // With the insert, the entry now holds three references, so a destroy that released each entry
    // just once would leave it behind.
    refTableCache(cache, "a", nullptr);
    refTableCache(cache, "a", nullptr);
    releaseTable(t);
    // TearDown destroys the cache: the table and the names must go with it,
    // which the leak check sees.
}

// Used as the close operation of one table below, so that destroying that table reports an error.
int32_t failingClose(Table*) { return kTblWriteFailed; }

TEST_F(CacheTest, ADestroyThatMeetsAFailureStillFreesEverything)
{
    // A separate cache is needed because the fixture's TearDown expects its destroy to answer 0.
    // The failing table is inserted between two good ones, so there is an entry still to free
    // after the failure whichever way the entries are walked.
    TableCache* own = nullptr;
    ASSERT_EQ(createTableCache(&own), 0);
    Table* before = table();
    Table* failing = table();
    Table* after = table();
    setFormatOps(failing, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, failingClose);
    ASSERT_EQ(insertTableCache(own, "before", nullptr, before), 0);
    ASSERT_EQ(insertTableCache(own, "failing", nullptr, failing), 0);
    ASSERT_EQ(insertTableCache(own, "after", "second", after), 0);
    // With the creators' references gone the cache is the sole holder, so its destroy is what
    // closes the tables.
    releaseTable(before);
    releaseTable(failing);
    releaseTable(after);
    // The failing table's close is the answer; the entries on either side of
    // it, their names and the pool go all the same, which the leak check sees.
    EXPECT_EQ(destroyTableCache(own), kTblWriteFailed);
}

TEST_F(CacheTest, ManyEntriesGrowThePool)
{
    Table* t = table();
    for (int i = 0; i < 45; ++i)
        ASSERT_EQ(insertTableCache(cache, std::to_string(i).c_str(), nullptr, t), 0);
    EXPECT_EQ(countCacheNames(cache), 45);
    // 45 entries plus the creator's reference.
    EXPECT_EQ(t->refCount, 46);
    for (int i = 0; i < 45; i += 2)
        ASSERT_EQ(releaseTableCache(cache, std::to_string(i).c_str(), nullptr), 0);
    // The loop removed the even numbers 0 to 44, which are 23 entries, and 45 - 23 = 22.
    EXPECT_EQ(countCacheNames(cache), 22);
    EXPECT_EQ(lookupTableCache(cache, "1", nullptr), t);
    EXPECT_EQ(lookupTableCache(cache, "2", nullptr), nullptr);
    releaseTable(t);
}

}  // namespace

/*
 * Tests the NFeList container behind the invoice lists: appending with New or Add, index access,
 * stable item addresses, bounds checks, ownership on SetItem, Clear and destruction, iteration
 * order and deep copying with Assign. Tracked counts its live instances so the tests can see
 * exactly which items a list creates and frees.
 */
#include "model/nfe.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace orvo {
namespace {

// An item that counts its live instances, to see what a list frees.
struct Tracked : NFeGroup<Tracked> {
    // The static counter persists across tests, so the fixture resets it in SetUp.
    static inline int alive = 0;
    int value = 0;
    Tracked() { ++alive; }
    // The copy constructor also counts, so copies made by Assign show up in alive.
    Tracked(const Tracked &o) : NFeGroup(o), value(o.value) { ++alive; }
    // Assignment creates no instance and so leaves the count alone.
    Tracked &operator=(const Tracked &) = default;
    ~Tracked() { --alive; }
    bool operator==(const Tracked &) const = default;
};

class TrackedList : public NFeList<Tracked> {};

class NFeList : public ::testing::Test {
protected:
    void SetUp() override { Tracked::alive = 0; }
};

TEST_F(NFeList, NewAndAddAppendFreshItems) {
    TDupCollection dups;
    auto &a = dups.New();
    a.nDup = "001";
    auto &b = dups.Add();
    EXPECT_EQ(dups.Count(), 2);
    EXPECT_EQ(b.nDup, "");
    EXPECT_NE(&a, &b);
    EXPECT_EQ(&dups.GetItem(0), &a);
    EXPECT_EQ(&dups.Items(1), &b);
    EXPECT_EQ(dups[0].nDup, "001");
}

// After 200 more appends the first item keeps its address, so references returned by New stay
// valid as the list grows.
TEST_F(NFeList, ItemsKeepTheirAddressWhileTheListGrows) {
    TDetCollection det;
    auto &first = det.New();
    first.Prod.cProd = "A";
    std::vector<const TDetCollectionItem *> seen{&first};
    for (int i = 0; i < 200; ++i)
        seen.push_back(&det.New());
    // A reader keeps filling the item New returned after many more were added.
    first.Prod.xProd = "still here";
    ASSERT_EQ(det.Count(), 201);
    for (int i = 0; i < det.Count(); ++i)
        EXPECT_EQ(&det.GetItem(i), seen[static_cast<std::size_t>(i)]);
    EXPECT_EQ(det.GetItem(0).Prod.xProd, "still here");
}

// Building the replacement brings the count to three. SetItem frees the old item 0, bringing it
// back to two, and keeps the given object at its own address.
TEST_F(NFeList, SetItemFreesTheReplacedItemAndAdoptsTheNewOne) {
    TrackedList list;
    list.New().value = 1;
    list.New().value = 2;
    ASSERT_EQ(Tracked::alive, 2);
    auto replacement = std::make_unique<Tracked>();
    replacement->value = 9;
    Tracked *raw = replacement.get();
    list.SetItem(0, std::move(replacement));
    EXPECT_EQ(Tracked::alive, 2);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(&list.GetItem(0), raw);
    EXPECT_EQ(list.GetItem(0).value, 9);
    EXPECT_EQ(list.GetItem(1).value, 2);
}

TEST_F(NFeList, BadIndexesAreRefused) {
    TrackedList list;
    EXPECT_THROW(list.GetItem(0), EArgumentOutOfRange);
    list.New();
    list.New();
    // Index 2 equals Count and is the first index out of range. The failed calls leave Count at 2.
    for (int index : {-1, 2, 3}) {
        SCOPED_TRACE(index);
        EXPECT_THROW(list.GetItem(index), EArgumentOutOfRange);
        EXPECT_THROW(list.Items(index), EArgumentOutOfRange);
        auto item = std::make_unique<Tracked>();
        EXPECT_THROW(list.SetItem(index, std::move(item)), EArgumentOutOfRange);
    }
    EXPECT_EQ(list.Count(), 2);
    const TNFrefCollection empty;
    EXPECT_THROW(empty.GetItem(0), EArgumentOutOfRange);
}

// Five items drop to zero on Clear, and the two added afterwards are freed when the list leaves
// scope.
TEST_F(NFeList, ClearAndDestructionFreeEveryItemOnce) {
    {
        TrackedList list;
        for (int i = 0; i < 5; ++i)
            list.New();
        EXPECT_EQ(Tracked::alive, 5);
        list.Clear();
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(Tracked::alive, 0);
        list.New();
        list.New();
    }
    EXPECT_EQ(Tracked::alive, 0);
}

TEST_F(NFeList, ItemsKeepTheOrderTheyWereAddedIn) {
    TVolCollection vols;
    for (int i = 1; i <= 4; ++i)
        vols.New().qVol = i;
    int expected = 1;
    for (const auto &vol : vols)
        EXPECT_EQ(vol.qVol, expected++);
}

// Seven items are alive before Assign: 2 in source and 5 in target. Assign frees the 5 and copies
// the 2, leaving 4.
TEST_F(NFeList, AssigningAListCopiesItsItemsAndFreesTheOldOnes) {
    TrackedList source;
    source.New().value = 1;
    source.New().value = 2;
    TrackedList target;
    for (int i = 0; i < 5; ++i)
        target.New().value = 100 + i;
    ASSERT_EQ(Tracked::alive, 7);
    target.Assign(source);
    EXPECT_EQ(Tracked::alive, 4);
    ASSERT_EQ(target.Count(), 2);
    EXPECT_EQ(target.GetItem(0).value, 1);
    EXPECT_EQ(target.GetItem(1).value, 2);
    EXPECT_NE(&target.GetItem(0), &source.GetItem(0));
    // Assigning a list to itself leaves it as it was.
    target.Assign(target);
    EXPECT_EQ(target.Count(), 2);
    EXPECT_EQ(target.GetItem(1).value, 2);
}

} // namespace
} // namespace orvo

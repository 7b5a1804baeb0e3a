#include "platform/enum_names.h"
#include "platform/exceptions.h"
#include "platform/types/object_list.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

ORVO_ENUM(TSampleEnum, seFirst, seSecond, seThird)

TEST(EnumNames, ListGivesOrdinalsAndNames) {
    static_assert(static_cast<int>(TSampleEnum::seThird) == 2);
    static_assert(sizeof(TSampleEnum) == 1);
    ASSERT_EQ(enumNames(TSampleEnum{}).size(), 3u);
    EXPECT_EQ(enumName(TSampleEnum::seFirst), "seFirst");
    EXPECT_EQ(enumName(TSampleEnum::seThird), "seThird");
    EXPECT_EQ(enumName(static_cast<TSampleEnum>(7)), "");
    TSampleEnum v = TSampleEnum::seFirst;
    EXPECT_TRUE(enumFromName("seSecond", v));
    EXPECT_EQ(v, TSampleEnum::seSecond);
    EXPECT_FALSE(enumFromName("seSecon", v));
    EXPECT_EQ(v, TSampleEnum::seSecond);
}

struct Item {
    int value = 0;
    static inline int alive = 0;
    Item() { ++alive; }
    ~Item() { --alive; }
};

TEST(ObjectList, OwnsItemsAndKeepsAddressesStable) {
    {
        TOrvoObjectList<Item> list;
        Item &first = list.New();
        first.value = 1;
        for (int i = 0; i < 100; ++i)
            list.New().value = i + 2;
        EXPECT_EQ(&list[0], &first);
        EXPECT_EQ(list.Count(), 101);
        EXPECT_EQ(Item::alive, 101);

        list.SetItem(0, std::make_unique<Item>());
        EXPECT_EQ(Item::alive, 101) << "replaced item must be freed";
        EXPECT_EQ(list[0].value, 0);

        list.Delete(1);
        EXPECT_EQ(list.Count(), 100);
        EXPECT_EQ(list[1].value, 3);
        list.Insert(0, std::make_unique<Item>());
        EXPECT_EQ(list.Count(), 101);

        int sum = 0;
        for (const Item &it : list)
            sum += it.value;
        EXPECT_GT(sum, 0);
    }
    EXPECT_EQ(Item::alive, 0);
}

TEST(ObjectList, IndexOutsideRangeRaises) {
    TOrvoObjectList<Item> list;
    EXPECT_THROW(list.GetItem(0), EArgumentOutOfRange);
    list.New();
    EXPECT_NO_THROW(list.GetItem(0));
    EXPECT_THROW(list.GetItem(1), EArgumentOutOfRange);
    EXPECT_THROW(list.GetItem(-1), EArgumentOutOfRange);
    EXPECT_THROW(list.SetItem(1, std::make_unique<Item>()), EArgumentOutOfRange);
    EXPECT_THROW(list.Insert(2, std::make_unique<Item>()), EArgumentOutOfRange);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(Exceptions, HierarchyAndMessages) {
    try {
        throw EOrvoNFeException("Modelo Inválido: 57");
    } catch (const EOrvoDFeException &e) {
        EXPECT_STREQ(e.what(), "Modelo Inválido: 57");
    }
    EXPECT_THROW(throw EOrvoDFeExceptionTimeOut("x"), EOrvoException);
    EXPECT_THROW(throw EOrvoXmlException("x"), Exception);
    EXPECT_FALSE((std::is_base_of_v<EOrvoDFeException, EOrvoXmlException>));
}

} // namespace
} // namespace orvo

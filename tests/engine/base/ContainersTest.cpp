/*
 * Checks that Vector and Map hold one reference for each entry they list, and give it back when
 * the entry leaves or the container dies. The fixture keeps one reference of its own to each of
 * three items, so an item's count is 1 plus its listings, and counts() makes any missing or extra
 * retain visible. Inner blocks end the containers' lives before the closing counts are compared. A
 * separate test gives up its own references to show that the container's alone keeps an item
 * alive.
 */
#include "base/Map.h"
#include "base/Vector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kite::Map;
using kite::Ref;
using kite::Vector;

namespace {

// Adds one to an outside counter when destroyed, so the counter has to outlive the item.
class Item : public Ref {
public:
    explicit Item(int* deaths) : _deaths(deaths) {}
    ~Item() override { ++*_deaths; }

private:
    int* _deaths;
};

// Three items, each with the test's own reference.
class ContainersTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (Item*& item : items) {
            // A new item starts with a count of 1, which is the reference the test itself holds
            // until TearDown.
            item = new Item(&deaths);
        }
    }
    // Runs after the test body, when its local containers are gone, so a count other than 1 means
    // a leaked or doubly released reference. The release then destroys the item, which the death
    // counter confirms.
    void TearDown() override
    {
        for (Item* item : items) {
            EXPECT_EQ(item->getReferenceCount(), 1u);
            item->release();
        }
        EXPECT_EQ(deaths, 3);
    }
    std::vector<unsigned> counts() const
    {
        return {items[0]->getReferenceCount(), items[1]->getReferenceCount(), items[2]->getReferenceCount()};
    }
    // Copies the raw pointers without retaining them, so taking a listing does not disturb the
    // counts under test.
    template <typename V>
    std::vector<Item*> listed(const V& v) const
    {
        return std::vector<Item*>(v.begin(), v.end());
    }

    int deaths = 0;
    Item* items[3] = {};
};

} // namespace

TEST_F(ContainersTest, VectorHoldsOneReferencePerListing)
{
    {
        Vector<Item*> v{items[0], items[1]};
        v.pushBack(items[0]);
        // Item 0 is listed twice and item 1 once: 1 + 2 = 3 and 1 + 1 = 2.
        EXPECT_EQ(counts(), (std::vector<unsigned>{3, 2, 1}));
        {
            Vector<Item*> copy(v);
            EXPECT_EQ(counts(), (std::vector<unsigned>{5, 3, 1}));
            // A move hands the listings over with their references, so the counts stand still and
            // the source is left empty.
            Vector<Item*> moved(std::move(copy));
            EXPECT_TRUE(copy.empty());
            EXPECT_EQ(counts(), (std::vector<unsigned>{5, 3, 1}));
            // Assignment gives back the old listings: item 0 drops from 5 to 3 and item 1 from 3
            // to 2, while item 2 gains one.
            moved = Vector<Item*>{items[2]};
            EXPECT_EQ(counts(), (std::vector<unsigned>{3, 2, 2}));
            moved = v;
            // Assigned from itself through another name, as aliasing code does.
            const Vector<Item*>& itself = moved;
            moved = itself;
            EXPECT_EQ(counts(), (std::vector<unsigned>{5, 3, 1}));
        }
        EXPECT_EQ(counts(), (std::vector<unsigned>{3, 2, 1}));
        // The vector is both source and target, so only the three entries present at the start may
        // be appended. Item 0 ends with four listings and a count of 5.
        v.pushBack(v);
        EXPECT_EQ(listed(v), (std::vector<Item*>{items[0], items[1], items[0], items[0], items[1], items[0]}));
        EXPECT_EQ(counts(), (std::vector<unsigned>{5, 3, 1}));
    }
    EXPECT_EQ(counts(), (std::vector<unsigned>{1, 1, 1}));
}

TEST_F(ContainersTest, VectorEditsReleaseWhatLeaves)
{
    // left holds item indices in the order expected after the edit; the expected pointers and
    // counts are both derived from it.
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, which is why the items
        // are passed in as an argument.
        void (*edit)(Vector<Item*>&, Item* const*);
        std::vector<int> left;
    };
    // Each edit starts from items 0, 1, 0, 2. Replacing index 1 with item 2, for instance, leaves
    // 0, 2, 0, 2 and the counts 3, 1, 3.
    const Case table[] = {
        {"erase first occurrence", [](Vector<Item*>& v, Item* const* it) { v.eraseObject(it[0]); }, {1, 0, 2}},
        {"erase every occurrence", [](Vector<Item*>& v, Item* const* it) { v.eraseObject(it[0], true); }, {1, 2}},
        {"erase missing",
         [](Vector<Item*>& v, Item* const* it) {
             // The first call removes the only listing of item 2; the second finds nothing and
             // must release nothing.
             v.eraseObject(it[2]);
             v.eraseObject(it[2]);
         },
         {0, 1, 0}},
        {"erase at index", [](Vector<Item*>& v, Item* const*) { v.erase(int64_t{1}); }, {0, 0, 2}},
        {"erase range", [](Vector<Item*>& v, Item* const*) { v.erase(v.begin(), v.begin() + 2); }, {0, 2}},
        {"pop back", [](Vector<Item*>& v, Item* const*) { v.popBack(); }, {0, 1, 0}},
        {"insert", [](Vector<Item*>& v, Item* const* it) { v.insert(0, it[2]); }, {2, 0, 1, 0, 2}},
        {"replace", [](Vector<Item*>& v, Item* const* it) { v.replace(1, it[2]); }, {0, 2, 0, 2}},
        {"replace with itself", [](Vector<Item*>& v, Item* const* it) { v.replace(1, it[1]); }, {0, 1, 0, 2}},
        {"swap objects", [](Vector<Item*>& v, Item* const* it) { v.swap(it[1], it[2]); }, {0, 2, 0, 1}},
        {"reverse", [](Vector<Item*>& v, Item* const*) { v.reverse(); }, {2, 0, 1, 0}},
        {"null refused",
         [](Vector<Item*>& v, Item* const*) {
             // A null is neither listed nor retained, at the end or at an index.
             v.pushBack(nullptr);
             v.insert(0, nullptr);
         },
         {0, 1, 0, 2}},
        {"clear", [](Vector<Item*>& v, Item* const*) { v.clear(); }, {}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        {
            Vector<Item*> v{items[0], items[1], items[0], items[2]};
            c.edit(v, items);
            std::vector<Item*> expected;
            std::vector<unsigned> expectedCounts{1, 1, 1};
            for (int i : c.left) {
                expected.push_back(items[i]);
                ++expectedCounts[static_cast<size_t>(i)];
            }
            EXPECT_EQ(listed(v), expected);
            EXPECT_EQ(counts(), expectedCounts);
        }
        EXPECT_EQ(counts(), (std::vector<unsigned>{1, 1, 1}));
    }
}

TEST_F(ContainersTest, VectorLookups)
{
    // The argument reserves room without creating entries, so the first push lands at index 0.
    Vector<Item*> v(10);
    EXPECT_GE(v.capacity(), 10);
    v.pushBack(items[1]);
    v.pushBack(items[2]);
    EXPECT_EQ(v.getIndex(items[2]), 1);
    EXPECT_EQ(v.getIndex(items[0]), -1);
    EXPECT_TRUE(v.contains(items[1]));
    EXPECT_EQ(v.at(0), items[1]);
    EXPECT_EQ(v.front(), items[1]);
    EXPECT_EQ(v.back(), items[2]);
    EXPECT_TRUE(v.equals(Vector<Item*>{items[1], items[2]}));
    // Equality depends on the order, not just on the set of items.
    EXPECT_FALSE(v.equals(Vector<Item*>{items[2], items[1]}));
    EXPECT_EQ(*v.find(items[2]), items[2]);
}

TEST_F(ContainersTest, MapInsertReplacesAndReleases)
{
    {
        Map<std::string, Item*> m;
        m.insert("a", items[0]);
        m.insert("b", items[0]);
        EXPECT_EQ(counts(), (std::vector<unsigned>{3, 1, 1}));
        // Inserting under a used key replaces its value: item 0 goes from 3 to 2 and item 1 from 1
        // to 2.
        m.insert("a", items[1]);
        EXPECT_EQ(m.at("a"), items[1]);
        EXPECT_EQ(counts(), (std::vector<unsigned>{2, 2, 1}));
        m.insert("a", items[1]); // the same value again under its own key
        EXPECT_EQ(counts(), (std::vector<unsigned>{2, 2, 1}));
        // A null value adds no entry, so the size stays 2. Looking up an absent key also gives
        // null.
        m.insert("c", nullptr);
        EXPECT_EQ(m.size(), 2);
        EXPECT_EQ(m.at("missing"), nullptr);
        // Given a value, keys() returns just the keys that hold it. Key "a" now leads to item 1,
        // which leaves "b".
        EXPECT_EQ(m.keys(items[0]), std::vector<std::string>{"b"});
        EXPECT_EQ(m.keys().size(), 2u);

        Map<std::string, Item*> copy(m);
        EXPECT_EQ(counts(), (std::vector<unsigned>{3, 3, 1}));
        const Map<std::string, Item*>& itself = copy;
        copy = itself;
        EXPECT_EQ(counts(), (std::vector<unsigned>{3, 3, 1}));
        Map<std::string, Item*> moved(std::move(copy));
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(counts(), (std::vector<unsigned>{3, 3, 1}));

        EXPECT_EQ(m.erase("a"), 1u);
        EXPECT_EQ(m.erase("a"), 0u);
        EXPECT_EQ(counts(), (std::vector<unsigned>{3, 2, 1}));
        // Keys that are absent, such as "zz", are skipped. The two removed entries take item 0
        // from 3 to 2 and item 1 from 2 to 1.
        moved.erase(std::vector<std::string>{"a", "b", "zz"});
        EXPECT_TRUE(moved.empty());
        EXPECT_EQ(counts(), (std::vector<unsigned>{2, 1, 1}));
    }
    EXPECT_EQ(counts(), (std::vector<unsigned>{1, 1, 1}));
}

TEST_F(ContainersTest, MapInsertUnderTheKeyOfItsOwnEntry)
{
    Map<std::string, Item*> m;
    // The length matters: the characters live in their own allocation, so they would be freed
    // together with the entry.
    m.insert("a key too long to be kept inside the string itself", items[0]);
    const std::string& ownKey = m.begin()->first;
    // The key argument refers into the entry being replaced. An insert that erased the old entry
    // before finishing with the key would read freed memory.
    m.insert(ownKey, items[1]);
    ASSERT_EQ(m.size(), 1);
    EXPECT_EQ(m.at("a key too long to be kept inside the string itself"), items[1]);
    EXPECT_EQ(counts(), (std::vector<unsigned>{1, 2, 1}));
    m.clear();
}

TEST_F(ContainersTest, IntKeyMapEraseAndClear)
{
    Map<int, Item*> m(4);
    m.insert(1, items[0]);
    m.insert(2, items[1]);
    m.insert(3, items[2]);
    auto next = m.erase(m.find(2));
    (void)next;
    EXPECT_EQ(m.find(2), m.end());
    EXPECT_EQ(counts(), (std::vector<unsigned>{2, 1, 2}));
    m.clear();
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(counts(), (std::vector<unsigned>{1, 1, 1}));
}

// Stands outside the fixture, whose TearDown expects to hold a reference to each item still.
TEST(ContainersLifetimeTest, LastReferenceDiesWithTheContainer)
{
    int deaths = 0;
    {
        Vector<Item*> v;
        Map<int, Item*> m;
        auto* listedOnly = new Item(&deaths);
        v.pushBack(listedOnly);
        // From here on the vector's reference is the only one; the item must survive until the
        // block ends.
        listedOnly->release();
        auto* mappedOnly = new Item(&deaths);
        m.insert(7, mappedOnly);
        mappedOnly->release();
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 2);
}

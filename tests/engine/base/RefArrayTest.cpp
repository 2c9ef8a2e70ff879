/*
 * Exercises two growable arrays: a reference array that holds one reference count per stored item,
 * and a pointer array that stores bare addresses. The fixture gives its tests three items and one
 * empty array; a test fills it by index, changes it, then compares the order of the stored
 * pointers and the items' counts. The fixture's teardown frees the array and expects the items to
 * be back at count 1, so a leaked reference fails the test that caused it. Expected capacities
 * follow from a default of 7 that doubles.
 */
#include "base/RefArray.h"
#include "base/Ref.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kite;

namespace {

class ArrayItem : public Ref {
public:
    // A new Ref starts at count 1, so the caller receives that reference and has to release it.
    static ArrayItem* make() { return new ArrayItem(); }
};

// Three items owned by the test (count 1 each) and an array to work on.
class RefArrayTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (ArrayItem*& item : items) {
            item = ArrayItem::make();
        }
        // Asking for 0 yields the default capacity of 7.
        array = refArrayCreate(0);
    }
    void TearDown() override
    {
        // The array goes first, because the references it still holds must be given back before
        // the counts can be compared with 1.
        refArrayFree(array);
        for (ArrayItem* item : items) {
            EXPECT_EQ(item->getReferenceCount(), 1u);
            item->release();
        }
    }
    // Takes indexes into items, 0 to 2. Repeating an index stores the same object twice and takes
    // two references.
    void fill(std::initializer_list<int> which)
    {
        for (int i : which) {
            refArrayAppendWithResize(array, items[i]);
        }
    }
    // Copies the used range, leaving out spare capacity, so a comparison with refs() is by address
    // and order.
    std::vector<Ref*> contents() const { return {array->items, array->items + array->count}; }
    std::vector<Ref*> refs(std::initializer_list<int> which) const
    {
        std::vector<Ref*> out;
        for (int i : which) {
            out.push_back(items[i]);
        }
        return out;
    }

    ArrayItem* items[3] = {};
    RefArray* array = nullptr;
};

} // namespace

TEST_F(RefArrayTest, GrowsByDoublingFromDefaultCapacity)
{
    EXPECT_EQ(array->capacity, 7);
    // Seven appends fill the array exactly. It stays at 7 until an eighth item needs room, unlike
    // the pointer array tested further down.
    for (int i = 0; i < 7; ++i) {
        refArrayAppendWithResize(array, items[i % 3]);
    }
    EXPECT_EQ(array->capacity, 7);
    refArrayAppendWithResize(array, items[0]);
    EXPECT_EQ(array->capacity, 14);
    // One reference from the fixture, three from the loop (i = 0, 3, 6) and one from the eighth
    // append make 5.
    EXPECT_EQ(items[0]->getReferenceCount(), 5u);
    // Eight items plus 20 extra need 28 slots, which is also twice 14.
    refArrayEnsureExtraCapacity(array, 20);
    EXPECT_EQ(array->capacity, 28);
    refArrayRemoveAll(array);
    EXPECT_EQ(array->count, 0);
}

TEST_F(RefArrayTest, Removals)
{
    // The operation is a plain function pointer, so its lambdas can't capture; the fixture's items
    // are passed in as the second argument instead. The start and left lists hold indexes for
    // fill() and refs().
    struct Case {
        const char* name;
        std::initializer_list<int> start;
        void (*remove)(RefArray*, ArrayItem* const*);
        std::initializer_list<int> left;
    };
    // A fast removal moves the last item into the gap, so {0, 1, 2} without index 0 becomes {2,
    // 1}; the ordered one shifts the rest down to {1, 2}. Removing by value takes the first match
    // alone: {0, 1, 0} becomes {1, 0}.
    const Case table[] = {
        {"fast remove at 0", {0, 1, 2}, [](RefArray* a, ArrayItem* const*) { refArrayFastRemoveAt(a, 0); }, {2, 1}},
        {"remove at 0", {0, 1, 2}, [](RefArray* a, ArrayItem* const*) { refArrayRemoveAt(a, 0, true); }, {1, 2}},
        {"remove last", {0, 1, 2}, [](RefArray* a, ArrayItem* const*) { refArrayRemoveAt(a, 2, true); }, {0, 1}},
        {"remove by value",
         {0, 1, 0},
         [](RefArray* a, ArrayItem* const* it) { refArrayRemove(a, it[0], true); },
         {1, 0}},
        {"fast remove by value",
         {0, 1, 2},
         [](RefArray* a, ArrayItem* const* it) { refArrayFastRemove(a, it[1]); },
         {0, 2}},
        {"remove missing", {0, 1}, [](RefArray* a, ArrayItem* const* it) { refArrayRemove(a, it[2], true); }, {0, 1}},
        {"swap", {0, 1, 2}, [](RefArray* a, ArrayItem* const*) { refArraySwap(a, 0, 2); }, {2, 1, 0}},
        {"insert in the middle",
         {0, 2},
         [](RefArray* a, ArrayItem* const* it) { refArrayInsertAt(a, it[1], 1); },
         {0, 1, 2}},
        {"insert at the end", {0}, [](RefArray* a, ArrayItem* const* it) { refArrayInsertAt(a, it[2], 1); }, {0, 2}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        fill(c.start);
        c.remove(array, items);
        EXPECT_EQ(contents(), refs(c.left));
        // Empties the array for the next case and shows that the operation kept references
        // balanced: a missing or surplus retain would leave some count off 1.
        refArrayRemoveAll(array);
        for (ArrayItem* item : items) {
            EXPECT_EQ(item->getReferenceCount(), 1u);
        }
    }
}

TEST_F(RefArrayTest, RemoveArrayTakesFirstOccurrencesAndFullRemoveTakesAll)
{
    RefArray* minus = refArrayCreate(1);
    refArrayAppend(minus, items[0]);

    fill({0, 1, 0, 2});
    refArrayRemoveArray(array, minus);
    EXPECT_EQ(contents(), refs({1, 0, 2}));
    EXPECT_EQ(items[0]->getReferenceCount(), 3u); // test, minus, one left here
    refArrayRemoveAll(array);

    fill({0, 1, 0, 2});
    refArrayFullRemoveArray(array, minus);
    EXPECT_EQ(contents(), refs({1, 2}));
    EXPECT_EQ(items[0]->getReferenceCount(), 2u);

    RefArray* none = refArrayCreate(0);
    // Subtracting an empty array must leave the content as it was.
    refArrayFullRemoveArray(array, none);
    EXPECT_EQ(contents(), refs({1, 2}));
    refArrayFree(none);
    refArrayFree(minus);
    // Freeing takes the pointer by reference and nulls it.
    EXPECT_EQ(minus, nullptr);
}

TEST_F(RefArrayTest, AppendArrayAndSearch)
{
    RefArray* other = refArrayCreate(2);
    refArrayAppend(other, items[1]);
    refArrayAppend(other, items[2]);
    fill({0});
    refArrayAppendArrayWithResize(array, other);
    EXPECT_EQ(contents(), refs({0, 1, 2}));
    EXPECT_EQ(refArrayIndexOf(array, items[2]), 2);
    refArrayRemoveAt(array, 2, false); // no release: the reference is handed back
    EXPECT_EQ(refArrayIndexOf(array, items[2]), -1);
    EXPECT_FALSE(refArrayContains(array, items[2]));
    // The fixture, the other array and the reference that the removal left to the caller make 3.
    // Without the release that follows, teardown would find a count of 2.
    EXPECT_EQ(items[2]->getReferenceCount(), 3u);
    items[2]->release();
    refArrayFree(other);
}

// Each array is its own source: appending must copy the items it had
// (growing past the capacity on the way) and removing must take everything.
TEST_F(RefArrayTest, ArrayAsItsOwnSource)
{
    fill({0, 1, 2, 0});
    // Four items plus four exceed the capacity of 7, so the storage has to grow while it is also
    // being read as the source.
    refArrayAppendArrayWithResize(array, array);
    EXPECT_EQ(contents(), refs({0, 1, 2, 0, 0, 1, 2, 0}));
    EXPECT_EQ(items[0]->getReferenceCount(), 5u);
    // Makes room for eight more items beforehand, as the append that follows is the variant
    // without resize in its name.
    refArrayEnsureExtraCapacity(array, array->count);
    refArrayAppendArray(array, array);
    EXPECT_EQ(array->count, 16);
    refArrayRemoveArray(array, array);
    EXPECT_EQ(array->count, 0);

    fill({0, 1, 0, 2});
    refArrayFullRemoveArray(array, array);
    EXPECT_EQ(array->count, 0);

    int values[5] = {};
    PointerArray* pointers = pointerArrayCreate(0);
    for (int& value : values) {
        pointerArrayAppend(pointers, &value);
    }
    pointerArrayAppendArrayWithResize(pointers, pointers);
    ASSERT_EQ(pointers->count, 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(pointers->items[i], &values[i % 5]) << i;
    }
    // Every address is stored twice by now, and both copies have to go although the list of things
    // to remove is the array being emptied.
    pointerArrayRemoveArray(pointers, pointers);
    EXPECT_EQ(pointers->count, 0);
    pointerArrayFree(pointers);
}

TEST_F(RefArrayTest, ShrinkAndFree)
{
    refArrayShrink(array);
    // Shrinking an empty array stops at capacity 1, not 0, which leaves doubling something to work
    // with.
    EXPECT_EQ(array->capacity, 1);
    refArrayShrink(array);
    EXPECT_EQ(array->capacity, 1);
    fill({0, 1, 2});
    // Growing from 1 for three items goes 1, 2, 4; the shrink then cuts it to the count of 3.
    EXPECT_EQ(array->capacity, 4);
    refArrayShrink(array);
    EXPECT_EQ(array->capacity, 3);

    RefArray* missing = nullptr;
    refArrayFree(missing);
    EXPECT_EQ(missing, nullptr);
}

TEST(PointerArrayTest, DoublesAsSoonAsFullAndOwnsNothing)
{
    // Plain ints on the stack: the array may store their addresses but must never retain or free
    // them.
    int values[8] = {};
    PointerArray* array = pointerArrayCreate(0);
    for (int i = 0; i < 6; ++i) {
        pointerArrayAppend(array, &values[i]);
    }
    EXPECT_EQ(array->capacity, 7);
    // The seventh item fills the array, and the capacity doubles at once instead of waiting for an
    // eighth.
    pointerArrayAppend(array, &values[6]);
    EXPECT_EQ(array->capacity, 14);

    // The last address moves to the front, giving values 6, 1, 2, 3, 4, 5. The ordered removal of
    // 1 then leaves 6, 2, 3, 4, 5.
    pointerArrayFastRemoveAt(array, 0);
    EXPECT_EQ(array->items[0], &values[6]);
    pointerArrayRemove(array, &values[1]);
    EXPECT_EQ(array->count, 5);
    EXPECT_EQ(array->items[1], &values[2]);
    pointerArrayInsertAt(array, &values[7], 0);
    EXPECT_EQ(pointerArrayIndexOf(array, &values[7]), 0);
    EXPECT_TRUE(pointerArrayContains(array, &values[2]));

    PointerArray* minus = pointerArrayCreate(2);
    pointerArrayAppendWithResize(minus, &values[2]);
    pointerArrayAppendWithResize(minus, &values[7]);
    // Before this the array holds values 7, 6, 2, 3, 4, 5; taking out 2 and 7 leaves four.
    pointerArrayFullRemoveArray(array, minus);
    EXPECT_EQ(array->count, 4);
    EXPECT_FALSE(pointerArrayContains(array, &values[2]));
    pointerArrayRemoveAll(array);
    EXPECT_EQ(array->count, 0);
    pointerArrayFree(minus);
    pointerArrayFree(array);
}

/*
 * Implements both pointer arrays on one set of templates, with the public functions as thin
 * wrappers that pick the array type. Ownership is settled in two places: storing goes through the
 * append or insert function of the array, which retains for RefArray, and dropping goes through
 * the drop overloads, which release for it. The plain appends write at the count without looking
 * at the capacity first, so the WithResize forms make room and then call the same append.
 * Positions are trusted as passed in, while searches report a missing item as -1.
 */
#include "base/RefArray.h"

#include "base/Ref.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace kite {

namespace {

constexpr int64_t defaultCapacity = 7;

// The layout and the bookkeeping are shared by both arrays; what differs
// is what happens to an item when it is stored or dropped.
template <typename Array>
using Item = std::remove_pointer_t<decltype(Array::items)>;

// The item type picks the overload: a Ref* gives back the array's reference, while a void* takes
// the empty version below. That is how the shared removal templates serve an owning and a
// non-owning array alike.
void drop(Ref* object)
{
    if (object != nullptr) {
        object->release();
    }
}
void drop(void*) {}

template <typename Array>
Array* create(int64_t capacity, bool zeroFill)
{
    // Growth works by doubling, and doubling 0 would stay at 0, so a capacity of 0 is replaced
    // before it is stored.
    if (capacity == 0) {
        capacity = defaultCapacity;
    }
    auto* array = static_cast<Array*>(std::malloc(sizeof(Array)));
    array->count = 0;
    array->capacity = capacity;
    size_t bytes = static_cast<size_t>(capacity) * sizeof(Item<Array>);
    array->items = static_cast<Item<Array>*>(zeroFill ? std::calloc(1, bytes) : std::malloc(bytes));
    return array;
}

template <typename Array>
void resize(Array* array, int64_t capacity)
{
    array->capacity = capacity;
    array->items =
        static_cast<Item<Array>*>(std::realloc(array->items, static_cast<size_t>(capacity) * sizeof(Item<Array>)));
}

template <typename Array>
void doubleCapacity(Array* array)
{
    resize(array, array->capacity * 2);
}

template <typename Array>
void ensureExtra(Array* array, int64_t extra)
{
    // Doubles as often as needed rather than growing to the exact size. With capacity 7, count 6
    // and extra 10 the target is 16, so the capacity goes to 14 and then 28. The loop relies on a
    // capacity of at least 1 to end.
    while (array->capacity < array->count + extra) {
        doubleCapacity(array);
    }
}

template <typename Array>
int64_t indexOf(const Array* array, const void* value)
{
    for (int64_t i = 0; i < array->count; ++i) {
        if (array->items[i] == value) {
            return i;
        }
    }
    return -1;
}

// The append variants differ between the arrays only in the plain append.
template <typename Array>
using AppendOne = void (*)(Array*, Item<Array>);

template <typename Array>
void appendWithResize(Array* array, Item<Array> value, AppendOne<Array> append)
{
    ensureExtra(array, 1);
    append(array, value);
}

// The count is read once: other may be the array itself, which grows as it
// is appended to.
template <typename Array>
void appendArray(Array* array, const Array* other, AppendOne<Array> append)
{
    const int64_t count = other->count;
    for (int64_t i = 0; i < count; ++i) {
        // The items pointer is read through other on each pass, so a reallocation by append is
        // picked up when other is the array itself.
        append(array, other->items[i]);
    }
}

template <typename Array>
void appendArrayWithResize(Array* array, const Array* other, AppendOne<Array> append)
{
    ensureExtra(array, other->count);
    appendArray(array, other, append);
}

template <typename Array>
void openGap(Array* array, int64_t index)
{
    // The ranges overlap, hence memmove. The slot at count must already be allocated; an index
    // equal to the count moves nothing and makes the insertion an append.
    std::memmove(&array->items[index + 1], &array->items[index],
                 static_cast<size_t>(array->count - index) * sizeof(Item<Array>));
}

template <typename Array>
void removeAt(Array* array, int64_t index, bool release)
{
    // Without release the array's reference is not given back, so whoever asked for that takes it
    // over.
    if (release) {
        drop(array->items[index]);
    }
    --array->count;
    // Removing index 1 of 5 items lowers the count to 4 and leaves 3 following items to move down
    // by one. Removing the last item leaves 0 and needs no move.
    int64_t following = array->count - index;
    if (following > 0) {
        std::memmove(&array->items[index], &array->items[index + 1],
                     static_cast<size_t>(following) * sizeof(Item<Array>));
    }
}

template <typename Array>
void fastRemoveAt(Array* array, int64_t index)
{
    drop(array->items[index]);
    // Removing index 1 from A B C D lowers the count to 3 and copies D over B, giving A D C. If
    // the removed item is the last one, the copy is onto itself.
    int64_t last = --array->count;
    array->items[index] = array->items[last];
}

template <typename Array>
void removeFirst(Array* array, const void* value, bool release)
{
    int64_t index = indexOf(array, value);
    if (index != -1) {
        removeAt(array, index, release);
    }
}

template <typename Array>
void removeAll(Array* array)
{
    while (array->count > 0) {
        // The count drops before the item does, so code run by the release already finds that item
        // outside the used range.
        drop(array->items[--array->count]);
    }
}

// Removing an array from itself removes everything; walking it while it
// shrinks would skip every other item.
template <typename Array>
void removeArray(Array* array, const Array* other)
{
    if (array == other) {
        removeAll(array);
        return;
    }
    for (int64_t i = 0; i < other->count; ++i) {
        removeFirst(array, other->items[i], true);
    }
}

template <typename Array>
void fullRemoveArray(Array* array, const Array* other)
{
    // Compacts in one pass: removed is how far each kept item has to move down. Taking A out of A
    // B A C moves B from 1 to 0 and C from 3 to 1, and the count falls from 4 to 2.
    int64_t removed = 0;
    for (int64_t i = 0; i < array->count; ++i) {
        if (indexOf(other, array->items[i]) != -1) {
            drop(array->items[i]);
            ++removed;
        } else {
            array->items[i - removed] = array->items[i];
        }
    }
    array->count -= removed;
}

} // namespace

RefArray* refArrayCreate(int64_t capacity)
{
    return create<RefArray>(capacity, true);
}

void refArrayFree(RefArray*& array)
{
    if (array == nullptr) {
        return;
    }
    refArrayRemoveAll(array);
    std::free(array->items);
    std::free(array);
    array = nullptr;
}

void refArrayDoubleCapacity(RefArray* array)
{
    doubleCapacity(array);
}

void refArrayEnsureExtraCapacity(RefArray* array, int64_t extra)
{
    ensureExtra(array, extra);
}

void refArrayShrink(RefArray* array)
{
    // An empty array keeps one slot, because reallocating to zero bytes may free the block and a
    // capacity of 0 could no longer be doubled. The second test skips a pointless reallocation
    // when that one slot is all there is.
    if (array->capacity > array->count && !(array->count == 0 && array->capacity == 1)) {
        resize(array, array->count == 0 ? 1 : array->count);
    }
}

int64_t refArrayIndexOf(const RefArray* array, const Ref* object)
{
    return indexOf(array, object);
}

bool refArrayContains(const RefArray* array, const Ref* object)
{
    return indexOf(array, object) != -1;
}

void refArrayAppend(RefArray* array, Ref* object)
{
    object->retain();
    array->items[array->count++] = object;
}

void refArrayAppendWithResize(RefArray* array, Ref* object)
{
    appendWithResize(array, object, refArrayAppend);
}

void refArrayAppendArray(RefArray* array, const RefArray* other)
{
    appendArray(array, other, refArrayAppend);
}

void refArrayAppendArrayWithResize(RefArray* array, const RefArray* other)
{
    appendArrayWithResize(array, other, refArrayAppend);
}

void refArrayInsertAt(RefArray* array, Ref* object, int64_t index)
{
    ensureExtra(array, 1);
    openGap(array, index);
    object->retain();
    array->items[index] = object;
    ++array->count;
}

void refArraySwap(RefArray* array, int64_t index1, int64_t index2)
{
    // The two references only change places, so no retain or release is needed.
    Ref* first = array->items[index1];
    array->items[index1] = array->items[index2];
    array->items[index2] = first;
}

void refArrayRemoveAll(RefArray* array)
{
    removeAll(array);
}

void refArrayRemoveAt(RefArray* array, int64_t index, bool releaseObject)
{
    removeAt(array, index, releaseObject);
}

void refArrayFastRemoveAt(RefArray* array, int64_t index)
{
    fastRemoveAt(array, index);
}

void refArrayFastRemove(RefArray* array, Ref* object)
{
    int64_t index = indexOf(array, object);
    if (index != -1) {
        fastRemoveAt(array, index);
    }
}

void refArrayRemove(RefArray* array, Ref* object, bool releaseObject)
{
    removeFirst(array, object, releaseObject);
}

void refArrayRemoveArray(RefArray* array, const RefArray* other)
{
    removeArray(array, other);
}

void refArrayFullRemoveArray(RefArray* array, const RefArray* other)
{
    fullRemoveArray(array, other);
}

PointerArray* pointerArrayCreate(int64_t capacity)
{
    return create<PointerArray>(capacity, false);
}

void pointerArrayFree(PointerArray* array)
{
    if (array == nullptr) {
        return;
    }
    array->count = 0;
    std::free(array->items);
    std::free(array);
}

void pointerArrayDoubleCapacity(PointerArray* array)
{
    doubleCapacity(array);
}

void pointerArrayEnsureExtraCapacity(PointerArray* array, int64_t extra)
{
    ensureExtra(array, extra);
}

int64_t pointerArrayIndexOf(const PointerArray* array, const void* value)
{
    return indexOf(array, value);
}

bool pointerArrayContains(const PointerArray* array, const void* value)
{
    return indexOf(array, value) != -1;
}

void pointerArrayInsertAt(PointerArray* array, void* value, int64_t index)
{
    // Grows while one slot is still free, so that the array is not full after the insertion, the
    // same state the plain append leaves behind. With capacity 7 and 6 items it doubles to 14
    // before the seventh goes in.
    if (array->count + 1 == array->capacity) {
        doubleCapacity(array);
    }
    openGap(array, index);
    array->items[index] = value;
    ++array->count;
}

void pointerArrayAppend(PointerArray* array, void* value)
{
    array->items[array->count++] = value;
    // Growing after the store leaves room for the next append, so a run of plain appends works as
    // long as the array was not full at the start.
    if (array->count == array->capacity) {
        doubleCapacity(array);
    }
}

void pointerArrayAppendWithResize(PointerArray* array, void* value)
{
    appendWithResize(array, value, pointerArrayAppend);
}

void pointerArrayAppendArray(PointerArray* array, const PointerArray* other)
{
    appendArray(array, other, pointerArrayAppend);
}

void pointerArrayAppendArrayWithResize(PointerArray* array, const PointerArray* other)
{
    appendArrayWithResize(array, other, pointerArrayAppend);
}

void pointerArrayRemoveAll(PointerArray* array)
{
    removeAll(array);
}

void pointerArrayRemoveAt(PointerArray* array, int64_t index)
{
    removeAt(array, index, false);
}

void pointerArrayFastRemoveAt(PointerArray* array, int64_t index)
{
    fastRemoveAt(array, index);
}

void pointerArrayRemove(PointerArray* array, void* value)
{
    removeFirst(array, value, false);
}

void pointerArrayRemoveArray(PointerArray* array, const PointerArray* other)
{
    removeArray(array, other);
}

void pointerArrayFullRemoveArray(PointerArray* array, const PointerArray* other)
{
    fullRemoveArray(array, other);
}

} // namespace kite

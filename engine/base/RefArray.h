#pragma once

#include <cstdint>

namespace kite {

class Ref;

// Growable arrays of pointers with explicit count and capacity, managed by
// free functions. Items 0..count-1 are in use. A capacity of 0 asks for the
// default of 7; growth is by doubling. Positional operations do no range
// test, and the forms without "WithResize" need room ensured beforehand.
// Searches that find nothing give -1.

// Holds one reference to every item in use.
struct RefArray {
    int64_t count;
    int64_t capacity;
    Ref** items;
};

RefArray* refArrayCreate(int64_t capacity);
// Releases every item, frees the array and nulls the caller's pointer.
void refArrayFree(RefArray*& array);
void refArrayDoubleCapacity(RefArray* array);
void refArrayEnsureExtraCapacity(RefArray* array, int64_t extra);
// Cuts the capacity down to the count (1 for an empty array).
void refArrayShrink(RefArray* array);
int64_t refArrayIndexOf(const RefArray* array, const Ref* object);
bool refArrayContains(const RefArray* array, const Ref* object);
void refArrayAppend(RefArray* array, Ref* object);
void refArrayAppendWithResize(RefArray* array, Ref* object);
void refArrayAppendArray(RefArray* array, const RefArray* other);
void refArrayAppendArrayWithResize(RefArray* array, const RefArray* other);
void refArrayInsertAt(RefArray* array, Ref* object, int64_t index);
void refArraySwap(RefArray* array, int64_t index1, int64_t index2);
void refArrayRemoveAll(RefArray* array);
// Shifts the following items down; releases the item when asked.
void refArrayRemoveAt(RefArray* array, int64_t index, bool releaseObject);
// Moves the last item into the hole; always releases.
void refArrayFastRemoveAt(RefArray* array, int64_t index);
void refArrayFastRemove(RefArray* array, Ref* object);
void refArrayRemove(RefArray* array, Ref* object, bool releaseObject);
// Removes the first occurrence of each item of other.
void refArrayRemoveArray(RefArray* array, const RefArray* other);
// Removes every occurrence of any item of other, keeping the rest in order.
void refArrayFullRemoveArray(RefArray* array, const RefArray* other);

// The same for untyped pointers, without ownership. Appending doubles the
// capacity as soon as the array becomes full.
struct PointerArray {
    int64_t count;
    int64_t capacity;
    void** items;
};

PointerArray* pointerArrayCreate(int64_t capacity);
// Frees the array; the caller's pointer is left as it is.
void pointerArrayFree(PointerArray* array);
void pointerArrayDoubleCapacity(PointerArray* array);
void pointerArrayEnsureExtraCapacity(PointerArray* array, int64_t extra);
int64_t pointerArrayIndexOf(const PointerArray* array, const void* value);
bool pointerArrayContains(const PointerArray* array, const void* value);
void pointerArrayInsertAt(PointerArray* array, void* value, int64_t index);
void pointerArrayAppend(PointerArray* array, void* value);
void pointerArrayAppendWithResize(PointerArray* array, void* value);
void pointerArrayAppendArray(PointerArray* array, const PointerArray* other);
void pointerArrayAppendArrayWithResize(PointerArray* array, const PointerArray* other);
void pointerArrayRemoveAll(PointerArray* array);
void pointerArrayRemoveAt(PointerArray* array, int64_t index);
void pointerArrayFastRemoveAt(PointerArray* array, int64_t index);
void pointerArrayRemove(PointerArray* array, void* value);
void pointerArrayRemoveArray(PointerArray* array, const PointerArray* other);
void pointerArrayFullRemoveArray(PointerArray* array, const PointerArray* other);

} // namespace kite

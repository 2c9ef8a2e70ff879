/*
 * Sets malloc's trim threshold, clamping the size because mallopt takes an int.
 */
#include "platform/ApplicationHeap.h"

#include <malloc.h>

#include <algorithm>
#include <climits>

namespace kite {

bool keepFreedHeap(size_t bytes)
{
    return mallopt(M_TRIM_THRESHOLD, static_cast<int>(std::min<size_t>(bytes, INT_MAX))) == 1;
}

} // namespace kite

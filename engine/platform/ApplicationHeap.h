#pragma once

#include <cstddef>

namespace kite {

// How much freed memory at the top of the heap the process keeps. The GL
// driver allocates a few megabytes of draw commands each frame and frees
// them once the frame is drawn; handing that back to the kernel every frame
// makes the next frame fault every page in again on the main thread.
constexpr size_t kKeptFreedHeapBytes = 32 * 1024 * 1024;

// Tells the allocator to keep up to `bytes` of freed heap instead of
// returning it; false where the allocator does not take the setting (a
// sanitizer's own allocator, for one).
bool keepFreedHeap(size_t bytes = kKeptFreedHeapBytes);

} // namespace kite

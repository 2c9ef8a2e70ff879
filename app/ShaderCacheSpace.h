#pragma once

#include "LaunchLines.h"

#include <optional>
#include <string>

// Mesa keeps compiled shaders in an on-disk cache that it maps into memory;
// on a cache folder with almost no free space the mapped file cannot be
// backed and the first shader compile dies with SIGBUS. Before the window
// (and so the first compile) exists, this turns that cache off
// (MESA_SHADER_CACHE_DISABLE) when the folder Mesa would use has less than
// minimumFreeBytes free. A value the user set for the variable is kept.
// Returns the line to say when it turned the cache off, else none.
namespace shaderCacheSpace {

constexpr unsigned long long minimumFreeBytes = 4ull << 20;

std::optional<LaunchNotice> disableCacheWhenFolderIsFull();

// The folder Mesa's cache goes in: MESA_SHADER_CACHE_DIR, else
// $XDG_CACHE_HOME, else ~/.cache.
std::string cacheFolder();

} // namespace shaderCacheSpace

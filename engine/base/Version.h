#pragma once

namespace kite {

// The engine's version text, in static storage for the life of the process.
const char* engineVersion();

} // namespace kite

#pragma once

// For the physics sources only: the checks that keep values Chipmunk cannot
// simulate out of it, at the engine's interface. Debian builds Chipmunk
// with its checks on, so such a value would abort the process.

#include "base/Vec2.h"

#include <initializer_list>

namespace kite::physics {

// True when every value is finite; otherwise one error line, "<what>
// refused, it is not finite", and false.
bool acceptFinite(const char* what, std::initializer_list<float> values);
bool acceptFinite(const char* what, const Vec2& value);

// Infinity as the engine's masses, moments and densities write it: FLT_MAX
// (negative for minus infinity). Other values, NaN included, pass unchanged.
float infiniteAsMax(float value);

// Takes infinity as FLT_MAX, then true when value is a number not below 0;
// otherwise one error line, "<what> <value> refused, it must be a number
// not below 0", and false.
bool acceptNonNegative(const char* what, float& value);

// Takes infinity as FLT_MAX, then true when value is a number above 0;
// otherwise one error line, "<what> <value> refused, it must be above 0",
// and false.
bool acceptPositive(const char* what, float& value);

} // namespace kite::physics

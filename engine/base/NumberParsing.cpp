/*
 * Parses a decimal number from a bounded local copy, leaving the caller's text unmodified.
 */
#include "base/NumberParsing.h"

#include <cstdlib>
#include <cstring>

namespace kite::utils {

double parseDouble(const char* text)
{
    if (text == nullptr) {
        return 0.0;
    }
    constexpr size_t bufferSize = 256;
    constexpr size_t fractionDigits = 7;
    char buffer[bufferSize];
    std::strncpy(buffer, text, bufferSize - 1);
    // strncpy adds no terminator when text fills the whole count.
    buffer[bufferSize - 1] = '\0';
    if (const char* point = std::strchr(buffer, '.')) {
        // For "3.14159265358" the point is at index 1, so cut is 9.
        size_t cut = static_cast<size_t>(point - buffer) + fractionDigits + 1;
        if (cut < bufferSize) {
            buffer[cut] = '\0';
        }
    }
    return std::atof(buffer);
}

} // namespace kite::utils

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Whether dragging one cursor of a pair moves the other with it, keeping
// their distance. The numbers are the stored ones.
enum class CursorTracking : uint8_t {
    independent = 0,
    tracking = 1,
};

// The cursors of the spectrum and power views. Stored whole as a 52-byte
// blob (host byte order); the layout is fixed.
struct CursorSettings {
    uint8_t cursorsOn = 0;
    CursorTracking tracking = CursorTracking::independent;
    uint8_t verticalSelected = 1; // always the complement of horizontalSelected
    uint8_t horizontalSelected = 0;
    // Vertical cursors' unit (0 base, 1 phase, 2 ratio) and option, then the
    // horizontal cursors'; each orientation is written on its own.
    uint8_t unitType = 0;
    uint8_t unitOption = 0;
    uint8_t unitType2 = 0;
    uint8_t unitOption2 = 0;
    std::array<uint8_t, 3> color{0, 255, 0};
    uint8_t activeCursor = 0; // cursor last grabbed by touch
    // Five pairs (first cursor, second cursor) normalised to 0-1 of the plot.
    std::array<float, 10> positions{0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f};
};

static_assert(sizeof(CursorSettings) == 52);
static_assert(offsetof(CursorSettings, color) == 8);
static_assert(offsetof(CursorSettings, positions) == 12);
static_assert(std::is_trivially_copyable_v<CursorSettings>);

#pragma once

#include "renderer/backend/Types.h"

namespace kite {

// The source and destination factors a drawable blends with.
struct BlendFunc {
    backend::BlendFactor src = backend::BlendFactor::ONE;
    backend::BlendFactor dst = backend::BlendFactor::ZERO;

    bool operator==(const BlendFunc& other) const = default;

    // No blending: the source replaces what is drawn over.
    static const BlendFunc DISABLE;
    // Colours already multiplied by their alpha.
    static const BlendFunc ALPHA_PREMULTIPLIED;
    // Straight colours.
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    static const BlendFunc ADDITIVE;
};

inline constexpr BlendFunc BlendFunc::DISABLE{backend::BlendFactor::ONE, backend::BlendFactor::ZERO};
inline constexpr BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{backend::BlendFactor::ONE,
                                                          backend::BlendFactor::ONE_MINUS_SRC_ALPHA};
inline constexpr BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{backend::BlendFactor::SRC_ALPHA,
                                                              backend::BlendFactor::ONE_MINUS_SRC_ALPHA};
inline constexpr BlendFunc BlendFunc::ADDITIVE{backend::BlendFactor::SRC_ALPHA, backend::BlendFactor::ONE};

} // namespace kite

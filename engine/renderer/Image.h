#pragma once

namespace kite {

// A decoded image in memory.
class Image {
public:
    // Tells the PVR version 2 decoder whether such images carry
    // premultiplied alpha; process-wide, false until set.
    static void setPVRv2PremultipliedAlpha(bool premultiplied);
    static bool isPVRv2PremultipliedAlpha();
};

} // namespace kite

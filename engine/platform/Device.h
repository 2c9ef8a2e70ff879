#pragma once

#include "base/Data.h"
#include "platform/FontDefinition.h"

#include <string>

namespace kite {

// Platform services not tied to the window: screen density, system-font
// text drawn into bitmaps, the machine model, and hooks with no effect here.
class Device {
public:
    // (vertical << 4) | horizontal; horizontal 1 left, 2 right, 3 centre;
    // vertical 1 top, 2 bottom, 3 centre.
    enum class TextAlign : int {
        CENTER = 0x33,
        TOP = 0x13,
        TOP_RIGHT = 0x12,
        RIGHT = 0x32,
        BOTTOM_RIGHT = 0x22,
        BOTTOM = 0x23,
        BOTTOM_LEFT = 0x21,
        LEFT = 0x31,
        TOP_LEFT = 0x11,
    };

    // Dots per inch of the main screen.
    static int getDPI();

    // The text in premultiplied RGBA, top row first. Empty on failure, with
    // width, height and premultiplied left as they were.
    static Data renderTextToData(const char* text, const FontDefinition& textDefinition, TextAlign align, int& width,
                                 int& height, bool& hasPremultipliedAlpha);

    static std::string getDeviceModel();

    static void emptyHook1(bool) {}
    static void emptyHook2(float) {}
    static void emptyHook3(bool) {}
    static void emptyHook4(bool) {}

    Device() = delete;
};

// Warns the user; either text may be null.
void showMessageBox(const char* msg, const char* title);
// Writes the text and a newline to standard output.
void printLine(const char* text);

} // namespace kite

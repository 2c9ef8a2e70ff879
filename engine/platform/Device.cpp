/*
 * Serves device queries and simple output for the desktop. The display density comes from GLFW,
 * with a fixed fallback when the monitor cannot answer. Text rendering copies the font definition
 * into an appkit style, has appkit draw it, and moves the pixels into a Data for the caller. The
 * message box and model name go straight to appkit.
 */
#include "platform/Device.h"

#include "appkit/Alert.h"
#include "appkit/SystemInfo.h"
#include "appkit/TextBitmap.h"
#include "platform/GLFWEventHandler.h"

#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kite {

namespace {

// What a desktop display is taken to have when it reports no size.
constexpr int kFallbackDPI = 96;

} // namespace

int Device::getDPI()
{
    // The monitor can only be asked once the window library is running.
    if (!GLFWEventHandler::getGLViewImpl()) {
        return kFallbackDPI;
    }
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    int widthMillimetres = 0;
    if (monitor) {
        glfwGetMonitorPhysicalSize(monitor, &widthMillimetres, nullptr);
    }
    // A monitor may report no mode or a width of 0, which would otherwise be dereferenced or
    // divided by.
    if (!mode || widthMillimetres <= 0) {
        return kFallbackDPI;
    }
    // Pixels per millimetre times 25.4, truncated: 1920 pixels over 527 mm give 92. The width is
    // that of the current video mode, so the result changes with the resolution.
    return static_cast<int>(static_cast<float>(mode->width) / static_cast<float>(widthMillimetres) * 25.4f);
}

// On null text, failed rendering or failed allocation the result is empty and width, height and
// hasPremultipliedAlpha keep the caller's values, so check the data before using them.
Data Device::renderTextToData(const char* text, const FontDefinition& textDefinition, TextAlign align, int& width,
                              int& height, bool& hasPremultipliedAlpha)
{
    Data result;
    if (!text) {
        return result;
    }
    appkit::TextStyle style;
    style.fontName = textDefinition.fontName;
    style.fontSize = textDefinition.fontSize;
    style.boxWidth = textDefinition.dimensions.width;
    style.boxHeight = textDefinition.dimensions.height;
    style.red = textDefinition.fontFillColor.r;
    style.green = textDefinition.fontFillColor.g;
    style.blue = textDefinition.fontFillColor.b;
    style.alpha = textDefinition.fontAlpha;
    style.wrap = textDefinition.enableWrap;
    style.overflow = textDefinition.overflow;
    // The alignment crosses as a bare number, so renumbering TextAlign changes what appkit
    // receives.
    style.alignment = static_cast<int>(align);

    appkit::TextBitmap bitmap;
    if (!appkit::renderTextToBitmap(text, style, bitmap)) {
        return result;
    }
    // The bitmap's own pixels go away when this function returns, so the result needs a copy; once
    // adoptBytes has it, nothing here frees it.
    auto* bytes = static_cast<unsigned char*>(std::malloc(bitmap.pixels.size()));
    if (!bytes) {
        return result;
    }
    std::memcpy(bytes, bitmap.pixels.data(), bitmap.pixels.size());
    result.adoptBytes(bytes, static_cast<int64_t>(bitmap.pixels.size()));
    width = static_cast<int16_t>(bitmap.width);
    height = static_cast<int16_t>(bitmap.height);
    hasPremultipliedAlpha = true;
    return result;
}

std::string Device::getDeviceModel()
{
    return appkit::machineModel();
}

void showMessageBox(const char* msg, const char* title)
{
    appkit::showWarningAlert(msg, title);
}

void printLine(const char* text)
{
    // puts needs a real string, so null prints an empty line.
    std::puts(text ? text : "");
}

} // namespace kite

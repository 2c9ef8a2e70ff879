#pragma once

#include <string>

// Builds the multi-line text of describeDevice: one "label value" line at a
// time, each ended by a newline.
class DeviceDescription {
public:
    DeviceDescription& line(const std::string& label, const std::string& value = {});
    DeviceDescription& line(const std::string& label, unsigned value);
    DeviceDescription& enabled(const std::string& label, bool on);
    // "label(m,b)" with both numbers fixed-point with 5 decimals.
    DeviceDescription& pair(const std::string& label, float multiplier, float offset);
    // "label<level>dBm (<raw>)".
    DeviceDescription& noise(const std::string& label, float levelDbm, unsigned raw);

    static std::string fixed(float value);

    const std::string& text() const { return text_; }

private:
    std::string text_;
};

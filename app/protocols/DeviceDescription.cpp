/*
 * Appends labelled lines to one growing text. The other builders format their value and hand it to
 * the string form of line(), which alone touches the text and returns the object so that calls can
 * be chained.
 */
#include "protocols/DeviceDescription.h"

#include "records/Format.h"

DeviceDescription& DeviceDescription::line(const std::string& label, const std::string& value)
{
    // Nothing is put between label and value, so a label must bring its own space or colon:
    // "Count: " with 7 gives "Count: 7".
    text_ += label;
    text_ += value;
    text_ += '\n';
    return *this;
}

DeviceDescription& DeviceDescription::line(const std::string& label, unsigned value)
{
    return line(label, std::to_string(value));
}

DeviceDescription& DeviceDescription::enabled(const std::string& label, bool on)
{
    return line(label, on ? "Enabled" : "Disabled");
}

DeviceDescription& DeviceDescription::pair(const std::string& label, float multiplier, float offset)
{
    // A multiplier of 0.5 and an offset of -100 give (0.50000,-100.00000).
    std::string value(1, '(');
    value += fixed(multiplier);
    value += ',';
    value += fixed(offset);
    value += ')';
    return line(label, value);
}

DeviceDescription& DeviceDescription::noise(const std::string& label, float levelDbm, unsigned raw)
{
    return line(label, fixed(levelDbm) + "dBm (" + std::to_string(raw) + ")");
}

std::string DeviceDescription::fixed(float value) { return formatFixed(5, value); }

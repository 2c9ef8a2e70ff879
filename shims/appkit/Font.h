#pragma once

#include <optional>
#include <string>

namespace appkit {

// A font by family name and size in points.
class Font {
public:
    // The installed family of that name; none for an unknown or empty name.
    static std::optional<Font> named(const std::string& name, double size);
    static Font systemFont(double size);
    // The family a font name stands for: a font file path names the family
    // of its file name without extension ("fonts/Arial.ttf" is "Arial").
    static std::string familyOf(const std::string& fontName);

    const std::string& fontName() const { return _name; }
    double pointSize() const { return _size; }
    bool operator==(const Font& other) const { return _name == other._name && _size == other._size; }

private:
    Font(std::string name, double size) : _name(std::move(name)), _size(size) {}

    std::string _name;
    double _size;
};

} // namespace appkit

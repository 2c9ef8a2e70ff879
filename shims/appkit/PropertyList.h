#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace appkit {

// One property-list object: a string, boolean, integer, real, data, date,
// array or dictionary. Dictionaries keep their keys sorted, so written
// files do not depend on insertion order.
class PlistValue {
public:
    using Bytes = std::vector<unsigned char>;
    using Array = std::vector<PlistValue>;
    using Dictionary = std::map<std::string, PlistValue>;
    // A date kept as its ISO 8601 text; nothing here computes with dates.
    struct Date {
        std::string text;
        bool operator==(const Date&) const = default;
    };

    enum class Type { String, Boolean, Integer, Real, Data, Date, Array, Dictionary };

    PlistValue() : _content(std::string()) {}
    explicit PlistValue(std::string text) : _content(std::move(text)) {}
    explicit PlistValue(const char* text) : _content(std::string(text)) {}
    explicit PlistValue(bool flag) : _content(flag) {}
    explicit PlistValue(int64_t number) : _content(number) {}
    explicit PlistValue(double number) : _content(number) {}
    explicit PlistValue(Bytes bytes) : _content(std::move(bytes)) {}
    explicit PlistValue(Date date) : _content(std::move(date)) {}
    explicit PlistValue(Array items) : _content(std::move(items)) {}
    explicit PlistValue(Dictionary entries) : _content(std::move(entries)) {}

    Type type() const { return static_cast<Type>(_content.index()); }
    bool isNumber() const { return type() == Type::Boolean || type() == Type::Integer || type() == Type::Real; }

    // The value must hold the matching type.
    const std::string& string() const { return std::get<std::string>(_content); }
    bool boolean() const { return std::get<bool>(_content); }
    int64_t integer() const { return std::get<int64_t>(_content); }
    double real() const { return std::get<double>(_content); }
    const Bytes& data() const { return std::get<Bytes>(_content); }
    const Date& date() const { return std::get<Date>(_content); }
    const Array& array() const { return std::get<Array>(_content); }
    Array& array() { return std::get<Array>(_content); }
    const Dictionary& dictionary() const { return std::get<Dictionary>(_content); }
    Dictionary& dictionary() { return std::get<Dictionary>(_content); }

    // Numeric readings as a number or a string answers them: numbers
    // convert among themselves (reals truncate toward zero), strings give
    // their leading decimal number, anything else 0 or false. A string is
    // true when its first non-blank character is Y, y, T, t or a digit
    // 1-9 (after any sign and leading zeros).
    bool boolValue() const;
    int64_t integerValue() const;
    double doubleValue() const;

    bool operator==(const PlistValue& other) const = default;

private:
    std::variant<std::string, bool, int64_t, double, Bytes, Date, Array, Dictionary> _content;
};

// Reads an XML property list ("<plist>" holding one object); nullopt when
// the text is not one.
std::optional<PlistValue> parsePropertyList(const char* text, size_t size);

// The XML property list of value, in the layout other tools write.
std::string serializePropertyList(const PlistValue& value);

} // namespace appkit

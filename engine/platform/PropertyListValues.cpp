/*
 * Converts recursively between engine values and property-list objects. Containers are rebuilt
 * element by element, each element going through the same function. The two directions treat what
 * they cannot convert differently: plistFromValue gives up on the whole tree, while valueFromPlist
 * puts an empty value in that place and carries on.
 */
#include "platform/PropertyListValues.h"

namespace kite {

std::optional<appkit::PlistValue> plistFromValue(const Value& value)
{
    using appkit::PlistValue;
    switch (value.getKind()) {
    case Value::Kind::BYTE:
        return PlistValue(int64_t{value.toByte()});
    case Value::Kind::INTEGER:
        return PlistValue(int64_t{value.toInt()});
    case Value::Kind::UNSIGNED:
        // Widening to 64 bits keeps large values positive: 4294967295 stays itself instead of
        // becoming -1.
        return PlistValue(int64_t{value.toUnsigned()});
    case Value::Kind::FLOAT:
        // Widening a float is exact but shows its rounding: 0.1f is stored as about 0.100000001.
        return PlistValue(static_cast<double>(value.toFloat()));
    case Value::Kind::DOUBLE:
        return PlistValue(value.toDouble());
    case Value::Kind::BOOLEAN:
        return PlistValue(value.toBool());
    case Value::Kind::STRING:
        return PlistValue(value.toString());
    case Value::Kind::VECTOR: {
        PlistValue::Array items;
        for (const auto& item : value.getVector()) {
            auto object = plistFromValue(item);
            if (!object) {
                // One inconvertible item discards the items already converted, so a caller never
                // receives a shortened array.
                return std::nullopt;
            }
            items.push_back(std::move(*object));
        }
        return PlistValue(std::move(items));
    }
    case Value::Kind::MAP: {
        PlistValue::Dictionary entries;
        for (const auto& [key, item] : value.getMap()) {
            auto object = plistFromValue(item);
            if (!object) {
                return std::nullopt;
            }
            entries.emplace(key, std::move(*object));
        }
        return PlistValue(std::move(entries));
    }
    case Value::Kind::NONE:
    case Value::Kind::INT_KEY_MAP:
        break;
    }
    return std::nullopt;
}

Value valueFromPlist(const appkit::PlistValue& object)
{
    using Type = appkit::PlistValue::Type;
    switch (object.type()) {
    case Type::String:
        return Value(object.string());
    case Type::Boolean:
        return Value(object.boolean());
    case Type::Integer:
        // Only the low 32 bits survive: 4294967297 comes back as 1.
        return Value(static_cast<int>(object.integer()));
    case Type::Real:
        return Value(object.real());
    case Type::Array: {
        ValueVector items;
        items.reserve(object.array().size());
        for (const auto& item : object.array()) {
            // A data or date item still takes up its slot, so the items after it keep their
            // indexes.
            items.push_back(valueFromPlist(item));
        }
        return Value(std::move(items));
    }
    case Type::Dictionary: {
        ValueMap entries;
        for (const auto& [key, item] : object.dictionary()) {
            entries.insert_or_assign(key, valueFromPlist(item));
        }
        return Value(std::move(entries));
    }
    case Type::Data:
    case Type::Date:
        break;
    }
    return Value();
}

} // namespace kite

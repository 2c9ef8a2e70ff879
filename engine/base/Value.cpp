/*
 * Implements a tagged union: _kind tells which member of _field is live, and strings and
 * containers sit on the heap, owned by the value. Constructors forward to the assignments, which
 * switch kind through becomeScalar or resetToKind, and both free the old payload with clear().
 * Numeric and boolean conversions go through visitScalar, which picks the live member for a
 * generic lambda. The description is built by two functions that recurse through nested
 * containers.
 */
#include "base/Value.h"

#include "base/NumberParsing.h"
#include "base/Truncate.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <locale>
#include <new>
#include <sstream>
#include <type_traits>
#include <utility>

namespace kite {

// The extern declarations in the header give these constants external linkage; without them, const
// at namespace scope would keep them private to this source.
const Value emptyValue;
const ValueVector emptyValueVector;
const ValueMap emptyValueMap;
const ValueIntKeyMap emptyValueIntKeyMap;

namespace {

// The classic locale keeps the decimal point a '.' and adds no digit grouping, whatever the global
// locale is. fixed(0.5, 7) gives "0.5000000".
std::string fixed(double d, int digits)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(digits) << d;
    return out.str();
}

// Declared ahead because dumpContainer and dump call each other.
void dump(const Value& value, int depth, std::string& out);

// Takes anything that iterates as key and value pairs. A vector holding the integer 5 gives "[",
// then a tab and "0: 5", then "]", each on its own line.
template <typename Map>
void dumpContainer(const Map& entries, char open, char close, int depth, std::string& out)
{
    // A nested container follows "key: " on the parent's line, so it first breaks that line; the
    // outermost one has nothing before it.
    if (depth > 0) {
        out += '\n';
    }
    out.append(static_cast<size_t>(depth), '\t');
    out += open;
    out += '\n';
    for (const auto& [key, element] : entries) {
        out.append(static_cast<size_t>(depth + 1), '\t');
        if constexpr (std::is_same_v<std::decay_t<decltype(key)>, std::string>) {
            out += key;
        } else {
            out += std::to_string(key);
        }
        out += ": ";
        dump(element, depth + 1, out);
    }
    out.append(static_cast<size_t>(depth), '\t');
    out += close;
    out += '\n';
}

void dump(const Value& value, int depth, std::string& out)
{
    switch (value.getKind()) {
    case Value::Kind::VECTOR: {
        // Pairing elements with their index lets vectors share the map printer. The pairs hold
        // references, so no element is copied.
        std::vector<std::pair<int, const Value&>> indexed;
        int i = 0;
        for (const Value& element : value.getVector()) {
            indexed.emplace_back(i++, element);
        }
        dumpContainer(indexed, '[', ']', depth, out);
        break;
    }
    case Value::Kind::MAP:
        dumpContainer(value.getMap(), '{', '}', depth, out);
        break;
    case Value::Kind::INT_KEY_MAP:
        dumpContainer(value.getIntKeyMap(), '{', '}', depth, out);
        break;
    default:
        out += value.toString();
        out += '\n';
        break;
    }
}

// Keys are unique, so equal sizes plus a match in b for every entry of a is enough; iteration
// order plays no part. Nested containers are compared through Value's own operators.
template <typename Map>
bool mapsEqual(const Map& a, const Map& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (const auto& [key, element] : a) {
        auto found = b.find(key);
        if (found == b.end() || found->second != element) {
            return false;
        }
    }
    return true;
}

} // namespace

// These specialisations tie each container type to its union member, so that assignContainer is
// written once. They must come before the first use that would instantiate slot for the same type.
template <>
ValueVector*& Value::slot<ValueVector>()
{
    return _field.vectorVal;
}
template <>
ValueMap*& Value::slot<ValueMap>()
{
    return _field.mapVal;
}
template <>
ValueIntKeyMap*& Value::slot<ValueIntKeyMap>()
{
    return _field.intKeyMapVal;
}

Value::Value() = default;
// In all the forwarding constructors the member initialisers have already made the value NONE, so
// the assignment finds no old payload to free.
Value::Value(unsigned char v)
{
    *this = v;
}
Value::Value(int v)
{
    *this = v;
}
Value::Value(unsigned int v)
{
    *this = v;
}
Value::Value(float v)
{
    *this = v;
}
Value::Value(double v)
{
    *this = v;
}
Value::Value(bool v)
{
    *this = v;
}
Value::Value(const char* v)
{
    *this = v;
}
Value::Value(const std::string& v)
{
    *this = v;
}
Value::Value(const ValueVector& v)
{
    *this = v;
}
Value::Value(ValueVector&& v)
{
    *this = std::move(v);
}
Value::Value(const ValueMap& v)
{
    *this = v;
}
Value::Value(ValueMap&& v)
{
    *this = std::move(v);
}
Value::Value(const ValueIntKeyMap& v)
{
    *this = v;
}
Value::Value(ValueIntKeyMap&& v)
{
    *this = std::move(v);
}
Value::Value(const Value& other)
{
    *this = other;
}
Value::Value(Value&& other) noexcept
{
    *this = std::move(other);
}
Value::~Value()
{
    clear();
}

Value& Value::operator=(const Value& other)
{
    if (this == &other) {
        return *this;
    }
    // Strings and containers go to the overload for their type, which makes the deep copy. The
    // remaining kinds own nothing, so copying the union's bits is enough.
    switch (other._kind) {
    case Kind::STRING:
        return *this = *other._field.strVal;
    case Kind::VECTOR:
        return *this = *other._field.vectorVal;
    case Kind::MAP:
        return *this = *other._field.mapVal;
    case Kind::INT_KEY_MAP:
        return *this = *other._field.intKeyMapVal;
    default: {
        // Read the source first: it may be an element of what clear() frees.
        Field field = other._field;
        Kind kind = other._kind;
        clear();
        _field = field;
        _kind = kind;
        return *this;
    }
    }
}

Value& Value::operator=(Value&& other) noexcept
{
    if (this == &other) {
        return *this;
    }
    // Detach the source first: it may live inside what clear() frees.
    Field field = other._field;
    Kind kind = other._kind;
    // Ownership moves with the pointer. Were the source not set to NONE, its destructor would free
    // the payload that this value now holds.
    other._field.bits = 0;
    other._kind = Kind::NONE;
    clear();
    _field = field;
    _kind = kind;
    return *this;
}

// Frees the old payload before a scalar is written over its pointer, which would otherwise leak.
// Callers take their argument by value, so it outlives clear().
void Value::becomeScalar(Kind kind)
{
    if (_kind != kind) {
        clear();
        _kind = kind;
    }
}

Value& Value::operator=(unsigned char v)
{
    becomeScalar(Kind::BYTE);
    _field.byteVal = v;
    return *this;
}
Value& Value::operator=(int v)
{
    becomeScalar(Kind::INTEGER);
    _field.intVal = v;
    return *this;
}
Value& Value::operator=(unsigned int v)
{
    becomeScalar(Kind::UNSIGNED);
    _field.unsignedVal = v;
    return *this;
}
Value& Value::operator=(float v)
{
    becomeScalar(Kind::FLOAT);
    _field.floatVal = v;
    return *this;
}
Value& Value::operator=(double v)
{
    becomeScalar(Kind::DOUBLE);
    _field.doubleVal = v;
    return *this;
}
Value& Value::operator=(bool v)
{
    becomeScalar(Kind::BOOLEAN);
    _field.boolVal = v;
    return *this;
}

Value& Value::operator=(const char* v)
{
    // Null is stored as an empty string. The temporary is complete before anything is freed, so v
    // may point into this value's own text.
    return *this = std::string(v != nullptr ? v : "");
}

Value& Value::operator=(const std::string& v)
{
    // v may be a string inside the container that resetToKind is about to free, hence the copy
    // first.
    std::string text(v);
    resetToKind(Kind::STRING);
    *_field.strVal = std::move(text);
    return *this;
}

// Content must not live inside this value, because resetToKind may free all it owns before the
// move; callers therefore pass a local or a temporary. If the kind already matches, the existing
// container stays and the move assignment replaces its elements.
template <typename Container>
Value& Value::assignContainer(Kind kind, Container&& content)
{
    resetToKind(kind);
    *slot<std::decay_t<Container>>() = std::move(content);
    return *this;
}

Value& Value::operator=(const ValueVector& v)
{
    return assignContainer(Kind::VECTOR, ValueVector(v));
}
Value& Value::operator=(ValueVector&& v)
{
    // The temporary takes over the elements first, so v may be a vector nested in this value.
    return assignContainer(Kind::VECTOR, ValueVector(std::move(v)));
}
Value& Value::operator=(const ValueMap& v)
{
    // Copied in full before the old content goes, as v may be a map held somewhere below this
    // value.
    ValueMap copy(v);
    copy.max_load_factor(v.max_load_factor());
    return assignContainer(Kind::MAP, std::move(copy));
}
Value& Value::operator=(ValueMap&& v)
{
    return assignContainer(Kind::MAP, ValueMap(std::move(v)));
}
Value& Value::operator=(const ValueIntKeyMap& v)
{
    ValueIntKeyMap copy(v);
    copy.max_load_factor(v.max_load_factor());
    return assignContainer(Kind::INT_KEY_MAP, std::move(copy));
}
Value& Value::operator=(ValueIntKeyMap&& v)
{
    return assignContainer(Kind::INT_KEY_MAP, ValueIntKeyMap(std::move(v)));
}

bool Value::operator==(const Value& other) const
{
    if (this == &other) {
        return true;
    }
    // No conversion takes place: integer 1 and double 1.0 are unequal.
    if (_kind != other._kind) {
        return false;
    }
    switch (_kind) {
    case Kind::NONE:
        return true;
    case Kind::BYTE:
        return _field.byteVal == other._field.byteVal;
    case Kind::BOOLEAN:
        return _field.boolVal == other._field.boolVal;
    case Kind::INTEGER:
        return _field.intVal == other._field.intVal;
    case Kind::UNSIGNED:
        return _field.unsignedVal == other._field.unsignedVal;
    case Kind::FLOAT:
        // The tolerance is absolute, not relative: it absorbs rounding near 1 or below, while for
        // large numbers neighbouring floats lie further apart than this and only equal ones match.
        // NaN equals nothing here, though the identity check above makes a value equal to itself.
        return std::fabs(other._field.floatVal - _field.floatVal) <= FLT_EPSILON;
    case Kind::DOUBLE:
        return std::fabs(other._field.doubleVal - _field.doubleVal) <= DBL_EPSILON;
    case Kind::STRING:
        return *_field.strVal == *other._field.strVal;
    case Kind::VECTOR:
        return *_field.vectorVal == *other._field.vectorVal;
    case Kind::MAP:
        return mapsEqual(*_field.mapVal, *other._field.mapVal);
    case Kind::INT_KEY_MAP:
        return mapsEqual(*_field.intKeyMapVal, *other._field.intKeyMapVal);
    }
    return false;
}

// Deleting a container runs the destructor of each contained Value, which calls clear() in turn,
// so a whole tree is released recursively.
void Value::clear()
{
    switch (_kind) {
    case Kind::STRING:
        delete _field.strVal;
        break;
    case Kind::VECTOR:
        delete _field.vectorVal;
        break;
    case Kind::MAP:
        delete _field.mapVal;
        break;
    case Kind::INT_KEY_MAP:
        delete _field.intKeyMapVal;
        break;
    default:
        break;
    }
    // Resetting both members makes a second call harmless and leaves no dangling pointer behind.
    _field.bits = 0;
    _kind = Kind::NONE;
}

void Value::resetToKind(Kind kind)
{
    // Existing content is kept, not emptied; the assignments rely on overwriting it themselves.
    if (_kind == kind) {
        return;
    }
    clear();
    switch (kind) {
    case Kind::STRING:
        _field.strVal = new (std::nothrow) std::string();
        break;
    case Kind::VECTOR:
        _field.vectorVal = new (std::nothrow) ValueVector();
        break;
    case Kind::MAP:
        _field.mapVal = new (std::nothrow) ValueMap();
        break;
    case Kind::INT_KEY_MAP:
        _field.intKeyMapVal = new (std::nothrow) ValueIntKeyMap();
        break;
    default:
        break;
    }
    // Set last, since clear() has just made it NONE. Scalar kinds need no case above: the zeroed
    // bits read as 0 or false.
    _kind = kind;
}

template <typename Result, typename Visitor>
Result Value::visitScalar(Visitor visit, Result fallback) const
{
    switch (_kind) {
    case Kind::BYTE:
        return visit(_field.byteVal);
    case Kind::INTEGER:
        return visit(_field.intVal);
    case Kind::UNSIGNED:
        return visit(_field.unsignedVal);
    case Kind::FLOAT:
        return visit(_field.floatVal);
    case Kind::DOUBLE:
        return visit(_field.doubleVal);
    case Kind::BOOLEAN:
        return visit(_field.boolVal);
    case Kind::STRING:
        return visit(*_field.strVal);
    default:
        return fallback;
    }
}

namespace {
template <typename T>
constexpr bool isText = std::is_same_v<T, std::string>;
template <typename T>
constexpr bool isFloating = std::is_floating_point_v<T>;
} // namespace

unsigned char Value::toByte() const
{
    // Only the low eight bits of the integer survive: 300 gives 44.
    return static_cast<unsigned char>(toInt());
}

int Value::toInt() const
{
    return visitScalar(
        [](const auto& v) -> int {
            using T = std::decay_t<decltype(v)>;
            if constexpr (isText<T>) {
                // Reads the leading number and ignores the rest: "12px" gives 12, "abc" gives 0.
                return std::atoi(v.c_str());
            } else if constexpr (isFloating<T>) {
                // A plain cast of a floating value outside the target's range is undefined, hence
                // the helper.
                return truncateSaturating<int32_t>(v);
            } else {
                // Unsigned values above the int range wrap: 4294967295 becomes -1.
                return static_cast<int>(v);
            }
        },
        0);
}

unsigned int Value::toUnsigned() const
{
    return visitScalar(
        [](const auto& v) -> unsigned int {
            using T = std::decay_t<decltype(v)>;
            if constexpr (isText<T>) {
                return static_cast<unsigned int>(std::strtoul(v.c_str(), nullptr, 10));
            } else if constexpr (isFloating<T>) {
                // Going through 64 bits lets negative numbers wrap as integers do: -1.0 becomes
                // -1, then 4294967295.
                return static_cast<unsigned int>(truncateSaturating<int64_t>(v));
            } else {
                return static_cast<unsigned int>(v);
            }
        },
        0u);
}

float Value::toFloat() const
{
    // A stored float is returned as it is; other kinds, text included, take the route through
    // double.
    return _kind == Kind::FLOAT ? _field.floatVal : static_cast<float>(toDouble());
}

double Value::toDouble() const
{
    return visitScalar(
        [](const auto& v) -> double {
            if constexpr (isText<std::decay_t<decltype(v)>>) {
                return utils::parseDouble(v.c_str());
            } else {
                return static_cast<double>(v);
            }
        },
        0.0);
}

bool Value::toBool() const
{
    return visitScalar(
        [](const auto& v) -> bool {
            if constexpr (isText<std::decay_t<decltype(v)>>) {
                // Only these two exact spellings are false, so "", "False" and "0.0" all count as
                // true.
                return v != "0" && v != "false";
            } else {
                return v != 0;
            }
        },
        false);
}

std::string Value::toString() const
{
    switch (_kind) {
    case Kind::BYTE:
        // A byte becomes the one character with that code, not its digits: 65 gives "A", while
        // toInt gives 65.
        return std::string(1, static_cast<char>(_field.byteVal));
    case Kind::INTEGER:
        return std::to_string(_field.intVal);
    case Kind::UNSIGNED:
        return std::to_string(_field.unsignedVal);
    case Kind::FLOAT:
        return fixed(_field.floatVal, 7);
    case Kind::DOUBLE:
        return fixed(_field.doubleVal, 16);
    case Kind::BOOLEAN:
        return _field.boolVal ? "true" : "false";
    case Kind::STRING:
        return *_field.strVal;
    // Containers and NONE have no text here; getDescription is what prints contents.
    default:
        return std::string();
    }
}

std::string Value::getDescription() const
{
    std::string out = "\n";
    dump(*this, 0, out);
    return out;
}

} // namespace kite

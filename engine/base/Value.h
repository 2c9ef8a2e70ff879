#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kite {

class Value;

using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;
using ValueIntKeyMap = std::unordered_map<int, Value>;

// A dynamically typed value: none, a scalar, a string or a container of
// values. Copies are deep; a moved-from value has kind NONE. Conversions
// never fail: unsuitable kinds give 0, false or an empty string.
class Value {
public:
    enum class Kind : int32_t {
        NONE = 0,
        BYTE,
        INTEGER,
        UNSIGNED,
        FLOAT,
        DOUBLE,
        BOOLEAN,
        STRING,
        VECTOR,
        MAP,
        INT_KEY_MAP,
    };

    Value();
    explicit Value(unsigned char v);
    explicit Value(int v);
    explicit Value(unsigned int v);
    explicit Value(float v);
    explicit Value(double v);
    explicit Value(bool v);
    explicit Value(const char* v);
    explicit Value(const std::string& v);
    explicit Value(const ValueVector& v);
    explicit Value(ValueVector&& v);
    explicit Value(const ValueMap& v);
    explicit Value(ValueMap&& v);
    explicit Value(const ValueIntKeyMap& v);
    explicit Value(ValueIntKeyMap&& v);
    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();

    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    Value& operator=(unsigned char v);
    Value& operator=(int v);
    Value& operator=(unsigned int v);
    Value& operator=(float v);
    Value& operator=(double v);
    Value& operator=(bool v);
    Value& operator=(const char* v);
    Value& operator=(const std::string& v);
    Value& operator=(const ValueVector& v);
    Value& operator=(ValueVector&& v);
    Value& operator=(const ValueMap& v);
    Value& operator=(ValueMap&& v);
    Value& operator=(const ValueIntKeyMap& v);
    Value& operator=(ValueIntKeyMap&& v);

    // Same kind and equal content; floats and doubles within their epsilon.
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    Kind getKind() const { return _kind; }
    bool isNull() const { return _kind == Kind::NONE; }
    // Frees what the value owns and makes it NONE.
    void clear();
    // Switches to kind, with an empty string or container for those kinds;
    // nothing happens when the value already has that kind.
    void resetToKind(Kind kind);

    // The value must hold the matching kind.
    ValueVector& getVector() { return *_field.vectorVal; }
    const ValueVector& getVector() const { return *_field.vectorVal; }
    ValueMap& getMap() { return *_field.mapVal; }
    const ValueMap& getMap() const { return *_field.mapVal; }
    ValueIntKeyMap& getIntKeyMap() { return *_field.intKeyMapVal; }
    const ValueIntKeyMap& getIntKeyMap() const { return *_field.intKeyMapVal; }

    unsigned char toByte() const;
    int toInt() const;
    unsigned int toUnsigned() const;
    float toFloat() const;
    double toDouble() const;
    bool toBool() const;
    std::string toString() const;

    // "\n" followed by an indented dump of the value and its contents.
    std::string getDescription() const;

private:
    // Every assignment builds the new content before the old one is freed,
    // so a value may be assigned from something it contains.
    void becomeScalar(Kind kind);
    template <typename Container>
    Value& assignContainer(Kind kind, Container&& content);
    template <typename Container>
    Container*& slot();
    // Calls visit with the scalar or string payload; containers and NONE
    // give fallback.
    template <typename Result, typename Visitor>
    Result visitScalar(Visitor visit, Result fallback) const;

    union Field {
        uint64_t bits;
        unsigned char byteVal;
        int intVal;
        unsigned int unsignedVal;
        float floatVal;
        double doubleVal;
        bool boolVal;
        std::string* strVal;
        ValueVector* vectorVal;
        ValueMap* mapVal;
        ValueIntKeyMap* intKeyMapVal;
    };

    Field _field{0};
    Kind _kind = Kind::NONE;
};

// Shared empty values for look-ups that find nothing; read-only by convention.
extern const Value emptyValue;
extern const ValueVector emptyValueVector;
extern const ValueMap emptyValueMap;
extern const ValueIntKeyMap emptyValueIntKeyMap;

} // namespace kite

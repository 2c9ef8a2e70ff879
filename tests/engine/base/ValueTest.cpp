/*
 * Pins down how a Value converts, compares, copies, moves and describes itself, and how
 * parseDouble reads text. Two large tables carry the conversions and the equality rules, one row
 * per case, with the row's name traced on failure. The remaining tests follow ownership: copies
 * must not share nested containers, moved-from values must end as NONE, and a value may be
 * assigned from something it holds itself.
 */
#include "base/Value.h"
#include "base/NumberParsing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using kite::Value;
using kite::ValueIntKeyMap;
using kite::ValueMap;
using kite::ValueVector;

namespace {

// One row holds a value and what each conversion must make of it; toFloat has no column of its
// own, since its result is derived from number.
struct Conversion {
    const char* name;
    Value value;
    unsigned char byte;
    int integer;
    unsigned int unsignedInt;
    double number;
    bool boolean;
    std::string text;
};

} // namespace

TEST(ValueTest, ConversionTable)
{
    // Bytes keep the low eight bits, so 300 gives 300 - 256 = 44 and -1 gives 255. Fractions are
    // cut towards zero: -2.9 becomes -2, which is 254 as a byte and 4294967294 unsigned. Text is
    // read as far as it is numeric, so "300x" counts as 300. Containers convert to zero, false and
    // empty text even when they have elements.
    const Conversion table[] = {
        {"none", Value(), 0, 0, 0u, 0.0, false, ""},
        {"byte 65", Value(static_cast<unsigned char>(65)), 65, 65, 65u, 65.0, true, "A"},
        {"int -1", Value(-1), 255, -1, 4294967295u, -1.0, true, "-1"},
        {"int 300", Value(300), 44, 300, 300u, 300.0, true, "300"},
        {"unsigned max", Value(4294967295u), 255, -1, 4294967295u, 4294967295.0, true, "4294967295"},
        {"float -1.5", Value(-1.5f), 255, -1, 4294967295u, -1.5, true, "-1.5000000"},
        {"float 300.7", Value(300.7f), 44, 300, 300u, static_cast<double>(300.7f), true, "300.7000122"},
        {"float 0.5", Value(0.5f), 0, 0, 0u, 0.5, true, "0.5000000"},
        {"double 0.1", Value(0.1), 0, 0, 0u, 0.1, true, "0.1000000000000000"},
        {"double -2.9", Value(-2.9), 254, -2, 4294967294u, -2.9, true, "-2.8999999999999999"},
        {"bool true", Value(true), 1, 1, 1u, 1.0, true, "true"},
        {"bool false", Value(false), 0, 0, 0u, 0.0, false, "false"},
        {"string 42", Value("42"), 42, 42, 42u, 42.0, true, "42"},
        {"string 300x", Value("300x"), 44, 300, 300u, 300.0, true, "300x"},
        {"string pi", Value("3.14159265358"), 3, 3, 3u, 3.1415926, true, "3.14159265358"},
        {"string -1", Value("-1"), 255, -1, 4294967295u, -1.0, true, "-1"},
        {"string words", Value("no"), 0, 0, 0u, 0.0, true, "no"},
        {"vector", Value(ValueVector{Value(1)}), 0, 0, 0u, 0.0, false, ""},
        {"map", Value(ValueMap{{"a", Value(1)}}), 0, 0, 0u, 0.0, false, ""},
        {"int-key map", Value(ValueIntKeyMap{{1, Value(1)}}), 0, 0, 0u, 0.0, false, ""},
    };
    for (const Conversion& c : table) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.toByte(), c.byte);
        EXPECT_EQ(c.value.toInt(), c.integer);
        EXPECT_EQ(c.value.toUnsigned(), c.unsignedInt);
        EXPECT_DOUBLE_EQ(c.value.toDouble(), c.number);
        EXPECT_FLOAT_EQ(c.value.toFloat(), static_cast<float>(c.number));
        EXPECT_EQ(c.value.toBool(), c.boolean);
        EXPECT_EQ(c.value.toString(), c.text);
    }
}

TEST(ValueTest, StringToBoolIsFalseOnlyForZeroAndFalse)
{
    // The match is exact and case-sensitive: "False", "00" and even empty text are true.
    const std::pair<const char*, bool> table[] = {
        {"false", false}, {"0", false}, {"False", true}, {"no", true},
        {"00", true},     {"", true},   {"true", true},  {"1", true},
    };
    for (const auto& [text, expected] : table) {
        EXPECT_EQ(Value(text).toBool(), expected) << '"' << text << '"';
    }
}

TEST(ValueTest, FloatEdgesConvertWithoutOverflow)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(Value(nan).toBool());
    EXPECT_TRUE(Value(static_cast<double>(nan)).toBool());
    // NaN has no integer value and must give 0, although toBool above treats it as true.
    EXPECT_EQ(Value(nan).toInt(), 0);
    // Values beyond int stop at its nearest limit instead of overflowing, which would be undefined
    // behaviour in a plain cast.
    EXPECT_EQ(Value(1e20).toInt(), std::numeric_limits<int>::max());
    EXPECT_EQ(Value(-1e20f).toInt(), std::numeric_limits<int>::min());
    EXPECT_EQ(Value(1e30).toUnsigned(), 0xFFFFFFFFu);
    // Just past the unsigned range the value wraps modulo 2^32, so 2^32 + 5 leaves 5, whereas the
    // far larger 1e30 gives all bits set.
    EXPECT_EQ(Value(4294967296.0 + 5.0).toUnsigned(), 5u);
}

TEST(ValueTest, Equality)
{
    // The two maps are compared in both orders below, because a comparison that walks just one
    // side's keys would miss the extra "b" in one of them.
    const ValueMap one{{"a", Value(1)}};
    const ValueMap two{{"a", Value(1)}, {"b", Value(2)}};
    struct Case {
        const char* name;
        Value a;
        Value b;
        bool equal;
    };
    // 1.0000001f is the next float after 1, about 1.19e-7 away, and still counts as equal. 1.0 +
    // 1e-16 rounds back to 1.0 in double, while 1.0 + 1e-15 stays distinct. Values of different
    // kinds are unequal even when their numbers agree, and so are two empty maps with different
    // key types.
    const Case table[] = {
        {"none", Value(), Value(), true},
        {"float within epsilon", Value(1.0f), Value(1.0000001f), true},
        {"float beyond epsilon", Value(1.0f), Value(1.0001f), false},
        {"double within epsilon", Value(1.0), Value(1.0 + 1e-16), true},
        {"double beyond epsilon", Value(1.0), Value(1.0 + 1e-15), false},
        {"float and double", Value(1.0f), Value(1.0), false},
        {"int and unsigned", Value(1), Value(1u), false},
        {"int and int", Value(7), Value(7), true},
        {"byte and bool", Value(static_cast<unsigned char>(1)), Value(true), false},
        {"strings", Value("abc"), Value(std::string("abc")), true},
        {"different strings", Value("abc"), Value("abd"), false},
        {"map subset", Value(one), Value(two), false},
        {"map superset", Value(two), Value(one), false},
        {"map value differs", Value(one), Value(ValueMap{{"a", Value(2)}}), false},
        {"map key differs", Value(one), Value(ValueMap{{"z", Value(1)}}), false},
        {"equal maps", Value(two), Value(ValueMap{{"b", Value(2)}, {"a", Value(1)}}), true},
        {"vector order", Value(ValueVector{Value(1), Value(2)}), Value(ValueVector{Value(2), Value(1)}), false},
        {"nested vectors", Value(ValueVector{Value(ValueVector{Value("x")})}),
         Value(ValueVector{Value(ValueVector{Value("x")})}), true},
        {"int-key maps", Value(ValueIntKeyMap{{3, Value(true)}}), Value(ValueIntKeyMap{{3, Value(true)}}), true},
        {"int-key map and map", Value(ValueIntKeyMap{}), Value(ValueMap{}), false},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        // Checked separately so that the two operators cannot drift apart.
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

TEST(ValueTest, CopiesAreDeepAndMovesEmptyTheSource)
{
    Value source(ValueMap{{"list", Value(ValueVector{Value(1)})}});
    Value copy(source);
    // Changes a vector nested inside the copied map; a copy that shared inner storage would show
    // two elements in the source as well.
    copy.getMap()["list"].getVector().push_back(Value(2));
    copy.getMap()["extra"] = Value(true);
    EXPECT_EQ(source.getMap().size(), 1u);
    EXPECT_EQ(source.getMap().at("list").getVector().size(), 1u);

    Value assigned;
    assigned = source;
    EXPECT_EQ(assigned, source);
    // Equal content must still live in separate maps, or a later change to one value would alter
    // the other.
    EXPECT_NE(&assigned.getMap(), &source.getMap());

    Value moved(std::move(copy));
    // Reading a moved-from value is deliberate here: a Value promises to be NONE after a move, not
    // merely in some valid state.
    EXPECT_EQ(copy.getKind(), Value::Kind::NONE);
    EXPECT_EQ(moved.getMap().size(), 2u);
    assigned = std::move(moved);
    EXPECT_EQ(moved.getKind(), Value::Kind::NONE);
    EXPECT_EQ(assigned.getMap().size(), 2u);
}

TEST(ValueTest, AssignmentSwitchesKinds)
{
    Value v;
    // A null C string becomes empty text of kind STRING, not NONE; the cast picks the const char*
    // overload.
    v = static_cast<const char*>(nullptr);
    EXPECT_EQ(v.getKind(), Value::Kind::STRING);
    EXPECT_EQ(v.toString(), "");
    v = 3;
    EXPECT_EQ(v.getKind(), Value::Kind::INTEGER);
    v = 2.5f;
    EXPECT_EQ(v.getKind(), Value::Kind::FLOAT);
    v = ValueVector{Value(1)};
    EXPECT_EQ(v.getKind(), Value::Kind::VECTOR);
    v = std::string("text");
    EXPECT_EQ(v.getKind(), Value::Kind::STRING);
    // After the reset the container must exist and be empty, so that it can be used straight away.
    v.resetToKind(Value::Kind::INT_KEY_MAP);
    EXPECT_TRUE(v.getIntKeyMap().empty());
    v.clear();
    EXPECT_EQ(v.getKind(), Value::Kind::NONE);
    EXPECT_EQ(Value(static_cast<const char*>(nullptr)).toString(), "");
}

TEST(ValueTest, AssignmentFromOwnContent)
{
    Value v(ValueMap{{"inner", Value(ValueVector{Value("kept")})}});
    // The right-hand side lives in the map that the assignment replaces. Its content has to be
    // secured before the old map is destroyed, otherwise the assignment would read freed memory.
    v = v.getMap().at("inner");
    ASSERT_EQ(v.getKind(), Value::Kind::VECTOR);
    v = v.getVector()[0];
    EXPECT_EQ(v.toString(), "kept");

    Value w(ValueVector{Value(ValueVector{Value(5)})});
    // Same hazard for a move: the inner vector must be taken out before the outer one holding it
    // goes away.
    w = std::move(w.getVector()[0]);
    ASSERT_EQ(w.getKind(), Value::Kind::VECTOR);
    EXPECT_EQ(w.getVector()[0].toInt(), 5);

    Value s(ValueMap{{"name", Value("scout")}});
    s = s.getMap().at("name").toString();
    EXPECT_EQ(s.toString(), "scout");

    // Scalars held by the container being replaced.
    Value i(ValueVector{Value(5)});
    i = i.getVector()[0];
    EXPECT_EQ(i.getKind(), Value::Kind::INTEGER);
    EXPECT_EQ(i.toInt(), 5);
    Value d(ValueIntKeyMap{{7, Value(2.5)}});
    d = d.getIntKeyMap().at(7);
    EXPECT_EQ(d.getKind(), Value::Kind::DOUBLE);
    EXPECT_EQ(d.toDouble(), 2.5);
}

TEST(ValueTest, Descriptions)
{
    EXPECT_EQ(Value(ValueMap{{"a", Value(1)}}).getDescription(), "\n{\n\ta: 1\n}\n");
    // Vector elements are labelled with their index. A nested container starts on a new line after
    // its label, with one more tab per level, and the whole text is wrapped in a line feed at each
    // end.
    EXPECT_EQ(Value(ValueVector{Value(1), Value(ValueVector{Value(2)})}).getDescription(),
              "\n[\n\t0: 1\n\t1: \n\t[\n\t\t0: 2\n\t]\n]\n");
    EXPECT_EQ(Value(ValueMap{{"m", Value(ValueIntKeyMap{{7, Value("x")}})}}).getDescription(),
              "\n{\n\tm: \n\t{\n\t\t7: x\n\t}\n}\n");
    EXPECT_EQ(Value(true).getDescription(), "\ntrue\n");
    // NONE prints as empty text, leaving just the two enclosing line feeds.
    EXPECT_EQ(Value().getDescription(), "\n\n");
}

TEST(ValueTest, SharedEmptyValues)
{
    EXPECT_EQ(kite::emptyValue.getKind(), Value::Kind::NONE);
    EXPECT_TRUE(kite::emptyValueVector.empty());
    EXPECT_TRUE(kite::emptyValueMap.empty());
    EXPECT_TRUE(kite::emptyValueIntKeyMap.empty());
}

TEST(ValueTest, ParseDoubleKeepsSevenFractionDigits)
{
    // Digits past the seventh decimal are dropped, not rounded: rounding would give 3.1415927.
    EXPECT_DOUBLE_EQ(kite::utils::parseDouble("3.14159265358"), 3.1415926);
    EXPECT_DOUBLE_EQ(kite::utils::parseDouble(nullptr), 0.0);
    EXPECT_DOUBLE_EQ(kite::utils::parseDouble("-12.5e3"), -12.5e3);
    EXPECT_DOUBLE_EQ(kite::utils::parseDouble("abc"), 0.0);
    // The exponent is lost together with the surplus digits, so the result is not 112.34567; in
    // "-12.5e3" above, with one decimal, it still counts.
    EXPECT_DOUBLE_EQ(kite::utils::parseDouble("1.123456789e2"), 1.1234567);
    // Only the first 255 characters take part.
    EXPECT_DOUBLE_EQ(kite::utils::parseDouble((std::string(254, '0') + "12").c_str()), 1.0);
}

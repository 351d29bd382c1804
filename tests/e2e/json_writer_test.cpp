/*
 * Checks the exact text JsonWriter produces and, for floats, strings and nesting, that reading it
 * back restores the value. Each test drives a writer through a sequence of calls, with key()
 * before each member's value, and then looks at text(). Strings and nested documents go back
 * through JsonReader, while single floats go through strtof and are compared by their bits.
 */
#include "sim/json_writer.h"

#include "e2e/json_reader.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace zarnith {
namespace {

using test::JsonReader;
using test::JsonValue;

// Comparing bits tells -0.0f from 0.0f, which == treats as equal. memcpy is the well-defined way
// to reach them.
uint32_t bitsOf(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(JsonWriter, FloatsReadBackAsTheSame32BitValue) {
    // Values whose shortest decimal forms need all nine digits, the extremes and signed zero.
    const float values[] = {0.02f,          1.0f / 3.0f,     0.1f,           16777215.0f, 3.4028235e38f,
                            FLT_MIN,        FLT_TRUE_MIN,    -0.0f,          -666.0f,     0.02f + 0.02f + 0.02f,
                            1.17549421e-38f, 2.71828182f,    -1.00000012f};
    for (const float value : values) {
        JsonWriter json;
        json.value(value);
        const float back = std::strtof(json.text().c_str(), nullptr);
        EXPECT_EQ(bitsOf(back), bitsOf(value)) << json.text();
    }
}

// JSON has no notation for infinity or NaN, so null takes their place and the document stays
// parseable.
TEST(JsonWriter, NonFiniteFloatsAreNull) {
    JsonWriter json;
    json.beginArray();
    json.value(std::numeric_limits<float>::infinity());
    json.value(-std::numeric_limits<float>::infinity());
    json.value(std::numeric_limits<float>::quiet_NaN());
    json.endArray();
    EXPECT_EQ(json.text(), "[null,null,null]");
}

TEST(JsonWriter, FloatArraysTakeTheirPlaceAmongValues) {
    JsonWriter json;
    json.beginObject();
    json.key("empty");
    // A null pointer is accepted together with a count of 0 and still writes a value, so the key
    // before it is not left alone.
    json.floats(nullptr, 0);
    json.key("v");
    json.floats({1.5f, -0.0f, std::numeric_limits<float>::infinity()});
    // Shows that floats() leaves the writer ready for a comma, just as a single value does.
    json.key("after");
    json.value(int32_t{7});
    json.endObject();
    EXPECT_EQ(json.text(), "{\"empty\":[],\"v\":[1.5,-0,null],\"after\":7}");
}

TEST(JsonWriter, StringsAreEscapedIntoValidJson) {
    struct Case {
        std::string raw;
        std::string written;
    };
    const Case cases[] = {
        {"ABC", "\"ABC\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"line\nbreak\ttab\r", "\"line\\nbreak\\ttab\\r\""},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
        {std::string("\xe9\xff", 2), "\"\\u00e9\\u00ff\""},
        {std::string("a\0b", 3), "\"a\\u0000b\""},
    };
    for (const Case& c : cases) {
        JsonWriter json;
        json.value(c.raw.data(), c.raw.size());
        EXPECT_EQ(json.text(), c.written);
        JsonValue back;
        ASSERT_TRUE(JsonReader::parse(json.text(), &back)) << json.text();
        EXPECT_EQ(back.text, c.raw);
    }
}

TEST(JsonWriter, NestingPlacesCommasAndKeepsOrder) {
    JsonWriter json;
    json.beginObject();
    json.key("z");
    json.value(int32_t{-3});
    json.key("a");
    json.beginArray();
    json.beginObject();
    json.endObject();
    json.beginArray();
    json.endArray();
    // The largest 64-bit unsigned value: a detour through a signed integer or a double would
    // change its digits.
    json.value(uint64_t{18446744073709551615u});
    json.endArray();
    json.key("m");
    json.beginObject();
    json.key("t");
    json.value(true);
    json.key("n");
    // The cast selects the string overload, where a null pointer is written as null and not as an
    // empty string.
    json.value(static_cast<const char*>(nullptr));
    json.endObject();
    json.endObject();
    EXPECT_EQ(json.text(), "{\"z\":-3,\"a\":[{},[],18446744073709551615],\"m\":{\"t\":true,\"n\":null}}");

    JsonValue back;
    ASSERT_TRUE(JsonReader::parse(json.text(), &back));
    EXPECT_EQ(back.keys(), (std::vector<std::string>{"z", "a", "m"}));

    // clear() must drop the comma state along with the text, or the next value would start with a
    // comma.
    json.clear();
    json.value(false);
    EXPECT_EQ(json.text(), "false");
}

}  // namespace
}  // namespace zarnith

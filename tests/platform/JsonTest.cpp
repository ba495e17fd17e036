/*
 * Checks the conversion between C++ records and JSON text in both directions, and the parser
 * beneath it. The records list their fields through macros; JsonUtility writes them in that order
 * and reads them back, reporting failures through an error string. The rejection tests run one
 * shared body over tables of bad texts and require the target record to stay as it was. The
 * ParseJson tests cover nesting depth, key order and how much of the input an error message may
 * repeat.
 */
#include "platform/Json.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

// The defaults are deliberately not empty, so a field left out of the JSON can be told from one
// that was merely zeroed.
struct Part {
    int a = 1;
    std::string s = "x";
    bool operator==(const Part&) const = default;
    JSON_FIELDS(Part, a, s)
};

struct Record {
    std::string name = "def";
    int count = 7;
    float speed = 1.5f;
    bool on = true;
    std::vector<int> ids;
    std::vector<Part> parts;
    bool operator==(const Record&) const = default;
    JSON_FIELDS(Record, name, count, speed, on, ids, parts)
};

// Public fields declared from outside the record.
struct Outside {
    std::string label;
    std::int64_t big = 0;
};
// The macro stands outside the struct, so a type can be made convertible without changing its
// definition, as long as its fields are public.
JSON_FIELDS_EXTERNAL(Outside, label, big)

Record Sample() {
    // Every field differs from its default, so a field lost on the way shows up in a comparison.
    // The second part keeps its defaults, to show that default values are written too.
    Record r;
    r.name = "b";
    r.count = -3;
    r.speed = 0.25f;
    r.on = false;
    r.ids = {1, 2};
    r.parts = {Part{5, "y"}, Part{}};
    return r;
}

TEST(JsonUtility, CompactTextHasFieldsInDeclarationOrderWithoutSpaces) {
    EXPECT_EQ(
        JsonUtility::ToJson(Sample()),
        R"({"name":"b","count":-3,"speed":0.25,"on":false,"ids":[1,2],"parts":[{"a":5,"s":"y"},{"a":1,"s":"x"}]})");
}

TEST(JsonUtility, FloatsAreWrittenInTheirShortestForm) {
    Record r;
    // 0.1f widened to double would print as 0.10000000149011612; the text must hold the short form
    // that still reads back as the same float.
    r.speed = 0.1f;
    const std::string text = JsonUtility::ToJson(r);
    EXPECT_NE(text.find("\"speed\":0.1,"), std::string::npos) << text;
    Record back;
    std::string error;
    ASSERT_TRUE(JsonUtility::FromJson(text, back, error)) << error;
    EXPECT_EQ(back.speed, 0.1f);
}

TEST(JsonUtility, PrettyTextIndentsByFourSpaces) {
    Part p{2, ""};
    EXPECT_EQ(JsonUtility::ToJson(p, true), "{\n    \"a\": 2,\n    \"s\": \"\"\n}");
}

TEST(JsonUtility, RoundTripGivesTheSameRecord) {
    for (bool pretty : {false, true}) {
        Record back;
        std::string error;
        ASSERT_TRUE(JsonUtility::FromJson(JsonUtility::ToJson(Sample(), pretty), back, error)) << error;
        EXPECT_EQ(back, Sample());
    }
}

TEST(JsonUtility, AbsentKeysKeepTheDefaultsAndUnknownKeysAreIgnored) {
    // The target starts with values other than the defaults, which shows that reading does not
    // merge into it: absent keys end up at the record's defaults, so name goes from "b" to "def".
    // The same holds inside arrays, where the part without "a" gets 1.
    Record r = Sample();
    std::string error;
    ASSERT_TRUE(JsonUtility::FromJson(R"({"count":9,"extra":[1,{"z":2}],"parts":[{"s":"q"}]})", r, error))
        << error;
    Record expected;
    expected.count = 9;
    expected.parts = {Part{1, "q"}};
    EXPECT_EQ(r, expected);
}

TEST(JsonUtility, IntegralFloatIsAcceptedForAnInteger) {
    Record r;
    std::string error;
    // A number written with a fraction point is accepted when its value is whole: 4.0 becomes 4
    // and -0.0 becomes 0, while 4.5 is refused in the rejection table.
    ASSERT_TRUE(JsonUtility::FromJson(R"({"count":4.0,"ids":[-0.0]})", r, error)) << error;
    EXPECT_EQ(r.count, 4);
    EXPECT_EQ(r.ids, std::vector<int>{0});
}

TEST(JsonUtility, OutsideRecordRoundTripsWithSixtyFourBitIntegers) {
    // The smallest 64-bit integer has a magnitude one above the largest positive one, so reading
    // the digits as a signed positive number and negating afterwards would overflow.
    Outside o{"n", std::numeric_limits<std::int64_t>::min()};
    Outside back;
    std::string error;
    ASSERT_TRUE(JsonUtility::FromJson(JsonUtility::ToJson(o), back, error)) << error;
    EXPECT_EQ(back.label, "n");
    EXPECT_EQ(back.big, o.big);
}

struct BadCase {
    const char* text;
    const char* errorPart;  // the error must contain this
};

// GoogleTest finds this overload by argument-dependent lookup and shows a failing parameter as its
// JSON text instead of raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.text;
}

class JsonUtilityRejects : public ::testing::TestWithParam<BadCase> {};

// The record must survive even a late failure. With {"parts":[{"a":1},{"a":"no"}]} the first part
// is valid and the second is not, yet r still equals the sample afterwards.
TEST_P(JsonUtilityRejects, WithAnErrorAndTheRecordUnchanged) {
    Record r = Sample();
    std::string error;
    EXPECT_FALSE(JsonUtility::FromJson(GetParam().text, r, error));
    EXPECT_NE(error.find(GetParam().errorPart), std::string::npos) << "error: " << error;
    EXPECT_EQ(r, Sample());
}

// Errors carry the path to the value, down to the array index and inner field, such as parts[1].a.
// The range rows are valid JSON that the field cannot hold: 3000000000 is above the 32-bit maximum
// of 2147483647, and 1e39 fits a double but is above the float maximum of about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    WrongTypes, JsonUtilityRejects,
    ::testing::Values(BadCase{R"({"count":"7"})", "field \"count\": expected number, found string"},
                      BadCase{R"({"name":3})", "field \"name\": expected string, found number"},
                      BadCase{R"({"name":null})", "field \"name\""},
                      BadCase{R"({"on":1})", "field \"on\": expected boolean"},
                      BadCase{R"({"ids":[1,"2"]})", "field \"ids[1]\""},
                      BadCase{R"({"ids":{}})", "field \"ids\": expected array, found object"},
                      BadCase{R"({"parts":[{"a":1},{"a":"no"}]})", "field \"parts[1].a\""},
                      BadCase{R"({"parts":[3]})", "field \"parts[0]\": expected object"},
                      BadCase{R"({"count":4.5})", "field \"count\": expected an integer"},
                      BadCase{R"({"count":3000000000})", "field \"count\": integer out of range"},
                      BadCase{R"({"count":-3000000000})", "field \"count\": integer out of range"},
                      BadCase{R"({"count":18446744073709551616})", "field \"count\""},
                      BadCase{R"({"speed":1e39})", "field \"speed\": number out of range"},
                      BadCase{R"({"speed":-1e39})", "field \"speed\": number out of range"}));

// These texts parse as JSON, so the refusal comes from the record conversion, which needs an
// object at the top level.
INSTANTIATE_TEST_SUITE_P(NotAnObject, JsonUtilityRejects,
                         ::testing::Values(BadCase{"[1,2]", "found array"}, BadCase{"3", "found number"},
                                           BadCase{"\"text\"", "found string"},
                                           BadCase{"null", "found null"}));

// These texts fail in the parser, before any field is looked at. 1e400 belongs here rather than
// with 1e39 because it is beyond even a double, whose maximum is about 1.8e308.
INSTANTIATE_TEST_SUITE_P(NotJson, JsonUtilityRejects,
                         ::testing::Values(BadCase{"", "syntax error"}, BadCase{"{", "syntax error"},
                                           BadCase{"NaN", "syntax error"},
                                           BadCase{R"({"count":1e400})", "number overflow"},
                                           BadCase{R"({"speed":NaN})", "syntax error"},
                                           BadCase{R"({"name":"a"} trailing)", "syntax error"},
                                           BadCase{"{\"name\":\"unterminated}", "syntax error"}));

// JSON has no NaN, so the writer emits null, and a number field refuses null. A record with a
// non-finite float can therefore be written but not read back.
TEST(JsonUtility, NonFiniteFloatIsWrittenAsNullAndNotReadBackAsANumber) {
    Record r;
    r.speed = std::numeric_limits<float>::quiet_NaN();
    const std::string text = JsonUtility::ToJson(r);
    EXPECT_NE(text.find("\"speed\":null"), std::string::npos) << text;
    std::string error;
    EXPECT_FALSE(JsonUtility::FromJson(text, r, error));
}

TEST(JsonUtility, InvalidUtf8InAStringIsWrittenWithoutThrowing) {
    // The literal is split because a hex escape takes every hex digit that follows: "\xffb" would
    // be one oversized escape instead of the byte 0xff and a "b".
    Part p{1, std::string("a\xff") + "b"};
    std::string text;
    EXPECT_NO_THROW(text = JsonUtility::ToJson(p));
    std::string error;
    Part back;
    // Only readability is required here; the string is not compared, since the invalid byte cannot
    // come back unchanged from valid JSON text.
    EXPECT_TRUE(JsonUtility::FromJson(text, back, error)) << error;
}

TEST(ParseJson, RefusesDeepNestingWithoutParsingIt) {
    std::string error;
    // The first two texts are never closed, so a full parse would end in a syntax error. Getting
    // the depth message instead shows that the limit is applied first, and the third text shows
    // that it also holds below an object key.
    for (const std::string& text : {std::string(100000, '['), std::string(100000, '{'),
                                    "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}"}) {
        EXPECT_FALSE(ParseJson(text, error).has_value());
        EXPECT_NE(error.find("deeper than 64"), std::string::npos) << error;
    }
    Record r;
    EXPECT_FALSE(JsonUtility::FromJson(std::string(100000, '['), r, error));
}

TEST(ParseJson, DepthLimitIsInclusiveAndIgnoresBracketsInStrings) {
    std::string error;
    EXPECT_TRUE(ParseJson(std::string(64, '[') + std::string(64, ']'), error).has_value()) << error;
    EXPECT_FALSE(ParseJson(std::string(65, '[') + std::string(65, ']'), error).has_value());
    // The string holds 500 + 1 + 500 characters, the middle one an escaped quote. A depth scan
    // that took this quote for the end of the string would count the 500 braces after it as
    // nesting and refuse the text.
    const std::string brackets = "{\"s\":\"" + std::string(500, '[') + "\\\"" + std::string(500, '{') + "\"}";
    std::optional<Json> j = ParseJson(brackets, error);
    ASSERT_TRUE(j.has_value()) << error;
    EXPECT_EQ(j->at("s").get<std::string>().size(), 1001u);
}

// Keys and codes are read from JSON: a parse error about such a text must not quote what it read.
TEST(ParseJson, ErrorsWithoutTextNameThePlaceButQuoteNothingRead) {
    const std::string secret = "K3Y-s3cr3t_Qz9xW7";
    const std::string texts[] = {
        "{\n  \"key\": \"" + secret + ",\n  \"next\": \"x\"\n}",  // closing quote left out
        "{\"key\": \"" + secret + "\\q\"}",                          // invalid escape
        "{\"key\": \"" + secret + "\xff\"}",                          // invalid UTF-8
        "{\"key\": \"" + secret + "\\u12\"}",                        // short \u escape
        "{\"key\": -" + secret + "}",                                   // a number that is not one
        "{\"key\": \"" + secret,                                       // text ends inside the string
    };
    for (const std::string& text : texts) {
        std::string quoted;
        // The parse with default detail confirms that the text is refused in the first place; its
        // message may quote the input and is not examined.
        ASSERT_FALSE(ParseJson(text, quoted).has_value());
        std::string error;
        ASSERT_FALSE(ParseJson(text, error, kMaxJsonDepth, JsonErrorDetail::WithoutText).has_value());
        EXPECT_NE(error.find("line "), std::string::npos) << error;
        // A window of three characters slides over the whole value, so even a short fragment of it
        // in the message fails the test, not just the complete text.
        for (size_t i = 0; i + 3 <= secret.size(); ++i)
            EXPECT_EQ(error.find(secret.substr(i, 3)), std::string::npos) << error;
        EXPECT_EQ(error.find("last read"), std::string::npos) << error;
        Record r;
        ASSERT_FALSE(JsonUtility::FromJson(text, r, error, JsonErrorDetail::WithoutText));
        EXPECT_EQ(error.find(secret.substr(0, 3)), std::string::npos) << error;
    }
    // Other texts keep what was read, which helps whoever fixes a level file.
    std::string error;
    // The C++ escape puts a raw line break inside the JSON string, which JSON forbids, so the
    // parse stops there with the text read so far in hand.
    ASSERT_FALSE(ParseJson("{\"name\": \"Lev\nel\"}", error).has_value());
    EXPECT_NE(error.find("last read: '\"Lev"), std::string::npos) << error;
}

TEST(ParseJson, KeepsKeyOrder) {
    std::string error;
    std::optional<Json> j = ParseJson(R"({"z":1,"a":2,"m":3})", error);
    ASSERT_TRUE(j.has_value());
    // The keys are not in alphabetical order, so a sorted container would give a, m, z and fail
    // here.
    EXPECT_EQ(j->dump(), R"({"z":1,"a":2,"m":3})");
}

}  // namespace

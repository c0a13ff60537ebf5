/*
 * Checks the JSON layer and its text helpers against fixed inputs: parsing and its depth limit,
 * range-checked integer reads, JavaScript-style writing, Base64 and UTF-8/UTF-16 conversion. The
 * tests share no state, so each can run alone. Most expectations are literals; the string-escaping
 * test instead takes the JSON library's own dump as its reference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/json/Json.h"

using namespace Velmo::Platform;

TEST(Json, KeepsMemberOrder) {
    Json j;
    j["z"] = 1;
    j["a"] = 2;
    EXPECT_EQ(j.dump(), R"({"z":1,"a":2})");
}

TEST(Json, ParseErrorNeverQuotesTheText) {
    try {
        // The closing brace is missing, so the parser fails only after it has already read the
        // password.
        ParseJson(R"({"password":"hunter2")");
        FAIL();
    } catch (const JsonParseError& e) {
        EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos);
    }
    try {
        // The grammar is valid but 123456e500 is too large for a double. The library reports that
        // as an out-of-range error quoting the number, so it too has to surface as JsonParseError.
        ParseJson(R"({"pin":123456e500})");
        FAIL();
    } catch (const JsonParseError& e) {
        EXPECT_EQ(std::string(e.what()).find("123456"), std::string::npos);
    }
    EXPECT_FALSE(TryParseJson("{").has_value());
    EXPECT_TRUE(TryParseJson("[1]").has_value());
}

TEST(Json, TextNestedBeyondTheLimitIsRefusedWithoutRecursing) {
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_NO_THROW(ParseJson(nested(512)));
    EXPECT_THROW(ParseJson(nested(513)), JsonParseError);
    // TryParseJson is noexcept, so a stack used up by recursion could not be reported; 100000
    // levels must end as an empty optional.
    EXPECT_FALSE(TryParseJson(nested(100000)).has_value());
    // Brackets inside texts do not count.
    EXPECT_TRUE(TryParseJson("[\"" + std::string(1000, '[') + "\\\"\"]").has_value());
}

TEST(Json, ReadIntegerChecksRange) {
    EXPECT_EQ(ReadInteger<std::int16_t>(Json(32767)), 32767);
    EXPECT_FALSE(ReadInteger<std::int16_t>(Json(32768)));
    // The sign is tested before the cast; otherwise -1 would turn into 4294967295.
    EXPECT_FALSE(ReadInteger<std::uint32_t>(Json(-1)));
    EXPECT_EQ(ReadInteger<std::uint32_t>(Json(4294967295u)), 4294967295u);
    EXPECT_FALSE(ReadInteger<std::int32_t>(Json(2.5)));
    EXPECT_EQ(ReadInteger<std::int32_t>(Json(7.0)), 7);
    // As a double the int64 maximum rounds up to 2^63, about 9.22e18, and 1e19 lies above it.
    EXPECT_FALSE(ReadInteger<std::int64_t>(Json(1e19)));
    EXPECT_FALSE(ReadInteger<std::int32_t>(Json("5")));
    EXPECT_EQ(ReadInteger<std::uint64_t>(Json(18446744073709551615ull)), 18446744073709551615ull);
    EXPECT_FALSE(ReadInteger<std::int64_t>(Json(18446744073709551615ull)));
}

TEST(Json, NumbersAreWrittenAsJavaScriptWritesThem) {
    struct Case {
        double v;
        const char* text;
    };
    // 1e21 and 1e-7 are where JavaScript changes to exponents; 1e20 and 0.000001 still come out as
    // plain digits.
    for (auto c : {Case{2.0, "2"}, Case{2.5, "2.5"}, Case{1e21, "1e+21"}, Case{1e20, "100000000000000000000"},
                   Case{0.000001, "0.000001"}, Case{1e-7, "1e-7"}, Case{-1.5e-10, "-1.5e-10"}, Case{0.1, "0.1"},
                   Case{123.456, "123.456"}}) {
        EXPECT_EQ(JsNumberText(c.v), c.text);
    }
    Json j = {{"a", 2.0}, {"b", Json::array({1.5, 3})}, {"c", std::nan("")}};
    EXPECT_EQ(DumpJs(j), R"({"a":2,"b":[1.5,3],"c":null})");
}

TEST(Json, TextsAndNamesAreWrittenAsTheLibraryWritesThem) {
    std::string controls;
    for (char c = 1; c < 0x20; ++c) controls += c;
    for (const std::string& text :
         std::vector<std::string>{"", "plain", "q\"uote\\back/slash", controls, std::string("nul\0in", 6), "\x7F",
                                  "caf\xC3\xA9", "bad\xFF", "{\"a\":[\"*\"]}",
                                  // long texts, with escapes and not ASCII
                                  std::string(1023, 'a') + "\"\n" + std::string(2000, '"') + controls,
                                  std::string(3000, 'b') + "caf\xC3\xA9"}) {
        SCOPED_TRACE(text);
        // With the replace handler the library writes U+FFFD for a bad byte, where its default
        // handler would throw.
        const std::string library = Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
        EXPECT_EQ(DumpJs(Json(text)), library);
        // One name-and-value pair builds an object, so the same text is also checked as a member
        // name.
        EXPECT_EQ(DumpJs(Json{{text, 1}}), "{" + library + ":1}");
    }
}

TEST(Json, DumpReplacesInvalidUtf8) {
    Json j = std::string("a\xFF");
    EXPECT_NO_THROW(DumpJs(j));
}

TEST(Base64, RoundTripsAndRejectsGarbage) {
    // Lengths 0 to 6 cover each padding form: none, one and two equals signs.
    for (const std::string& s :
         std::vector<std::string>{"", "f", "fo", "foo", "foob", "fooba", "foobar", std::string("\0\xff\x10", 3)}) {
        auto enc = Base64Encode(s);
        EXPECT_EQ(Base64Decode(enc), s);
    }
    EXPECT_EQ(Base64Encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(Base64Encode("fo"), "Zm8=");
    EXPECT_FALSE(Base64Decode("abc"));
    EXPECT_FALSE(Base64Decode("ab!="));
    EXPECT_FALSE(Base64Decode("a=bc"));
}

TEST(Utf, ConversionNeverProducesInvalidText) {
    EXPECT_EQ(Utf8ToUtf16("h\xC3\xA9\xF0\x9F\x98\x80"), (std::u16string{u'h', 0xE9, 0xD83D, 0xDE00}));
    EXPECT_EQ(Utf16ToUtf8(u"h\u00e9\U0001F600"), "h\xC3\xA9\xF0\x9F\x98\x80");
    // Lone surrogates and bad bytes become U+FFFD.
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD800, u'a'}),
              "\xEF\xBF\xBD"
              "a");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDC00}), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf8ToUtf16("\xFF"
                          "a"),
              (std::u16string{0xFFFD, u'a'}));
    // Each bad byte gets its own U+FFFD, so three bytes give three.
    EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), (std::u16string{0xFFFD, 0xFFFD, 0xFFFD}));  // encoded surrogate
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), (std::u16string{0xFFFD, 0xFFFD}));              // overlong
    EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), (std::u16string{0xFFFD, 0xFFFD}));              // truncated
    EXPECT_EQ(Utf16Length("a\xF0\x9F\x98\x80"), 3u);
    EXPECT_EQ(SanitizeUtf8("ok\xFF"), "ok\xEF\xBF\xBD");
}

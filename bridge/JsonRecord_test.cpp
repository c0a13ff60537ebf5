// The record reader every SDK reads its reply records with, under each of its readings.
#include "bridge/JsonRecord.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/Text.h"

namespace {

using namespace Qx::Bridge::Client::SDKs;
using Qx::Bridge::Client::Utils::ResultConversionError;
using Velmo::Platform::Json;
using Velmo::Platform::ParseJson;

// The reader converts to the underlying type first, and because that type is fixed, a number such
// as 5 is a valid value of the enumeration.
enum class Mode : std::int32_t { Off = 0, On = 1 };

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    return Velmo::Platform::Text::AsciiLower(a) == Velmo::Platform::Text::AsciiLower(b);
}

// The type and message of what `read` throws ("" when it throws nothing).
std::pair<std::string, std::string> FailureOf(const std::function<void()>& read) {
    // Neither error type derives from the other, so the order of the handlers does not matter. Any
    // other exception escapes and fails the test.
    try {
        read();
    } catch (const JsonRecordError& e) {
        return {"record", e.what()};
    } catch (const ResultConversionError& e) {
        return {"conversion", e.what()};
    }
    return {"", ""};
}

TEST(JsonRecordReader, FailuresAreWrappedOrPassedThroughAsTheReadingSays) {
    struct Case {
        const char* json;
        std::function<void(const JsonRecordReader&)> read;
        // Each case runs twice over the same JSON, once per ReadFailure, and must fail both times.
        std::pair<std::string, std::string> wrapped, passed;
    } cases[] = {
        {"[1]",
         [](const JsonRecordReader&) {},
         {"record", "A Sample must be a JSON object."},
         {"conversion", "A JSON array cannot be converted to a record."}},
        {R"({"on":"maybe"})",
         [](const JsonRecordReader& r) {
             bool on = false;
             r.Read("on", on);
         },
         {"record", "The member \"on\" of Sample cannot be read."},
         {"conversion", "A JSON string cannot be converted to Boolean."}},
        {R"({"ids":"1,2"})",
         [](const JsonRecordReader& r) {
             // A text is not split into items: "1,2" fails the array check before any item is
             // converted.
             std::vector<std::uint32_t> ids;
             r.Read("ids", ids);
         },
         {"record", "The member \"ids\" of Sample cannot be read."},
         {"conversion", "A JSON string cannot be converted to an array of UInt32."}},
        {R"({"ids":[1,-2]})",
         [](const JsonRecordReader& r) {
             // The 1 converts and the -2 then fails the whole member; the items are gathered in a
             // local vector, so the field is not left half filled.
             std::vector<std::uint32_t> ids;
             r.Read("ids", ids);
         },
         {"record", "The member \"ids\" of Sample cannot be read."},
         {"conversion", "Value was either too large or too small for UInt32."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // The reader keeps a reference to the JSON, so the value needs a name and must outlive it.
        Json json = ParseJson(c.json);
        // The reader is built inside the lambda because the first case already fails in its
        // constructor.
        EXPECT_EQ(FailureOf([&] { c.read(JsonRecordReader(json, "Sample")); }), c.wrapped);
        EXPECT_EQ(FailureOf([&] { c.read(JsonRecordReader::PassingFailuresThrough(json, "Sample")); }), c.passed);
    }
}

TEST(JsonRecordReader, ReadsEachKindAndLeavesMissingOrNullMembersAsTheyAre) {
    Json json = ParseJson(R"({"name":12,"count":"7","mode":5,"ids":[3,"4"],"any":{"a":1},"gone":null,
                              "Speed":2.5,"speed":1})");
    JsonRecordReader reader(json, "Sample");
    std::optional<std::string> name;
    std::int32_t count = 0;
    Mode mode = Mode::Off;
    std::vector<std::uint32_t> ids;
    Json any;
    // Starting at 42 and On, not at zero values, tells an untouched field from one that was reset.
    std::int32_t gone = 42;
    Mode missing = Mode::On;
    reader.Read("name", name);
    reader.Read("count", count);
    reader.Read("mode", mode);
    reader.Read("ids", ids);
    reader.Read("any", any);
    reader.Read("gone", gone);
    reader.Read("missing", missing);
    EXPECT_EQ(name, "12");
    EXPECT_EQ(count, 7);
    EXPECT_EQ(static_cast<std::int32_t>(mode), 5) << "a number outside the enumeration is kept";
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{3, 4}));
    EXPECT_EQ(any.dump(), R"({"a":1})");
    EXPECT_EQ(gone, 42);
    EXPECT_EQ(missing, Mode::On);
    EXPECT_EQ(reader.Field<std::int32_t>("absent", 99), 99);

    // Names: exact unless the reading matches otherwise, and then an exact match first.
    EXPECT_EQ(reader.Field<double>("SPEED", -1), -1);
    JsonRecordReader loose(json, "Sample", {ReadFailure::PassedThrough, &SameNameIgnoringCase});
    EXPECT_EQ(loose.Field<double>("SPEED", -1), 2.5) << "the first member of that name ignoring case";
    // The exact "speed" wins although "Speed" stands earlier in the object.
    EXPECT_EQ(loose.Field<double>("speed", -1), 1);
}

}  // namespace

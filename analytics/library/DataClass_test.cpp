// Data classes: their registration JSON, their event JSON, the validators and the statuses of failures.
#include <gtest/gtest.h>

#include "analytics/library/AnalyticsExceptions.h"
#include "analytics/library/DataClass.h"
#include "analytics/library/DataClassSerializers.h"
#include "analytics/library/DataClassValidators.h"
#include "platform/json/Json.h"
#include "testing/TestSupport.h"

namespace QX::Analytics::Tests {
// Vermilion, with 9 letters, is the longest name and makes the registered type varchar(16).
enum class Shade { Red, Crimson, Vermilion };
enum class Wordy { Long };
}  // namespace QX::Analytics::Tests

// The specialization has to stand in a namespace that encloses the template, hence the break in
// the Tests namespace, and before the member tables that use the enumeration.
template <>
struct QX::Analytics::DataClassEnum<QX::Analytics::Tests::Shade> {
    using E = QX::Analytics::Tests::Shade;
    static constexpr std::string_view FullName = "QX.Analytics.Tests.Shade";
    static constexpr std::array<std::pair<E, std::string_view>, 3> Members{
        {{E::Red, "Red"}, {E::Crimson, "Crimson"}, {E::Vermilion, "Vermilion"}}};
};

template <>
struct QX::Analytics::DataClassEnum<QX::Analytics::Tests::Wordy> {
    using E = QX::Analytics::Tests::Wordy;
    static constexpr std::string_view FullName = "QX.Analytics.Tests.Wordy";
    // Defined before Members, which holds a view into it and is initialized after it. 257 is one
    // more than the longest name that can be registered.
    static inline const std::string LongName = std::string(257, 'w');
    static inline const std::array<std::pair<E, std::string_view>, 1> Members{{{E::Long, LongName}}};
};

namespace QX::Analytics::Tests {
namespace {

using ::Velmo::Platform::ParseJson;

// A data class with a member of every kind; Order puts Count before the texts.
class Sample : public BaseDataClass {
public:
    // The base constructor gets the table, and with it the class descriptor that supplies the
    // version of the instance.
    Sample() : BaseDataClass(Type()) {}
    static const DataClassType& Type() {
        // Built on the first call and kept for the whole run, because derived tables store its
        // address. The entries vary on purpose: Name absent, empty or set, Type given or derived,
        // Nullable against an optional number, and one member with no descriptor.
        static const DataClassType type{
            "QX.Analytics.Tests.Sample",
            DataClassInfo{"SampleClass", "9.1", "1.5"},
            &BaseDataClass::Type(),
            {Member("Title", &Sample::Title, DataClassFieldInfo{.Id = "t", .Type = "varchar(8)"}),
             Member("Note", &Sample::Note,
                    DataClassFieldInfo{.Id = "n", .Name = "note/text", .Type = "nvarchar(4)", .Nullable = true}),
             Member("Count", &Sample::Count, DataClassFieldInfo{.Id = "c", .Name = "", .Order = 5}),
             Member("Maybe", &Sample::Maybe, DataClassFieldInfo{.Id = "m", .Nullable = false}),
             Member("Color", &Sample::Color, DataClassFieldInfo{.Id = "s"}),
             Member("When", &Sample::When, DataClassFieldInfo{.Id = "w"}),
             Member("Big", &Sample::Big, DataClassFieldInfo{.Id = "b"}),
             Member("Small", &Sample::Small, DataClassFieldInfo{.Id = "u"}),
             Member("Huge", &Sample::Huge, DataClassFieldInfo{.Id = "h", .Type = "custom"}),
             Member("Ratio", &Sample::Ratio, DataClassFieldInfo{.Id = "r"}),
             Member("Flag", &Sample::Flag, DataClassFieldInfo{.Id = "f"}),
             Member("Untracked", &Sample::Untracked, std::nullopt)}};
        return type;
    }

    // Optional in C++ but required in the event, since its descriptor does not set Nullable.
    std::optional<std::string> Title = "a";
    // Starts absent and is nullable, so the first event text has no "n".
    std::optional<std::string> Note;
    std::int32_t Count = -3;
    std::optional<std::int32_t> Maybe;
    Shade Color = Shade::Crimson;
    LocalDateTime When = MakeLocalDateTime(2021, 3, 5, 14, 7, 9);
    std::int64_t Big = 1;
    std::uint32_t Small = 2;
    // The "custom" type affects the registration only; the event still writes a plain number.
    std::uint64_t Huge = 3;
    double Ratio = 0.5;
    bool Flag = true;
    // Has no descriptor, so it shows up in neither JSON text.
    std::string Untracked = "never written";
};

// A class without a class descriptor, one that is no data class, and one inheriting a text member.
class Undescribed : public BaseDataClass {
public:
    // Throws as soon as an instance is created, because the table has no DataClassInfo.
    Undescribed() : BaseDataClass(Type()) {}
    static const DataClassType& Type() {
        static const DataClassType type{"QX.Analytics.Tests.Undescribed", std::nullopt, &BaseDataClass::Type(), {}};
        return type;
    }
};
// Has a class descriptor but no base type, so a failure can only come from the check of the
// hierarchy.
const DataClassType& NotADataClass() {
    static const DataClassType type{"QX.Analytics.Tests.Plain", DataClassInfo{"P", "1", "1"}, nullptr, {}};
    return type;
}
// Extra has neither Name nor Type: the registration falls back to defaults for both, while the
// metadata check rejects it.
class Derived : public Sample {
public:
    static const DataClassType& Type() {
        static const DataClassType type{"QX.Analytics.Tests.Derived",
                                        DataClassInfo{"D", "9.2", "1.0"},
                                        &Sample::Type(),
                                        {Member("Extra", &Derived::Extra, DataClassFieldInfo{.Id = "x"})}};
        return type;
    }
    std::optional<std::string> Extra;
};

// A class whose only member is an enumeration too long to register.
class Worded : public BaseDataClass {
public:
    // The descriptor gives no Type, so a registration has to measure the names of the enumeration.
    static const DataClassType& Type() {
        static const DataClassType type{"QX.Analytics.Tests.Worded",
                                        DataClassInfo{"W", "9.3", "1.0"},
                                        &BaseDataClass::Type(),
                                        {Member("Word", &Worded::Word, DataClassFieldInfo{.Id = "1"})}};
        return type;
    }
    Wordy Word = Wordy::Long;
};

// Returns a copy of the exception as an E, which lets a test check both its text and its status.
// An exception of another type is not caught here and fails the test by itself.
template <class E, class F>
E Caught(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e;
    }
    // Does not leave the function, so a value is still needed below. The macros that do leave work
    // only in functions returning void.
    ADD_FAILURE() << "no failure of the expected kind";
    return E("");
}

// Count has an empty Name and is listed under its member name; Maybe is nullable because its C++
// type is optional, despite Nullable = false. V, DT and Untracked do not appear.
TEST(DataClassRegistration, FieldsInMemberOrderWithNamesAndTypesFromTheDescriptorOrTheMember) {
    EXPECT_EQ(DataClassTypeJsonSerializer::ToJson(Sample::Type()),
              R"x({"name":"SampleClass","id":"9.1","version":"1.5","fields":[)x"
              R"x({"id":"t","name":"Title","nullable":"false","type":"varchar(8)"},)x"
              R"x({"id":"n","name":"note/text","nullable":"true","type":"nvarchar(4)"},)x"
              R"x({"id":"c","name":"Count","nullable":"false","type":"integer"},)x"
              R"x({"id":"m","name":"Maybe","nullable":"true","type":"integer"},)x"
              R"x({"id":"s","name":"Color","nullable":"false","type":"varchar(16)"},)x"
              R"x({"id":"w","name":"When","nullable":"false","type":"datetime"},)x"
              R"x({"id":"b","name":"Big","nullable":"false","type":"long"},)x"
              R"x({"id":"u","name":"Small","nullable":"false","type":"uint32"},)x"
              R"x({"id":"h","name":"Huge","nullable":"false","type":"custom"},)x"
              R"x({"id":"r","name":"Ratio","nullable":"false","type":"double"},)x"
              R"x({"id":"f","name":"Flag","nullable":"false","type":"varchar(32)"}]})x");
    // Own members first, then the base class's.
    auto fields = DataClassTypeJsonSerializer::GenerateFields(Derived::Type());
    // Extra plus the 11 described members of Sample. ASSERT stops the test here, before an empty
    // list is indexed.
    ASSERT_EQ(fields.size(), 12u);
    EXPECT_EQ(fields.front().id, "x");
    EXPECT_EQ(fields[1].id, "t");
}

TEST(DataClassRegistration, TextsWithBackslashesAndQuotesStayReadableJson) {
    // The name holds one backslash, then two. In the JSON they become two and four, while the
    // slash in the id stays as it is.
    DataClassMetadata record{"C:\\Kaviro\\\\x", "a/b", "\"2\"", {}};
    std::string json = DataClassTypeJsonSerializer::GenerateJson(record);
    EXPECT_EQ(json, R"x({"name":"C:\\Kaviro\\\\x","id":"a/b","version":"\"2\"","fields":[]})x");
    // Reading the text back must give the original name, which shows that nothing was escaped
    // twice.
    EXPECT_EQ(ParseJson(json)["name"], "C:\\Kaviro\\\\x");
    // A default record has no texts, so they come out as null, and its field list is an empty
    // array rather than null.
    EXPECT_EQ(DataClassTypeJsonSerializer::GenerateJson(DataClassMetadata{}),
              R"x({"name":null,"id":null,"version":null,"fields":[]})x");
}

// The cases cover no members at all, exact powers of two (1 and 256), which stay as they are, and
// lengths in between, such as 5, which goes up to 8.
TEST(DataClassRegistration, EnumerationsTakeThePowerOfTwoThatHoldsTheirLongestName) {
    struct Case {
        std::size_t longest;
        std::string type;
    } cases[] = {{0, "varchar(0)"},  {1, "varchar(1)"},     {3, "varchar(4)"},    {5, "varchar(8)"},
                 {9, "varchar(16)"}, {100, "varchar(128)"}, {256, "varchar(256)"}};
    for (const auto& c : cases) {
        std::string name(c.longest, 'e');
        EnumDescription description{"QX.E", {}};
        // The short name "A" comes first, so the result depends on the longest member and not on
        // the first one.
        if (c.longest > 0) description.Members = {{0, "A"}, {1, name}};
        EXPECT_EQ(DataClassTypeJsonSerializer::ParseType({ValueKind::Enumeration, false, &description}), c.type)
            << c.longest;
    }
    // Goes through ToJson, to show that the error raised while a field type is worked out reaches
    // the caller unchanged.
    auto e = Caught<EnumTooLongException>([] { DataClassTypeJsonSerializer::ToJson(Worded::Type()); });
    EXPECT_STREQ(e.what(), "Length of maximum enum member in QX.Analytics.Tests.Wordy cannot exceed 256");
    EXPECT_EQ(ExceptionToErrorCode::Map(e), AnalyticsResult::EnumTooLong);
}

TEST(DataClassRegistration, OnlyDescribedDataClassesRegister) {
    auto e = Caught<ArgumentException>([] { DataClassTypeJsonSerializer::ToJson(NotADataClass()); });
    EXPECT_STREQ(e.what(), "dataClassType needs to be a subclass of type BaseDataClass");
    // The base class is not a subclass of itself, so it cannot be registered either.
    EXPECT_THROW(DataClassTypeJsonSerializer::ToJson(BaseDataClass::Type()), ArgumentException);
    // Creating the instance is enough to fail; no serializer is called.
    auto created = Caught<std::runtime_error>([] { Undescribed u; });
    EXPECT_STREQ(created.what(), "DataClassInfo not defined for the derived class");
    EXPECT_EQ(ExceptionToErrorCode::Map(created), AnalyticsResult::GenericError);
}

TEST(DataClassEvent, VersionAndDateTimeFirstThenByOrderEachValueByItsKind) {
    Velmo::Testing::ManualClockScope clock;
    // Set before the instance is created, so that DT has a fixed text instead of the time of the
    // run.
    clock->SetWallTime(MakeLocalDateTime(2024, 1, 2, 3, 4, 5));
    Sample s;
    // The version of an instance is the third text of its class descriptor.
    EXPECT_EQ(s.Version, "1.5");
    // Count is declared third but has Order 5, which puts it before the members with the default
    // Order. Note and Maybe are absent and leave no trace.
    EXPECT_EQ(DataClassJsonSerializer::ToJson(s),
              R"x({"V":"1.5","DT":"20240102T030405","c":-3,"t":"a","s":"Crimson","w":"20210305T140709",)x"
              R"x("b":1,"u":2,"h":3,"r":0.5,"f":True})x");
    s.Note = "";
    s.Maybe = 7;
    // No member of Shade has the value 9, so there is no name to write.
    s.Color = static_cast<Shade>(9);
    // The text is q, a quote, a backslash and a slash; the first two of these marks are escaped
    // and the slash is not.
    s.Title = "q\"\\/";
    EXPECT_EQ(DataClassJsonSerializer::ToJson(s),
              R"x({"V":"1.5","DT":"20240102T030405","c":-3,"t":"q\"\\/","m":7,"s":"9","w":"20210305T140709",)x"
              R"x("b":1,"u":2,"h":3,"r":0.5,"f":True})x")
        << "an empty nullable text is left out; a value no member names is its number";
}

TEST(DataClassEvent, ARequiredTextWithoutValueFailsTheWholeEvent) {
    // Absent and empty must give the same error.
    for (std::optional<std::string> title : {std::optional<std::string>(), std::optional<std::string>("")}) {
        Sample s;
        s.Title = title;
        auto e = Caught<ArgumentException>([&] { DataClassJsonSerializer::ToJson(s); });
        EXPECT_STREQ(e.what(), "Property Title cannot be null or empty");
        EXPECT_EQ(ExceptionToErrorCode::Map(e), AnalyticsResult::ArgumentError);
    }
    // Called directly, since the event serializer skips absent values before it gets here.
    EXPECT_THROW(DataClassJsonSerializer::GetKeyPairJson("k", FieldValue()), ArgumentNullException);
}

TEST(JsonHelper, EscapesQuotesBackslashesAndControlCharactersOnly) {
    // The hex escape stands at the end of the literal because it would take in any hex digits that
    // follow.
    EXPECT_EQ(JsonHelper::Escape("a\"b\\c\td\x01"), "a\\\"b\\\\c\\td\\u0001");
    // \x0b and \x1f have no short form, so they are written with four upper-case hex digits.
    EXPECT_EQ(JsonHelper::Escape("\b\n\f\r\x0b\x1f"), "\\b\\n\\f\\r\\u000B\\u001F");
    // Neither the slash, nor characters outside ASCII, nor 0x7F changes: the limit for control
    // characters is 0x20.
    EXPECT_EQ(JsonHelper::Escape("a/b \u00e9\u4e2d\x7f"), "a/b \u00e9\u4e2d\x7f");
    EXPECT_EQ(JsonHelper::Escape(std::nullopt), "");
    EXPECT_EQ(JsonHelper::Escape(""), "");
}

TEST(DataClassValidators, TextMembersNeedAVarcharTypeOfTheirClassItself) {
    EXPECT_NO_THROW(DataClassValidators::ValidateMetaData(Sample::Type())) << "nvarchar(4) holds varchar(4)";
    // Derived's own text member has no Type; Sample's inherited ones are not its to check.
    auto missing =
        Caught<StringTypeNotSpecifiedException>([] { DataClassValidators::ValidateMetaData(Derived::Type()); });
    // The two spaces stand around the missing Name of Extra.
    EXPECT_STREQ(missing.what(),
                 "The string field  in QX.Analytics.Tests.Derived does not have a Type specified in its "
                 "DataClassFieldInfo");
    EXPECT_EQ(ExceptionToErrorCode::Map(missing), AnalyticsResult::StringTypeNotSpecified);

    // Each text lacks one part of the form: the parentheses, the digits, a number in place of x,
    // or the word itself. The last is empty but present, so it counts as invalid and not as
    // unspecified.
    for (const char* type : {"varchar", "varchar()", "varchar(x)", "text(10)", ""}) {
        // Borrows Sample's member pointer for the table; the metadata check reads no instance, so
        // none of this class is needed.
        DataClassType invalid{
            "QX.Analytics.Tests.Invalid",
            DataClassInfo{"I", "1", "1"},
            &BaseDataClass::Type(),
            {Member("Title", &Sample::Title, DataClassFieldInfo{.Id = "t", .Name = "title", .Type = type})}};
        auto e = Caught<StringTypeInvalidException>([&] { DataClassValidators::ValidateMetaData(invalid); });
        EXPECT_STREQ(e.what(),
                     "The string field title in QX.Analytics.Tests.Invalid does not have a valid Type specified")
            << type;
        EXPECT_EQ(ExceptionToErrorCode::Map(e), AnalyticsResult::StringTypeInvalid);
    }
    // The first candidate has no digits and is passed over; the next one ends the search, so the 3
    // is not reached.
    EXPECT_EQ(DataClassValidators::VarcharLength("x varchar(y) varchar(12)varchar(3)"), 12);
}

TEST(DataClassValidators, AnInstancesTextsFitTheirLengthInUtf16Units) {
    Sample s;
    // Eight units in a varchar(8): the limit itself is allowed.
    s.Title = "12345678";
    // The emoji takes two units and each accented letter one, which just fills nvarchar(4).
    // Counted in UTF-8 bytes it would be 8 and fail.
    s.Note = "\U0001F600\u00e9\u00e9";  // four UTF-16 units
    EXPECT_NO_THROW(DataClassValidators::ValidateEventInstance(s));
    s.Title = "123456789";
    auto e = Caught<StringTooLongException>([&] { DataClassValidators::ValidateEventInstance(s); });
    EXPECT_STREQ(e.what(),
                 "The string property Title in QX.Analytics.Tests.Sample is set to a value greater than its specified "
                 "maximum");
    EXPECT_EQ(ExceptionToErrorCode::Map(e), AnalyticsResult::StringTooLong);
    // The same instance could not be written as an event, because Title is required there; this
    // check looks only at lengths.
    s.Title = std::nullopt;
    EXPECT_NO_THROW(DataClassValidators::ValidateEventInstance(s)) << "an absent text has length 0";
}

TEST(ExceptionToErrorCode, ArgumentErrorsAreTwoAndEverythingElseOne) {
    EXPECT_EQ(ExceptionToErrorCode::Map(ArgumentNullException("x")), AnalyticsResult::ArgumentError);
    EXPECT_STREQ(ArgumentNullException("x").what(), "Value cannot be null. (Parameter 'x')");
    // The standard library's own argument error is treated like the ones defined here.
    EXPECT_EQ(ExceptionToErrorCode::Map(std::invalid_argument("x")), AnalyticsResult::ArgumentError);
    EXPECT_EQ(ExceptionToErrorCode::Map(std::overflow_error("x")), AnalyticsResult::GenericError);
    // The thrown value is an int, not a std::exception, and must still get a status.
    EXPECT_EQ(ExceptionToErrorCode::Map(std::make_exception_ptr(42)), AnalyticsResult::GenericError);
}

}  // namespace
}  // namespace QX::Analytics::Tests

#pragma once
// The two texts built from a data class's table: the registration JSON (the class, for the agent) and the
// event JSON (one instance, keyed by field ids).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analytics/library/DataClass.h"

namespace QX::Analytics {

class JsonHelper {
public:
    // Escapes a text for use inside a JSON string: \b \t \n \f \r, \" and \\, other characters below 32 as
    // \uXXXX (upper-case hex); everything else (the slash, non-ASCII) as it is. Absent or empty: "".
    static std::string Escape(std::optional<std::string_view> text);
};

// One field of a registration.
struct DataClassField {
    std::string id;
    std::optional<std::string> name;
    std::string nullable;  // "true" or "false"
    std::optional<std::string> type;
};

// A registration: the class and its fields.
struct DataClassMetadata {
    std::optional<std::string> name;
    std::optional<std::string> id;
    std::optional<std::string> version;
    std::vector<DataClassField> fields;
};

class DataClassTypeJsonSerializer {
public:
    // The registration JSON of a data class. Throws ArgumentException for a type that is no data class,
    // EnumTooLongException for an enumeration member too long to register.
    static std::string ToJson(const DataClassType& dataClassType);
    // The agent type name of a value type: "integer", "long", "double", "datetime", "uint32", "uint64",
    // varchar(N) for an enumeration, else "varchar(32)".
    static std::string ParseType(const ValueType& type);
    // True for the ids of BaseDataClass's members, which are not registered.
    static bool InSkipList(std::string_view id);
    static std::vector<DataClassField> GenerateFields(const DataClassType& dataClassType);
    // Compact JSON, members in the record's order, absent texts as null, the slash unescaped.
    static std::string GenerateJson(const DataClassMetadata& record);
    static const std::optional<DataClassInfo>& GetClassInfo(const DataClassType& dataClassType);
};

class DataClassJsonSerializer {
public:
    // The event JSON of one instance: its described members sorted by Order (then declaration order).
    // Throws ArgumentException "Property NAME cannot be null or empty" for a required text without a value.
    static std::string ToJson(const BaseDataClass& instance);
    // "key":value, the value written by its kind. Throws ArgumentNullException for an absent value.
    static std::string GetKeyPairJson(std::string_view key, const FieldValue& value);
};

}  // namespace QX::Analytics

/*
 * Reads the member table of a data class in two ways: over the type to describe its fields, and
 * over an instance to write its values. For a registration, ToJson checks the type, GenerateFields
 * turns the described members into plain records, and GenerateJson hands them to the JSON library,
 * which does the quoting. For an event the text is put together by hand: the members are sorted,
 * each value is read from the instance, and GetKeyPairJson appends it, passing string values
 * through JsonHelper::Escape. No state is kept between calls, and a failure is thrown, so no
 * partial text comes back.
 */
#include "analytics/library/DataClassSerializers.h"

#include <algorithm>
#include <bit>

#include <fmt/format.h>

#include "analytics/library/AnalyticsExceptions.h"
#include "platform/core/Text.h"
#include "platform/json/Json.h"

namespace QX::Analytics {

namespace Text = ::Velmo::Platform::Text;
using ::Velmo::Platform::Json;

std::string JsonHelper::Escape(std::optional<std::string_view> text) {
    std::string out;
    if (!text) return out;
    // The input size is a lower bound, since an escape only adds characters; the string grows
    // further when there are any.
    out.reserve(text->size());
    for (char c : *text) {
        switch (c) {
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20)
                    out += fmt::format("\\u{:04X}", static_cast<unsigned>(static_cast<unsigned char>(c)));
                else
                    out += c;
        }
    }
    return out;
}

namespace {

// Reads Field without a check, so callers drop members without a descriptor first. Either flag is
// enough: an optional number stays nullable even if its descriptor says Nullable = false.
bool IsNullable(const DataClassMember& member) { return member.Field->Nullable || member.Type.Optional; }

// Lengths are counted in UTF-16 units, the same measure the validators use for texts. A longest
// name of 9 units gives varchar(16).
std::string EnumerationType(const EnumDescription& description) {
    std::size_t longest = 0;
    for (const auto& [value, name] : description.Members)
        longest = std::max(longest, ::Velmo::Platform::Utf16Length(name));
    // The smallest power of two that holds the longest name; no members give 0.
    std::size_t size = longest == 0 ? 0 : std::bit_ceil(longest);
    // 256 is itself a power of two, so the rounded size passes it exactly when the longest name
    // does: 256 stays 256, while 257 becomes 512 and throws.
    if (size > 256)
        throw EnumTooLongException(
            Text::FormatSlots("Length of maximum enum member in {0} cannot exceed 256", {description.FullName}));
    return Text::FormatSlots("varchar({0})", {std::to_string(size)});
}

// Keeps absent and empty apart: an absent text becomes null, an empty one stays "".
Json TextOrNull(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

// An Enumeration type must come with its description, because Enum is dereferenced without a
// check. A kind that has no case of its own ends at the fallback below the switch.
std::string DataClassTypeJsonSerializer::ParseType(const ValueType& type) {
    switch (type.Kind) {
        case ValueKind::Int32:
            return "integer";
        case ValueKind::Int64:
            return "long";
        case ValueKind::Single:
        case ValueKind::Double:
            return "double";
        case ValueKind::DateTime:
            return "datetime";
        case ValueKind::UInt32:
            return "uint32";
        case ValueKind::UInt64:
            return "uint64";
        case ValueKind::Enumeration:
            return EnumerationType(*type.Enum);
        case ValueKind::Text:
        case ValueKind::Boolean:
            break;
    }
    return "varchar(32)";
}

bool DataClassTypeJsonSerializer::InSkipList(std::string_view id) { return id == "V" || id == "DT"; }

std::vector<DataClassField> DataClassTypeJsonSerializer::GenerateFields(const DataClassType& dataClassType) {
    std::vector<DataClassField> fields;
    for (const DataClassMember* member : dataClassType.Members()) {
        // The descriptor is tested first because the skip list needs its Id.
        if (!member->Field || InSkipList(member->Field->Id)) continue;
        const auto& info = *member->Field;
        DataClassField field;
        field.id = info.Id;
        // An empty Name counts as not given, so the member's own name takes its place.
        field.name = info.Name && !info.Name->empty() ? *info.Name : member->Name;
        // A Type in the descriptor wins for every kind of member. ParseType is then not called, so
        // an enumeration with an explicit Type is not measured at all.
        field.type = info.Type && !info.Type->empty() ? *info.Type : ParseType(member->Type);
        field.nullable = IsNullable(*member) ? "true" : "false";
        fields.push_back(std::move(field));
    }
    return fields;
}

// The order in which the pairs are listed here is their order in the text.
std::string DataClassTypeJsonSerializer::GenerateJson(const DataClassMetadata& record) {
    Json fields = Json::array();
    for (const auto& f : record.fields)
        fields.push_back(
            Json{{"id", f.id}, {"name", TextOrNull(f.name)}, {"nullable", f.nullable}, {"type", TextOrNull(f.type)}});
    Json json{{"name", TextOrNull(record.name)},
              {"id", TextOrNull(record.id)},
              {"version", TextOrNull(record.version)},
              {"fields", std::move(fields)}};
    // The writer leaves the slash as it is; bytes that are not UTF-8 become U+FFFD rather than failing.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

const std::optional<DataClassInfo>& DataClassTypeJsonSerializer::GetClassInfo(const DataClassType& dataClassType) {
    return dataClassType.Info();
}

std::string DataClassTypeJsonSerializer::ToJson(const DataClassType& dataClassType) {
    // Checked before the descriptor, so a type outside the hierarchy gets this error even if it
    // has a DataClassInfo.
    if (!dataClassType.IsDataClass())
        throw ArgumentException("dataClassType needs to be a subclass of type BaseDataClass");
    const auto& info = GetClassInfo(dataClassType);
    if (!info) throw std::runtime_error("DataClassInfo not defined for the derived class");
    DataClassMetadata record{info->Name, info->Id, info->Version, GenerateFields(dataClassType)};
    return GenerateJson(record);
}

// The visitor picks the branch by the type held in the value, not by the member's declared kind.
// An absent value throws, so callers leave such members out beforehand.
std::string DataClassJsonSerializer::GetKeyPairJson(std::string_view key, const FieldValue& value) {
    std::string out = "\"";
    out += key;
    out += "\":";
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            // Needs if constexpr: the lambda is compiled once for each alternative, and v.Name,
            // for example, would not compile for a number.
            if constexpr (std::is_same_v<V, std::monostate>) {
                throw ArgumentNullException("value");
            } else if constexpr (std::is_same_v<V, std::string>) {
                out += '"' + JsonHelper::Escape(v) + '"';
            } else if constexpr (std::is_same_v<V, LocalDateTime>) {
                out += '"' + FormatLocalDateTime(v) + '"';
            } else if constexpr (std::is_same_v<V, EnumValue>) {
                out += '"' + v.Name + '"';
            } else if constexpr (std::is_same_v<V, bool>) {
                out += Text::Bool(v);
            } else if constexpr (std::is_same_v<V, double>) {
                out += Text::Double(v);
            } else if constexpr (std::is_same_v<V, std::int64_t>) {
                out += Text::Int(v);
            } else {
                // Takes whatever alternative is left, which is the unsigned integer. A new
                // alternative in FieldValue would also land here.
                out += Text::UInt(v);
            }
        },
        value);
    return out;
}

std::string DataClassJsonSerializer::ToJson(const BaseDataClass& instance) {
    std::vector<const DataClassMember*> members;
    for (const DataClassMember* m : instance.ClassType().Members())
        if (m->Field) members.push_back(m);
    // The sort must be stable, so that members with equal Order keep the order of Members().
    std::stable_sort(members.begin(), members.end(), [](const DataClassMember* a, const DataClassMember* b) {
        return a->Field->Order < b->Field->Order;
    });
    std::string out = "{";
    bool first = true;
    for (const DataClassMember* member : members) {
        FieldValue value = member->Get(instance);
        // Decided by the declared kind, because an absent text holds no string and would otherwise
        // pass for any absent value and be skipped even when required.
        if (member->Type.Kind == ValueKind::Text) {
            const auto* text = std::get_if<std::string>(&value);
            bool empty = !text || text->empty();
            if (empty && !IsNullable(*member))
                throw ArgumentException("Property " + member->Name + " cannot be null or empty");
            // A nullable text without content is left out entirely, not written as null or "".
            if (empty) continue;
        } else if (std::holds_alternative<std::monostate>(value)) {
            continue;
        }
        // Reached only by members that are written, so skipped ones leave no stray comma, even at
        // the start.
        if (!first) out += ',';
        first = false;
        out += GetKeyPairJson(member->Field->Id, value);
    }
    out += '}';
    return out;
}

}  // namespace QX::Analytics

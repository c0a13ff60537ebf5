#pragma once
// Request and result records of the service SDKs, as JSON objects with fixed member names.
//
// Writing: members in the order they are added, an absent value as null, an enumeration as its number,
// bytes as Base64 text; the message is compact JSON.
//
//   Json ToJson() const { return JsonRecord().Add("path", Path).Add("deleteParentObject", deleteParentObject); }
//
// Reading (JsonRecordReader): a missing or null member leaves the field at its default; a member that does
// not convert (the invariant conversions of the reply reader) fails as the reading says: with
// JsonRecordError, whose message names the record and the member but never quotes a value, or with the
// conversion's own error.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "bridge/JsonUtils.h"
#include "platform/json/Json.h"

namespace Qx::Bridge::Client::SDKs {

using ::Velmo::Platform::Json;
using Bytes = std::vector<std::uint8_t>;
// A map read from a reply object, in the reply's member order.
template <class V>
using JsonMap = nlohmann::ordered_map<std::string, V>;

// A record that cannot be read from a reply.
class JsonRecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace RecordDetail {
template <class T>
struct IsOptional : std::false_type {};
template <class U>
struct IsOptional<std::optional<U>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class U>
struct IsVector<std::vector<U>> : std::true_type {};
}  // namespace RecordDetail

class JsonRecord {
public:
    template <class T>
    JsonRecord& Add(std::string_view name, const T& value) & {
        json_[std::string(name)] = ToValue(value);
        return *this;
    }
    template <class T>
    JsonRecord&& Add(std::string_view name, const T& value) && {
        return std::move(Add(name, value));
    }
    operator Json() && { return std::move(json_); }
    operator Json() const& { return json_; }

    // One value as it stands in a record.
    template <class T>
    static Json ToValue(const T& value) {
        if constexpr (std::is_same_v<T, Json>) {
            return value;
        } else if constexpr (std::is_same_v<T, Bytes>) {
            return ::Velmo::Platform::Base64Encode(
                std::string_view(reinterpret_cast<const char*>(value.data()), value.size()));
        } else if constexpr (std::is_enum_v<T>) {
            return static_cast<std::underlying_type_t<T>>(value);
        } else if constexpr (RecordDetail::IsOptional<T>::value) {
            return value ? ToValue(*value) : Json();
        } else if constexpr (RecordDetail::IsVector<T>::value) {
            Json array = Json::array();
            for (const auto& item : value) array.push_back(ToValue(item));
            return array;
        } else if constexpr (requires { value.ToJson(); }) {
            return value.ToJson();
        } else {
            return Json(value);
        }
    }

    // The compact text a record is sent as (invalid UTF-8 in a text becomes U+FFFD).
    static std::string Serialize(const Json& record) {
        return record.dump(-1, ' ', false, Json::error_handler_t::replace);
    }

private:
    Json json_ = Json::object();
};

// What a record reader does with a member that does not convert, and with a value that is no object.
enum class ReadFailure {
    // JsonRecordError naming the record and the member, never the value: "A <record> must be a JSON
    // object.", "The member "<name>" of <record> cannot be read."
    Wrapped,
    // The conversion's own Utils::ResultConversionError as it is ("A JSON string cannot be converted to
    // Boolean."); a value that is no object: "A JSON <kind> cannot be converted to a record."
    PassedThrough,
};

// How a record reader reads: its failures, and how it matches member names (exactly; with SameName, an
// exact match first and then the first member SameName accepts).
struct RecordReading {
    ReadFailure Failure = ReadFailure::Wrapped;
    bool (*SameName)(std::string_view, std::string_view) = nullptr;
};

// Reads the members of one record from a JSON object. A missing or null member leaves the field as it is;
// a member that is there is converted by the reply reader's invariant conversions: texts, booleans,
// integers and doubles, enumerations as their numbers (a number outside the enumeration is kept),
// std::optional<U> as U, std::vector<U> from an array of U, and Json as it stands.
class JsonRecordReader {
public:
    // Fails unless `json` is an object.
    JsonRecordReader(const Json& json, std::string_view recordName, RecordReading reading = {})
        : json_(json), record_(recordName), reading_(reading) {
        if (json.is_object()) return;
        if (reading_.Failure == ReadFailure::PassedThrough)
            throw Utils::ResultConversionError(std::string("A JSON ") + json.type_name() +
                                               " cannot be converted to a record.");
        throw JsonRecordError("A " + record_ + " must be a JSON object.");
    }

    // A reader whose failures are the conversions' own (ReadFailure::PassedThrough).
    static JsonRecordReader PassingFailuresThrough(const Json& json, std::string_view recordName) {
        return JsonRecordReader(json, recordName, {ReadFailure::PassedThrough});
    }

    // The member, or null when it is missing.
    const Json& Member(std::string_view name) const {
        static const Json null;
        if (auto it = json_.find(name); it != json_.end()) return *it;
        if (reading_.SameName)
            for (auto it = json_.begin(); it != json_.end(); ++it)
                if (reading_.SameName(it.key(), name)) return *it;
        return null;
    }

    template <class T>
    void Read(std::string_view name, T& out) const {
        const Json& m = Member(name);
        if (m.is_null()) return;
        if (reading_.Failure == ReadFailure::PassedThrough) {
            out = ValueOf<T>(m);
            return;
        }
        try {
            out = ValueOf<T>(m);
        } catch (const std::exception&) {
            Fail(name);
        }
    }

    // Reads a record's field: reader.Field<std::int32_t>("result", 99).
    template <class T>
    T Field(std::string_view name, T fallback = T{}) const {
        Read(name, fallback);
        return fallback;
    }

    // Fails naming the member (as the reading's failure would).
    [[noreturn]] void Fail(std::string_view name) const {
        throw JsonRecordError("The member \"" + std::string(name) + "\" of " + record_ + " cannot be read.");
    }

    // One non-null value converted to T.
    template <class T>
    static T ValueOf(const Json& m) {
        static_assert(!std::is_same_v<T, Bytes>, "bytes travel as Base64 text: read them as text");
        if constexpr (std::is_same_v<T, Json>) {
            return m;
        } else if constexpr (std::is_enum_v<T>) {
            return static_cast<T>(ValueOf<std::underlying_type_t<T>>(m));
        } else if constexpr (RecordDetail::IsOptional<T>::value) {
            return ValueOf<typename T::value_type>(m);
        } else if constexpr (RecordDetail::IsVector<T>::value) {
            using U = typename T::value_type;
            if (!m.is_array())
                throw Utils::ResultConversionError(
                    std::string("A JSON ") + m.type_name() + " cannot be converted to an array of " +
                    std::string(Utils::ResultKindName(Utils::ResultTraits<U>::Kind)) + ".");
            T items;
            for (const Json& item : m) items.push_back(ValueOf<U>(item));
            return items;
        } else {
            return Utils::ConvertResultValue(m, Utils::ResultTraits<T>::Kind).template get<T>();
        }
    }

private:
    const Json& json_;
    std::string record_;
    RecordReading reading_;
};

}  // namespace Qx::Bridge::Client::SDKs

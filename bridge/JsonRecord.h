#pragma once
// Request and result records of the service SDKs, as JSON objects with fixed member names.
//
// Writing: members in the order they are added, an absent value as null, an enumeration as its number,
// bytes as Base64 text; the message is compact JSON.
//
//   Json ToJson() const { return JsonRecord().Add("path", Path).Add("deleteParentObject", deleteParentObject); }
//
// Reading: a missing or null member leaves the field at its default; a member that does not convert
// (the invariant conversions of the reply reader) fails with JsonRecordError, whose message names the
// record and the member but never quotes a value.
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
        } else if constexpr (IsOptional<T>::value) {
            return value ? ToValue(*value) : Json();
        } else if constexpr (IsVector<T>::value) {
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
    template <class T>
    struct IsOptional : std::false_type {};
    template <class U>
    struct IsOptional<std::optional<U>> : std::true_type {};
    template <class T>
    struct IsVector : std::false_type {};
    template <class U>
    struct IsVector<std::vector<U>> : std::true_type {};

    Json json_ = Json::object();
};

// Reads the members of one record from a JSON object.
class JsonRecordReader {
public:
    // Fails unless `json` is an object.
    JsonRecordReader(const Json& json, std::string_view recordName) : json_(json), record_(recordName) {
        if (!json.is_object()) throw JsonRecordError("A " + record_ + " must be a JSON object.");
    }

    // The member, or null when it is missing.
    const Json& Member(std::string_view name) const {
        static const Json null;
        auto it = json_.find(name);
        return it == json_.end() ? null : *it;
    }

    void Read(std::string_view name, std::optional<std::string>& out) const {
        Convert(name, Utils::ResultKind::Text, out);
    }
    void Read(std::string_view name, bool& out) const { Convert(name, Utils::ResultKind::Boolean, out); }
    void Read(std::string_view name, std::int32_t& out) const { Convert(name, Utils::ResultKind::Int32, out); }
    void Read(std::string_view name, Json& out) const {
        if (const Json& m = Member(name); !m.is_null()) out = m;
    }
    template <class E>
    requires std::is_enum_v<E>
    void Read(std::string_view name, E& out) const {
        std::underlying_type_t<E> n{};
        Convert(name, KindOf<std::underlying_type_t<E>>(), n);
        if (!Member(name).is_null()) out = static_cast<E>(n);
    }

    // Fails naming the member.
    [[noreturn]] void Fail(std::string_view name) const {
        throw JsonRecordError("The member \"" + std::string(name) + "\" of " + record_ + " cannot be read.");
    }

private:
    template <class T>
    static constexpr Utils::ResultKind KindOf() {
        return Utils::ResultTraits<T>::Kind;
    }
    template <class T>
    void Convert(std::string_view name, Utils::ResultKind kind, T& out) const {
        const Json& m = Member(name);
        if (m.is_null()) return;
        try {
            if constexpr (std::is_same_v<T, std::optional<std::string>>)
                out = Utils::ConvertResultValue(m, kind).template get<std::string>();
            else
                out = Utils::ConvertResultValue(m, kind).template get<T>();
        } catch (const std::exception&) {
            Fail(name);
        }
    }

    const Json& json_;
    std::string record_;
};

}  // namespace Qx::Bridge::Client::SDKs

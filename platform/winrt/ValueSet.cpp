/*
 * Keeps a message as a flat list of key and value pairs, searched from the front, so insertion
 * order survives and each key occurs once. Insert is the way in for the initializer list and for
 * FromJson, which gives both the same handling of repeated keys. ToJson and FromJson convert
 * between the list and a JSON object.
 */
#include "platform/winrt/ValueSet.h"

#include <limits>
#include <stdexcept>

namespace Velmo::Platform::WinRT {

ValueSet::ValueSet(std::initializer_list<Entry> entries) {
    // A repeated key keeps its first position and ends with its last value.
    for (const auto& [key, value] : entries) Insert(key, value);
}

// The pointer leads into entries_, so a later Insert, Remove or Clear can leave it dangling.
const ValueSet::Value* ValueSet::Find(std::string_view key) const {
    for (const auto& entry : entries_)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

bool ValueSet::Insert(std::string key, Value value) {
    for (auto& entry : entries_) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return true;
        }
    }
    entries_.emplace_back(std::move(key), std::move(value));
    return false;
}

std::optional<std::string> ValueSet::LookupText(std::string_view key) const {
    const Value* v = Find(key);
    if (v == nullptr) return std::nullopt;
    if (const auto* text = std::get_if<std::string>(v)) return *text;
    return std::nullopt;
}

bool ValueSet::Remove(std::string_view key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == key) {
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

Json ValueSet::ToJson() const {
    Json out = Json::object();
    for (const auto& [key, value] : entries_) {
        // The init-capture gives the structured binding an ordinary name the lambda can hold by
        // reference.
        std::visit([&, &k = key](const auto& v) { out[k] = v; }, value);
    }
    return out;
}

std::string ValueSet::ToJsonText() const { return DumpJs(ToJson()); }

ValueSet ValueSet::FromJson(const Json& object) {
    if (!object.is_object()) throw std::invalid_argument("The message must be a JSON object.");
    ValueSet set;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const Json& v = it.value();
        if (v.is_string()) {
            set.Insert(it.key(), Value(v.get<std::string>()));
        } else if (v.is_boolean()) {
            // Unsigned numbers also count as integers, so they are kept out here and range-checked
            // in the next branch.
            set.Insert(it.key(), Value(v.get<bool>()));
        } else if (v.is_number_integer() && !v.is_number_unsigned()) {
            set.Insert(it.key(), Value(v.get<std::int64_t>()));
        } else if (v.is_number_unsigned()) {
            auto u = v.get<std::uint64_t>();
            // 9223372036854775807 still fits and stays an integer; 9223372036854775808 becomes a
            // double, where large values can lose low digits.
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                set.Insert(it.key(), Value(static_cast<std::int64_t>(u)));
            else
                set.Insert(it.key(), Value(static_cast<double>(u)));
        } else if (v.is_number_float()) {
            set.Insert(it.key(), Value(v.get<double>()));
        } else {
            // Null, arrays and nested objects end here; the partly filled set is discarded with
            // the exception.
            throw std::invalid_argument("Every value of the message must be a text, a boolean or a number.");
        }
    }
    return set;
}

std::string ToJsonText(const std::optional<ValueSet>& message) { return message ? message->ToJsonText() : "null"; }

}  // namespace Velmo::Platform::WinRT

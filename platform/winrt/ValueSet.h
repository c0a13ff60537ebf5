#pragma once
// The message of an app-service request or reply: string keys in the order they were first inserted, each
// holding a text, a boolean or a number. Keys compare ordinally (case-sensitive).
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/json/Json.h"

namespace Velmo::Platform::WinRT {

class ValueSet {
public:
    using Value = std::variant<std::string, bool, std::int64_t, double>;
    using Entry = std::pair<std::string, Value>;

    ValueSet() = default;
    ValueSet(std::initializer_list<Entry> entries);

    // Stores value under key; an existing key keeps its place and gets the new value. True when it replaced.
    bool Insert(std::string key, Value value);
    // One overload per kind, so that a boolean or a fraction is never converted to another kind.
    bool Insert(std::string key, std::string text) { return Insert(std::move(key), Value(std::move(text))); }
    bool Insert(std::string key, const char* text) { return Insert(std::move(key), Value(std::string(text))); }
    bool Insert(std::string key, bool flag) { return Insert(std::move(key), Value(flag)); }
    bool Insert(std::string key, std::int64_t number) { return Insert(std::move(key), Value(number)); }
    bool Insert(std::string key, int number) {
        return Insert(std::move(key), Value(static_cast<std::int64_t>(number)));
    }
    bool Insert(std::string key, double number) { return Insert(std::move(key), Value(number)); }

    bool HasKey(std::string_view key) const { return Find(key) != nullptr; }
    // The value under key, or null when the key is absent.
    const Value* Lookup(std::string_view key) const { return Find(key); }
    // The text under key; empty when the key is absent or holds no text.
    std::optional<std::string> LookupText(std::string_view key) const;
    bool Remove(std::string_view key);
    void Clear() { entries_.clear(); }

    std::size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    // A JSON object of the keys and values in their order (texts, booleans, numbers as they are).
    Json ToJson() const;
    // Compact JSON text of ToJson, numbers written as JavaScript writes them.
    std::string ToJsonText() const;
    // The set of a JSON object whose members are texts, booleans or numbers; anything else is refused with
    // std::invalid_argument.
    static ValueSet FromJson(const Json& object);

    bool operator==(const ValueSet&) const = default;

private:
    const Value* Find(std::string_view key) const;
    std::vector<Entry> entries_;
};

// Compact JSON text of a message that may be absent: "null" when there is none.
std::string ToJsonText(const std::optional<ValueSet>& message);

}  // namespace Velmo::Platform::WinRT

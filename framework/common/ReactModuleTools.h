#pragma once
// Shared conventions of every native module: how a failed method rejects its promise, and how an
// enumeration is published to the JavaScript as named integer constants.
#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "platform/react/ReactPackage.h"
#include "platform/react/ReactPromise.h"

namespace QX::AppFramework::Common {

using ::Velmo::Platform::React::ConstantWriter;
using ::Velmo::Platform::React::ReactError;
using ::Velmo::Platform::React::ReactPromiseBase;

// The general error a rejection carries; its nested error is the one that was passed in.
class ModuleMethodException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class E>
struct EnumMember {
    E value;
    std::string_view name;
};

// Names of an enumeration published with RegisterEnum. Specialise for each such enumeration:
//   template <> struct EnumTraits<Kind> {
//       static constexpr std::string_view Name = "Kind";
//       static constexpr std::array<EnumMember<Kind>, 2> Members{{{Kind::A, "A"}, {Kind::B, "B"}}};
//   };
template <class E>
struct EnumTraits;

class ReactModuleTools {
public:
    // Rejects with prefix + ": " + the error's message; the rejection's error nests the given one.
    static void Reject(std::string_view prefix, std::exception_ptr error, const ReactPromiseBase& promise);
    static void Reject(std::string_view prefix, const std::exception& error, const ReactPromiseBase& promise);

    // One constant "{0}_{1}" (type name, member name) per member, in ascending order of value.
    template <class E>
    static void RegisterEnum(ConstantWriter& writer) {
        static_assert(std::is_enum_v<E> && std::is_same_v<std::underlying_type_t<E>, std::int32_t>,
                      "RegisterEnum takes enumerations over a signed 32-bit integer");
        std::vector<EnumMember<E>> members(EnumTraits<E>::Members.begin(), EnumTraits<E>::Members.end());
        // The platform lists values by their unsigned magnitude.
        std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) {
            return static_cast<std::uint32_t>(a.value) < static_cast<std::uint32_t>(b.value);
        });
        for (const auto& m : members) {
            writer.WritePropertyName(fmt::format("{0}_{1}", EnumTraits<E>::Name, m.name));
            writer.WriteInt64(static_cast<std::int64_t>(static_cast<std::int32_t>(m.value)));
        }
    }
};

}  // namespace QX::AppFramework::Common

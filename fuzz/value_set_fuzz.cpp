// Any app-service message text (as given to velmo --app-service): a value set or a clear failure.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "platform/json/Json.h"
#include "platform/winrt/ValueSet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto json = ::Velmo::Platform::TryParseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!json) return 0;
    try {
        auto set = ::Velmo::Platform::WinRT::ValueSet::FromJson(*json);
        (void)set.ToJsonText();
    } catch (const std::exception&) {}
    return 0;
}

// Any machine profile text: the service simulator serves it or names what is wrong, and the device list,
// the sign-in rules, Windows Hello and the serial number are read or refused; never a crash.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "bridge/sdks/corvelglobal/DataAccess.h"
#include "platform/json/Json.h"
#include "platform/winrt/KeyCredentialManager.h"
#include "platform/winrt/SmbiosInformation.h"
#include "platform/winrt/WebAuthenticationBroker.h"
#include "tools/ServiceSimulator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto profile = ::Velmo::Platform::TryParseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!profile) return 0;
    try {
        // Folders a profile names are found relative to it: the sample's folder, so the sample's data is found.
        // The simulator reads there and writes nothing until it serves.
        ::Velmo::Tools::ServiceSimulator simulator(*profile, VELMO_FUZZ_PROFILE_FOLDER);
    } catch (const std::exception&) {}
    try {
        (void)Qx::Bridge::SDKs::CorvelGlobalSdk::Access::DataAccess::DevicesOfProfile(*profile);
    } catch (const std::exception&) {}
    try {
        namespace WinRT = ::Velmo::Platform::WinRT;
        (void)WinRT::WebAuthenticationBroker::ResultOfProfile(*profile, "https://login.qx.example/authorize");
    } catch (const std::exception&) {}
    (void)::Velmo::Platform::WinRT::KeyCredentialManager::IsSupportedByProfile(*profile);
    (void)::Velmo::Platform::WinRT::SmbiosInformation::SerialNumberOfProfile(*profile);
    return 0;
}

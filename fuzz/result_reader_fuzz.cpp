// Any service reply read as each kind of "result": a value or an HsaClientException, never a crash.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "bridge/HsaEventSource.h"
#include "bridge/JsonUtils.h"

namespace {
struct QuietSource : Qx::Bridge::Logging::IHsaEventSource {
    std::string ClientId() override { return "fuzz"; }
    void Info(std::string_view) override {}
    void Warn(std::string_view) override {}
    void Error(std::string_view) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Qx::Bridge::Client;
    static QuietSource source;
    RpcClientResult reply{0, std::string(reinterpret_cast<const char*>(data), size)};
    for (int k = 0; k <= static_cast<int>(Utils::ResultKind::Array); ++k) {
        try {
            (void)Utils::JsonUtils::ReadResult(&source, "Fuzz", reply, "result", static_cast<Utils::ResultKind>(k));
        } catch (const std::exception&) {}
    }
    return 0;
}

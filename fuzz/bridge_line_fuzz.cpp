// Any line into the message bridge: one answer, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/common/ModuleBuilder.h"
#include "platform/react/MessageBridge.h"

namespace {
// The one module the fuzzed lines can reach. Its parameters, any JSON value and an optional
// integer, put the argument conversion to work before the value is sent back.
struct Echo {
    static void Register(QX::AppFramework::Common::ModuleBuilder<Echo>& m) {
        m.Promise("echo", &Echo::Run, "Echo.Run error");
    }
    void Run(::Velmo::Platform::Json value, std::optional<std::int32_t>,
             ::Velmo::Platform::React::ReactPromise<::Velmo::Platform::Json> p) {
        p.Resolve(value);
    }
};

// The bridge comes before the instance, whose construction already takes the bridge's event sink.
struct Host {
    ::Velmo::Platform::React::MessageBridge bridge{[](const std::string&) {}};
    ::Velmo::Platform::React::ReactInstance instance{{},
                                                     {std::make_shared<QX::AppFramework::Common::PackageProvider>(
                                                         "Fuzz",
                                                         [](::Velmo::Platform::React::IReactPackageBuilder& b) {
                                                             QX::AppFramework::Common::AddModule<Echo>(b, "Echo");
                                                         })},
                                                     bridge.MakeEventSink()};
    Host() {
        instance.Load();
        bridge.Attach(&instance);
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built at the first input and never deleted, so later inputs reuse the loaded instance.
    static Host* host = new Host();
    host->bridge.HandleLine(std::string_view(reinterpret_cast<const char*>(data), size));
    // Waits for the work this line started, so that a crash is charged to the input that caused it
    // and not to the next one.
    host->bridge.WaitIdle();
    return 0;
}

// Any line into the message bridge of an instance with the in-house views, a few of each kind shown: one
// answer, never a crash, whatever the "ui" request, its props or its input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/react/MessageBridge.h"
#include "platform/react/ReactInstance.h"
#include "ui/tessal/ReactPackageProvider.h"

namespace {
struct Host {
    ::Velmo::Platform::React::MessageBridge bridge{[](const std::string&) {}};
    std::unique_ptr<::Velmo::Platform::React::ReactInstance> instance;
    Host() {
        setenv("VELMO_PACKAGE_DIR", VELMO_FUZZ_PACKAGE_DIR, 1);
        instance = std::make_unique<::Velmo::Platform::React::ReactInstance>(
            ::Velmo::Platform::React::ReactInstanceSettings{},
            std::vector<std::shared_ptr<::Velmo::Platform::React::IReactPackageProvider>>{
                QX::ReactNativeTessal::MakeReactPackageProvider()},
            bridge.MakeEventSink());
        instance->Load();
        bridge.Attach(instance.get());
        int tag = 2;
        for (const char* view :
             {"RCTButtonView", "RCTIconButtonView", "RCTHyperlinkButtonView", "RCTCheckboxView", "RCTRadioButtonView",
              "RCTSwitchView", "RCTSliderView", "RCTDropdownView", "RCTAccessibleView", "RCTPathIconView",
              "RCTSvgImageView", "RCTAcrylicView", "RCTDropShadowPanelView"}) {
            auto t = std::to_string(tag++);
            bridge.HandleLine(R"({"id":0,"ui":"create","tag":)" + t + R"(,"view":")" + view + R"("})");
            bridge.HandleLine(R"({"id":0,"ui":"addChild","parent":1,"tag":)" + t + "}");
        }
        // A draggable view (20) with a child (21) that input can drag.
        for (const char* line :
             {R"({"id":0,"ui":"create","tag":20,"view":"RCTDraggableView","props":{"useInertia":true}})",
              R"({"id":0,"ui":"addChild","parent":1,"tag":20})",
              R"({"id":0,"ui":"create","tag":21,"view":"RCTAccessibleView"})",
              R"({"id":0,"ui":"addChild","parent":20,"tag":21})"})
            bridge.HandleLine(line);
        bridge.WaitIdle();
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Host* host = new Host();
    host->bridge.HandleLine(std::string_view(reinterpret_cast<const char*>(data), size));
    host->bridge.WaitIdle();
    return 0;
}

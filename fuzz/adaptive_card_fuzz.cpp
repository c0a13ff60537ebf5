// Any text read as an Adaptive Card (and rendered when it reads) and as a host configuration: a parse
// error or a card, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/adaptivecards/AdaptiveCardRenderer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace Cards = ::Velmo::Platform::AdaptiveCards;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Cards::AdaptiveCardRenderer renderer;
    try {
        renderer.HostConfig(Cards::AdaptiveHostConfig::FromJsonString(text).HostConfig);
    } catch (const Cards::AdaptiveCardParseError&) {}
    try {
        auto rendered = renderer.RenderAdaptiveCard(Cards::AdaptiveCard::FromJsonString(text).AdaptiveCard);
        (void)rendered->FrameworkElement();
    } catch (const Cards::AdaptiveCardParseError&) {}
    return 0;
}

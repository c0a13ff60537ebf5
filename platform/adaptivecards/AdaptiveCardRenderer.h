#pragma once
// The card renderer: builds an element tree of platform/xaml from a parsed card and a host
// configuration. The card's body is a vertical stack panel of its elements; its actions follow as a row
// of buttons, and a click on one raises the rendered card's Action event with that action. A card of a
// newer version than the renderer knows renders no element and says so in the errors.
#include <memory>
#include <string>
#include <vector>

#include "platform/adaptivecards/AdaptiveCard.h"
#include "platform/winrt/TypedEvent.h"
#include "platform/xaml/FrameworkElement.h"

namespace Velmo::Platform::AdaptiveCards {

struct AdaptiveActionEventArgs {
    ActionPtr Action;
};

class RenderedAdaptiveCard : public std::enable_shared_from_this<RenderedAdaptiveCard> {
public:
    // The card's element, or null when rendering failed (Errors says why).
    const Xaml::FrameworkElementPtr& FrameworkElement() const { return element_; }
    const std::shared_ptr<AdaptiveCard>& OriginatingCard() const { return card_; }
    const std::vector<AdaptiveWarning>& Errors() const { return errors_; }
    const std::vector<AdaptiveWarning>& Warnings() const { return warnings_; }

    // Raised on the UI thread when the user invokes one of the card's actions.
    WinRT::TypedEvent<RenderedAdaptiveCard&, AdaptiveActionEventArgs&> Action;

private:
    friend class AdaptiveCardRenderer;
    void Invoke(const ActionPtr& action);

    Xaml::FrameworkElementPtr element_;
    std::shared_ptr<AdaptiveCard> card_;
    std::vector<AdaptiveWarning> errors_;
    std::vector<AdaptiveWarning> warnings_;
};

class AdaptiveCardRenderer {
public:
    AdaptiveCardRenderer() : config_(std::make_shared<AdaptiveHostConfig>()) {}

    // The configuration the next render uses (the renderer's defaults until one is set; null restores them).
    const std::shared_ptr<AdaptiveHostConfig>& HostConfig() const { return config_; }
    void HostConfig(std::shared_ptr<AdaptiveHostConfig> config);

    // Throws std::invalid_argument for a null card.
    std::shared_ptr<RenderedAdaptiveCard> RenderAdaptiveCard(const std::shared_ptr<AdaptiveCard>& card);

private:
    std::shared_ptr<AdaptiveHostConfig> config_;
};

}  // namespace Velmo::Platform::AdaptiveCards

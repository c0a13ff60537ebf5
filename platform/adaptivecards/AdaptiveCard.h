#pragma once
// The card renderer's object model: an Adaptive Card (its JSON format, versions up to 1.5) read into
// elements and actions, and the host configuration that styles it. Supported elements: TextBlock, Image,
// Container, ColumnSet (with its Columns) and FactSet; actions: Action.OpenUrl and Action.Submit. An
// element or action of another type is skipped with a warning. Text that is not JSON, a value of the
// wrong kind, or a required member missing is a parse error (AdaptiveCardParseError).
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xaml/Values.h"

namespace Velmo::Platform::AdaptiveCards {

class AdaptiveCardParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A warning of the parser or renderer: an element skipped, a value not understood.
struct AdaptiveWarning {
    std::string StatusCode;  // "UnknownElementType", "UnknownActionElementType", "InvalidValue", ...
    std::string Message;
};

enum class TextSize { Small, Default, Medium, Large, ExtraLarge };
enum class TextWeight { Lighter, Default, Bolder };
enum class ForegroundColor { Default, Dark, Light, Accent, Good, Warning, Attention };
enum class HAlignment { Left, Center, Right };
enum class ImageSize { Auto, Stretch, Small, Medium, Large };

class IAdaptiveCardElement {
public:
    virtual ~IAdaptiveCardElement() = default;
    virtual std::string_view ElementTypeString() const = 0;
    std::string Id;
    bool IsVisible = true;
};
using ElementPtr = std::shared_ptr<IAdaptiveCardElement>;

class AdaptiveTextBlock final : public IAdaptiveCardElement {
public:
    std::string_view ElementTypeString() const override { return "TextBlock"; }
    std::string Text;
    TextSize Size = TextSize::Default;
    TextWeight Weight = TextWeight::Default;
    ForegroundColor Color = ForegroundColor::Default;
    bool IsSubtle = false;
    bool Wrap = false;
    HAlignment HorizontalAlignment = HAlignment::Left;
};

class AdaptiveImage final : public IAdaptiveCardElement {
public:
    std::string_view ElementTypeString() const override { return "Image"; }
    std::string Url;
    std::string AltText;
    ImageSize Size = ImageSize::Auto;
    HAlignment HorizontalAlignment = HAlignment::Left;
};

class AdaptiveContainer final : public IAdaptiveCardElement {
public:
    std::string_view ElementTypeString() const override { return "Container"; }
    std::vector<ElementPtr> Items;
};

class AdaptiveColumn final : public IAdaptiveCardElement {
public:
    std::string_view ElementTypeString() const override { return "Column"; }
    // "auto", "stretch", a weight ("2" or 2) or pixels ("50px").
    std::string Width = "auto";
    std::vector<ElementPtr> Items;
};

class AdaptiveColumnSet final : public IAdaptiveCardElement {
public:
    std::string_view ElementTypeString() const override { return "ColumnSet"; }
    std::vector<std::shared_ptr<AdaptiveColumn>> Columns;
};

struct AdaptiveFact {
    std::string Title;
    std::string Value;
};

class AdaptiveFactSet final : public IAdaptiveCardElement {
public:
    std::string_view ElementTypeString() const override { return "FactSet"; }
    std::vector<AdaptiveFact> Facts;
};

class IAdaptiveActionElement {
public:
    virtual ~IAdaptiveActionElement() = default;
    virtual std::string_view ActionTypeString() const = 0;
    std::string Id;
    std::string Title;
};
using ActionPtr = std::shared_ptr<IAdaptiveActionElement>;

class AdaptiveOpenUrlAction final : public IAdaptiveActionElement {
public:
    std::string_view ActionTypeString() const override { return "Action.OpenUrl"; }
    std::string Url;  // as the card gives it; the card's host decides what it may open
};

class AdaptiveSubmitAction final : public IAdaptiveActionElement {
public:
    std::string_view ActionTypeString() const override { return "Action.Submit"; }
    std::string DataJson;  // the "data" member as JSON text ("null" when absent)
};

struct AdaptiveCardVersion {
    std::uint32_t Major = 1;
    std::uint32_t Minor = 0;
    auto operator<=>(const AdaptiveCardVersion&) const = default;
    std::string ToString() const { return std::to_string(Major) + "." + std::to_string(Minor); }
};

struct AdaptiveCardParseResult;
struct AdaptiveHostConfigParseResult;

class AdaptiveCard {
public:
    // The newest card version the renderer knows.
    static constexpr AdaptiveCardVersion SupportedVersion{1, 5};

    AdaptiveCardVersion Version;
    std::vector<ElementPtr> Body;
    std::vector<ActionPtr> Actions;
    std::string FallbackText;

    // Throws AdaptiveCardParseError.
    static AdaptiveCardParseResult FromJsonString(std::string_view text);
};

struct AdaptiveCardParseResult {
    std::shared_ptr<AdaptiveCards::AdaptiveCard> AdaptiveCard;
    std::vector<AdaptiveWarning> Warnings;
};

// Fonts and the foreground colours of the default container style. Unknown members are ignored.
struct AdaptiveHostConfig {
    struct Foreground {
        Xaml::Color Default;
        Xaml::Color Subtle;
    };
    std::string FontFamily = "Segoe UI";
    double FontSizes[5] = {12, 14, 17, 21, 26};      // by TextSize
    std::uint16_t FontWeights[3] = {200, 400, 600};  // by TextWeight
    Foreground ForegroundColors[7] = {
        {Xaml::Color::FromUInt32(0xFF000000), Xaml::Color::FromUInt32(0xB2000000)},  // default
        {Xaml::Color::FromUInt32(0xFF000000), Xaml::Color::FromUInt32(0xB2000000)},  // dark
        {Xaml::Color::FromUInt32(0xFFFFFFFF), Xaml::Color::FromUInt32(0xB2FFFFFF)},  // light
        {Xaml::Color::FromUInt32(0xFF0063B1), Xaml::Color::FromUInt32(0xB20063B1)},  // accent
        {Xaml::Color::FromUInt32(0xFF54A254), Xaml::Color::FromUInt32(0xB254A254)},  // good
        {Xaml::Color::FromUInt32(0xFFC3AB23), Xaml::Color::FromUInt32(0xB2C3AB23)},  // warning
        {Xaml::Color::FromUInt32(0xFFFF0000), Xaml::Color::FromUInt32(0xB2FF0000)},  // attention
    };

    // Reads "fontFamily", "fontSizes", "fontWeights" (or the same under "fontTypes" > "default") and
    // "containerStyles" > "default" > "foregroundColors" > <colour> > "default" / "subtle".
    // Throws AdaptiveCardParseError.
    static AdaptiveHostConfigParseResult FromJsonString(std::string_view text);
};

struct AdaptiveHostConfigParseResult {
    std::shared_ptr<AdaptiveHostConfig> HostConfig;
};

}  // namespace Velmo::Platform::AdaptiveCards

/*
 * Values here are aggregates compared field by field, and their text conversions live beside them.
 * Each enumeration is paired with a table of its names through EnumNames, and one set of templates
 * turns members into text and back by searching that table. A new enumeration therefore needs its
 * members and one VELMO_XAML_ENUM_NAMES entry, with no parser of its own. Parsing an enumeration
 * reports failure as nullopt, while parsing a number, colour, thickness or corner radius throws.
 */
#pragma once
// Plain values of the element tree (colours, thicknesses, corner radii, font families, points) and its
// enumerations, each with the text forms that markup and tree descriptions use.
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "platform/winrt/Window.h"

namespace Velmo::Platform::Xaml {

// Alpha comes first, so brace initialisation reads {alpha, red, green, blue}. A default Color has
// all channels at zero and is not equal to Colors::Transparent, whose colour channels are 255.
struct Color {
    std::uint8_t A = 0, R = 0, G = 0, B = 0;
    bool operator==(const Color&) const = default;
    static Color FromArgb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {a, r, g, b}; }
    // The highest byte is alpha and each cast keeps only the low eight bits: 0xFF112233 gives A
    // 0xFF, R 0x11, G 0x22, B 0x33.
    static Color FromUInt32(std::uint32_t argb) {
        return {static_cast<std::uint8_t>(argb >> 24), static_cast<std::uint8_t>(argb >> 16),
                static_cast<std::uint8_t>(argb >> 8), static_cast<std::uint8_t>(argb)};
    }
    std::string ToString() const;  // "#AARRGGBB"
    // Markup form: "#AARRGGBB", "#RRGGBB", "#ARGB", "#RGB" or a colour name (Transparent, White, Black, ...).
    static Color Parse(std::string_view text);
};

namespace Colors {
// White with no opacity, which prints as "#00FFFFFF". Code that tests for invisibility by
// comparing with this constant misses other colours whose alpha is 0.
inline constexpr Color Transparent{0, 255, 255, 255};
inline constexpr Color Black{255, 0, 0, 0};
inline constexpr Color White{255, 255, 255, 255};
}  // namespace Colors

// Left, top, right, bottom.
struct Thickness {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    // Exact comparison of doubles, with no tolerance; a NaN side makes a thickness unequal even to
    // itself.
    bool operator==(const Thickness&) const = default;
    static Thickness Uniform(double v) { return {v, v, v, v}; }
    std::string ToString() const;                   // "1,2,3,4"
    // The single number applies to the four sides, and the pair is horizontal then vertical.
    static Thickness Parse(std::string_view text);  // "1", "1,2" or "1,2,3,4"
};

// Top-left, top-right, bottom-right, bottom-left. A negative or not-a-number corner is refused.
struct CornerRadius {
    // The order runs clockwise from the top left, so the third number is the bottom right corner.
    // Swapping the last two fields would change the meaning of each four-number text.
    double TopLeft = 0, TopRight = 0, BottomRight = 0, BottomLeft = 0;
    bool operator==(const CornerRadius&) const = default;
    static CornerRadius Uniform(double v) { return {v, v, v, v}; }
    // Construction does not check anything, because this is a plain aggregate; code that takes a
    // radius calls this to enforce the rule.
    void Validate() const;  // throws std::invalid_argument
    std::string ToString() const;
    static CornerRadius Parse(std::string_view text);
};

struct FontFamily {
    std::string Source;
    // Compares the source text as it stands, so two spellings that differ in letter case are
    // different families.
    bool operator==(const FontFamily&) const = default;
};

struct Point {
    double X = 0, Y = 0;
    bool operator==(const Point&) const = default;
};

using WinRT::Visibility;
enum class FlowDirection { LeftToRight = 0, RightToLeft = 1 };
// Vertical is zero, so a value-initialised Orientation is vertical.
enum class Orientation { Vertical = 0, Horizontal = 1 };
enum class HorizontalAlignment { Left = 0, Center = 1, Right = 2, Stretch = 3 };
enum class VerticalAlignment { Top = 0, Center = 1, Bottom = 2, Stretch = 3 };
// Numbering starts at 1: a value-initialised TextWrapping matches no member, and EnumName writes
// it as "0".
enum class TextWrapping { NoWrap = 1, Wrap = 2, WrapWholeWords = 3 };
// Center is zero here, unlike in HorizontalAlignment, so numbers must not be carried from one to
// the other.
enum class TextAlignment { Center = 0, Left = 1, Right = 2, Justify = 3, DetectFromContent = 4 };
// The values are separate bits. Underline and Strikethrough together make 3, which has no member,
// so EnumName gives "3" and parsing "3" gives nullopt.
enum class TextDecorations { None = 0, Underline = 1, Strikethrough = 2 };
enum class ClickMode { Release = 0, Press = 1, Hover = 2 };
enum class KeyboardNavigationMode { Local = 0, Cycle = 1, Once = 2 };
enum class ElementTheme { Default = 0, Light = 1, Dark = 2 };
// The numbers are part of the text interface, since EnumParseIgnoreCase accepts them: "13" means
// Auto. Renumbering would change what existing texts mean.
enum class FlyoutPlacementMode {
    Top = 0,
    Bottom = 1,
    Left = 2,
    Right = 3,
    Full = 4,
    TopEdgeAlignedLeft = 5,
    TopEdgeAlignedRight = 6,
    BottomEdgeAlignedLeft = 7,
    BottomEdgeAlignedRight = 8,
    LeftEdgeAlignedTop = 9,
    LeftEdgeAlignedBottom = 10,
    RightEdgeAlignedTop = 11,
    RightEdgeAlignedBottom = 12,
    Auto = 13,
};
enum class AcrylicBackgroundSource { HostBackdrop = 0, Backdrop = 1 };
// Windows key codes, for a few keys only. Another code can still be cast to this type; EnumName
// then writes its number.
enum class VirtualKey {
    None = 0,
    Tab = 9,
    Enter = 13,
    Escape = 27,
    Space = 32,
    Left = 37,
    Up = 38,
    Right = 39,
    Down = 40
};

// The members of an enumeration by name, in declaration order.
template <class E>
struct EnumNames;

// Specialises EnumNames for E. The braced pairs contain commas that the preprocessor takes as
// argument separators, so they arrive as variadic arguments and are joined again by __VA_ARGS__.
// The array is static because the returned span only points to it. An enumeration without this
// entry fails to compile when a name function is used on it.
#define VELMO_XAML_ENUM_NAMES(E, TYPE_NAME, ...)                                       \
    template <>                                                                        \
    struct EnumNames<E> {                                                              \
        static constexpr std::string_view TypeName = TYPE_NAME;                        \
        static std::span<const std::pair<std::string_view, E>> Members() {             \
            static constexpr std::pair<std::string_view, E> members[] = {__VA_ARGS__}; \
            return members;                                                            \
        }                                                                              \
    }

// The table is written by hand and nothing compares it with the enumeration. A member left out is
// printed as its number and is not recognised by the parsers, by name or by number.
VELMO_XAML_ENUM_NAMES(Visibility, "Windows.UI.Xaml.Visibility", {"Visible", Visibility::Visible},
                      {"Collapsed", Visibility::Collapsed});
VELMO_XAML_ENUM_NAMES(FlowDirection, "Windows.UI.Xaml.FlowDirection", {"LeftToRight", FlowDirection::LeftToRight},
                      {"RightToLeft", FlowDirection::RightToLeft});
VELMO_XAML_ENUM_NAMES(Orientation, "Windows.UI.Xaml.Controls.Orientation", {"Vertical", Orientation::Vertical},
                      {"Horizontal", Orientation::Horizontal});
VELMO_XAML_ENUM_NAMES(HorizontalAlignment, "Windows.UI.Xaml.HorizontalAlignment", {"Left", HorizontalAlignment::Left},
                      {"Center", HorizontalAlignment::Center}, {"Right", HorizontalAlignment::Right},
                      {"Stretch", HorizontalAlignment::Stretch});
VELMO_XAML_ENUM_NAMES(VerticalAlignment, "Windows.UI.Xaml.VerticalAlignment", {"Top", VerticalAlignment::Top},
                      {"Center", VerticalAlignment::Center}, {"Bottom", VerticalAlignment::Bottom},
                      {"Stretch", VerticalAlignment::Stretch});
VELMO_XAML_ENUM_NAMES(TextWrapping, "Windows.UI.Xaml.TextWrapping", {"NoWrap", TextWrapping::NoWrap},
                      {"Wrap", TextWrapping::Wrap}, {"WrapWholeWords", TextWrapping::WrapWholeWords});
VELMO_XAML_ENUM_NAMES(TextAlignment, "Windows.UI.Xaml.TextAlignment", {"Center", TextAlignment::Center},
                      {"Left", TextAlignment::Left}, {"Right", TextAlignment::Right},
                      {"Justify", TextAlignment::Justify}, {"DetectFromContent", TextAlignment::DetectFromContent});
// The type names carry the platform's own namespaces, which vary: this one belongs to
// Windows.UI.Text rather than Windows.UI.Xaml.
VELMO_XAML_ENUM_NAMES(TextDecorations, "Windows.UI.Text.TextDecorations", {"None", TextDecorations::None},
                      {"Underline", TextDecorations::Underline}, {"Strikethrough", TextDecorations::Strikethrough});
VELMO_XAML_ENUM_NAMES(ClickMode, "Windows.UI.Xaml.Controls.ClickMode", {"Release", ClickMode::Release},
                      {"Press", ClickMode::Press}, {"Hover", ClickMode::Hover});
VELMO_XAML_ENUM_NAMES(KeyboardNavigationMode, "Windows.UI.Xaml.Input.KeyboardNavigationMode",
                      {"Local", KeyboardNavigationMode::Local}, {"Cycle", KeyboardNavigationMode::Cycle},
                      {"Once", KeyboardNavigationMode::Once});
VELMO_XAML_ENUM_NAMES(ElementTheme, "Windows.UI.Xaml.ElementTheme", {"Default", ElementTheme::Default},
                      {"Light", ElementTheme::Light}, {"Dark", ElementTheme::Dark});
VELMO_XAML_ENUM_NAMES(FlyoutPlacementMode, "Windows.UI.Xaml.Controls.Primitives.FlyoutPlacementMode",
                      {"Top", FlyoutPlacementMode::Top}, {"Bottom", FlyoutPlacementMode::Bottom},
                      {"Left", FlyoutPlacementMode::Left}, {"Right", FlyoutPlacementMode::Right},
                      {"Full", FlyoutPlacementMode::Full},
                      {"TopEdgeAlignedLeft", FlyoutPlacementMode::TopEdgeAlignedLeft},
                      {"TopEdgeAlignedRight", FlyoutPlacementMode::TopEdgeAlignedRight},
                      {"BottomEdgeAlignedLeft", FlyoutPlacementMode::BottomEdgeAlignedLeft},
                      {"BottomEdgeAlignedRight", FlyoutPlacementMode::BottomEdgeAlignedRight},
                      {"LeftEdgeAlignedTop", FlyoutPlacementMode::LeftEdgeAlignedTop},
                      {"LeftEdgeAlignedBottom", FlyoutPlacementMode::LeftEdgeAlignedBottom},
                      {"RightEdgeAlignedTop", FlyoutPlacementMode::RightEdgeAlignedTop},
                      {"RightEdgeAlignedBottom", FlyoutPlacementMode::RightEdgeAlignedBottom},
                      {"Auto", FlyoutPlacementMode::Auto});
VELMO_XAML_ENUM_NAMES(AcrylicBackgroundSource, "Windows.UI.Xaml.Media.AcrylicBackgroundSource",
                      {"HostBackdrop", AcrylicBackgroundSource::HostBackdrop},
                      {"Backdrop", AcrylicBackgroundSource::Backdrop});
VELMO_XAML_ENUM_NAMES(VirtualKey, "Windows.System.VirtualKey", {"None", VirtualKey::None}, {"Tab", VirtualKey::Tab},
                      {"Enter", VirtualKey::Enter}, {"Escape", VirtualKey::Escape}, {"Space", VirtualKey::Space},
                      {"Left", VirtualKey::Left}, {"Up", VirtualKey::Up}, {"Right", VirtualKey::Right},
                      {"Down", VirtualKey::Down});

// The member's name, or its number when no member has the value.
template <class E>
std::string EnumName(E value) {
    // The first entry with the value wins, so if two members shared a number the earlier name
    // would be written.
    for (const auto& [name, v] : EnumNames<E>::Members())
        if (v == value) return std::string(name);
    return std::to_string(static_cast<long long>(value));
}

// The member of that exact name.
template <class E>
std::optional<E> EnumFromName(std::string_view name) {
    // Case matters here: "visible" does not find Visible. EnumParseIgnoreCase is the lenient
    // counterpart.
    for (const auto& [n, v] : EnumNames<E>::Members())
        if (n == name) return v;
    return std::nullopt;
}

// The enumeration's parse as the platform's enumeration parse does it ignoring case: a member name in any
// letter case, or the decimal value of a member.
template <class E>
std::optional<E> EnumParseIgnoreCase(std::string_view text);

namespace Detail {
// Declared ahead of the template below, which names these functions with arguments that do not
// depend on E and so needs them visible at its definition.
bool AsciiEqualsIgnoreCase(std::string_view a, std::string_view b);
// The value of a hexadecimal digit of either case, or -1.
int HexDigitValue(char c);
// Spaces around the number and a leading plus sign are allowed; anything else left over, or
// overflow, gives nullopt.
std::optional<long long> ParseDecimal(std::string_view text);
}  // namespace Detail

template <class E>
std::optional<E> EnumParseIgnoreCase(std::string_view text) {
    for (const auto& [n, v] : EnumNames<E>::Members())
        if (Detail::AsciiEqualsIgnoreCase(n, text)) return v;
    // Reached only when no name matched. The number must belong to a member: for
    // FlyoutPlacementMode "13" gives Auto and "14" gives nullopt.
    if (auto number = Detail::ParseDecimal(text)) {
        for (const auto& [n, v] : EnumNames<E>::Members())
            if (static_cast<long long>(v) == *number) return v;
    }
    return std::nullopt;
}

// A number for markup: the invariant decimal form; a text that is not one is refused.
double ParseMarkupDouble(std::string_view text);

}  // namespace Velmo::Platform::Xaml

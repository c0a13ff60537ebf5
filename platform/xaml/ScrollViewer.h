/*
 * Holds the two scroll bar settings as typed dependency properties, so the accessors keep no
 * fields of their own and go through GetValue and SetValue.
 */
#pragma once
// A scrolling area: a content control with the visibility of its scroll bars (nothing scrolls here; the
// values show in the tree).
#include "platform/xaml/Control.h"

namespace Velmo::Platform::Xaml {

enum class ScrollBarVisibility { Disabled = 0, Auto = 1, Hidden = 2, Visible = 3 };
// Pairs each enumerator with its text form; a new enumerator needs an entry here as well as in the
// enum.
VELMO_XAML_ENUM_NAMES(ScrollBarVisibility, "Windows.UI.Xaml.Controls.ScrollBarVisibility",
                      {"Disabled", ScrollBarVisibility::Disabled}, {"Auto", ScrollBarVisibility::Auto},
                      {"Hidden", ScrollBarVisibility::Hidden}, {"Visible", ScrollBarVisibility::Visible});

class ScrollViewer final : public ContentControl {
public:
    static constexpr std::string_view StaticTypeName = "ScrollViewer";
    // The two defaults differ: with nothing set, the vertical setting reads Visible and the
    // horizontal one Disabled.
    inline static const TypedProperty<ScrollBarVisibility> VerticalScrollBarVisibilityProperty{
        "VerticalScrollBarVisibility", "ScrollViewer", ScrollBarVisibility::Visible};
    inline static const TypedProperty<ScrollBarVisibility> HorizontalScrollBarVisibilityProperty{
        "HorizontalScrollBarVisibility", "ScrollViewer", ScrollBarVisibility::Disabled};
    // Sets the style key in the constructor, so every instance has it from the start.
    ScrollViewer() { DefaultStyleKey("ScrollViewer"); }
    std::string_view TypeName() const override { return StaticTypeName; }
    ScrollBarVisibility VerticalScrollBarVisibility() const { return GetValue(VerticalScrollBarVisibilityProperty); }
    void VerticalScrollBarVisibility(ScrollBarVisibility v) { SetValue(VerticalScrollBarVisibilityProperty, v); }
    ScrollBarVisibility HorizontalScrollBarVisibility() const {
        return GetValue(HorizontalScrollBarVisibilityProperty);
    }
    void HorizontalScrollBarVisibility(ScrollBarVisibility v) { SetValue(HorizontalScrollBarVisibilityProperty, v); }
};

}  // namespace Velmo::Platform::Xaml

/*
 * Describes an element in two independent ways. A peer object answers questions about one element:
 * its public getters are not virtual and forward to protected virtual ones, so a derived peer
 * changes an answer by overriding only the latter. Attached properties instead store values on the
 * object itself, and static accessors read and write them. The two meet only at the element, which
 * the peer refers to and the properties are set on.
 */
#pragma once
// UI Automation: the control type and class name an element's peer reports, and the automation properties
// (landmark type, heading level, localized control type) set on elements. The platform asks an element
// for its peer once (OnCreateAutomationPeer) and keeps it.
#include <memory>
#include <string>

#include "platform/xaml/DependencyProperty.h"

namespace Velmo::Platform::Xaml {

// The peer here only stores and returns a reference, so this declaration is enough; code that
// calls the element's members needs the full type.
class UIElement;

// The numbers are the platform's own, which is why they have gaps: CheckBox is 2, not 1. A new
// entry must take its platform number, not the next free one.
enum class AutomationControlType {
    Button = 0,
    CheckBox = 2,
    ComboBox = 3,
    Hyperlink = 5,
    Image = 6,
    ListItem = 7,
    Menu = 9,
    MenuItem = 11,
    RadioButton = 13,
    Slider = 15,
    Text = 20,
    Custom = 25,
    Group = 26,
    Pane = 33,
};
// This list is separate from the enum above, so a new control type has to be added in both places.
VELMO_XAML_ENUM_NAMES(AutomationControlType, "Windows.UI.Xaml.Automation.Peers.AutomationControlType",
                      {"Button", AutomationControlType::Button}, {"CheckBox", AutomationControlType::CheckBox},
                      {"ComboBox", AutomationControlType::ComboBox}, {"Hyperlink", AutomationControlType::Hyperlink},
                      {"Image", AutomationControlType::Image}, {"ListItem", AutomationControlType::ListItem},
                      {"Menu", AutomationControlType::Menu}, {"MenuItem", AutomationControlType::MenuItem},
                      {"RadioButton", AutomationControlType::RadioButton}, {"Slider", AutomationControlType::Slider},
                      {"Text", AutomationControlType::Text}, {"Custom", AutomationControlType::Custom},
                      {"Group", AutomationControlType::Group}, {"Pane", AutomationControlType::Pane});

// None is the default of the attached property below, so an object on which no landmark was set
// reads as None.
enum class AutomationLandmarkType { None = 0, Custom = 1, Form = 2, Main = 3, Navigation = 4, Search = 5 };
VELMO_XAML_ENUM_NAMES(AutomationLandmarkType, "Windows.UI.Xaml.Automation.Peers.AutomationLandmarkType",
                      {"None", AutomationLandmarkType::None}, {"Custom", AutomationLandmarkType::Custom},
                      {"Form", AutomationLandmarkType::Form}, {"Main", AutomationLandmarkType::Main},
                      {"Navigation", AutomationLandmarkType::Navigation}, {"Search", AutomationLandmarkType::Search});

// The number equals the level, so Level3 is 3, and 0 stands for no heading. The values have no
// gaps.
enum class AutomationHeadingLevel {
    None = 0,
    Level1 = 1,
    Level2 = 2,
    Level3 = 3,
    Level4 = 4,
    Level5 = 5,
    Level6 = 6,
    Level7 = 7,
    Level8 = 8,
    Level9 = 9,
};
VELMO_XAML_ENUM_NAMES(AutomationHeadingLevel, "Windows.UI.Xaml.Automation.Peers.AutomationHeadingLevel",
                      {"None", AutomationHeadingLevel::None}, {"Level1", AutomationHeadingLevel::Level1},
                      {"Level2", AutomationHeadingLevel::Level2}, {"Level3", AutomationHeadingLevel::Level3},
                      {"Level4", AutomationHeadingLevel::Level4}, {"Level5", AutomationHeadingLevel::Level5},
                      {"Level6", AutomationHeadingLevel::Level6}, {"Level7", AutomationHeadingLevel::Level7},
                      {"Level8", AutomationHeadingLevel::Level8}, {"Level9", AutomationHeadingLevel::Level9});

// Abstract: a concrete peer must supply both the control type and the class name.
class AutomationPeer {
public:
    // Virtual so that a derived peer is destroyed whole through a pointer to this base.
    virtual ~AutomationPeer() = default;
    AutomationControlType GetAutomationControlType() const { return GetAutomationControlTypeCore(); }
    std::string GetClassName() const { return GetClassNameCore(); }

protected:
    // Runs at each query, since the public getter keeps no copy of the answer.
    virtual AutomationControlType GetAutomationControlTypeCore() const = 0;
    virtual std::string GetClassNameCore() const = 0;
};

// The peer of an element: its class name is the element's type name, its control type the element's own.
class FrameworkElementAutomationPeer : public AutomationPeer {
public:
    explicit FrameworkElementAutomationPeer(UIElement& owner) : owner_(owner) {}
    // Gives a mutable element even from a const peer, because constness does not reach through the
    // reference.
    UIElement& Owner() const { return owner_; }

protected:
    AutomationControlType GetAutomationControlTypeCore() const override;
    std::string GetClassNameCore() const override;

private:
    // Neither owns the element nor keeps it alive, so the element must outlive its peer.
    UIElement& owner_;
};

class AutomationProperties {
public:
    // Declared inline so that every source file including this header shares one property object.
    // That matters because property identity is tested by address elsewhere, as in
    // Control::OnPropertyChanged.
    inline static const AttachedProperty<AutomationLandmarkType> LandmarkTypeProperty{
        "LandmarkType", "AutomationProperties", AutomationLandmarkType::None, DependencyProperty::Kind::Value, true};
    inline static const AttachedProperty<AutomationHeadingLevel> HeadingLevelProperty{
        "HeadingLevel", "AutomationProperties", AutomationHeadingLevel::None, DependencyProperty::Kind::Value, true};
    inline static const AttachedProperty<std::string> LocalizedControlTypeProperty{
        "LocalizedControlType", "AutomationProperties", std::string(), DependencyProperty::Kind::Value, true};

    static AutomationLandmarkType GetLandmarkType(const DependencyObject& e) {
        return e.GetValue(LandmarkTypeProperty);
    }
    static void SetLandmarkType(DependencyObject& e, AutomationLandmarkType v) { e.SetValue(LandmarkTypeProperty, v); }
    static AutomationHeadingLevel GetHeadingLevel(const DependencyObject& e) {
        return e.GetValue(HeadingLevelProperty);
    }
    // A level outside None and Level1 to Level9 is refused (std::invalid_argument).
    static void SetHeadingLevel(DependencyObject& e, AutomationHeadingLevel v);
    // Returns a copy, so a later change of the property does not alter text the caller already
    // holds.
    static std::string GetLocalizedControlType(const DependencyObject& e) {
        return e.GetValue(LocalizedControlTypeProperty);
    }
    static void SetLocalizedControlType(DependencyObject& e, std::string v) {
        e.SetValue(LocalizedControlTypeProperty, std::move(v));
    }
};

}  // namespace Velmo::Platform::Xaml

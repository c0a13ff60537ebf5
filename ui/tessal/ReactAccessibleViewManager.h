#pragma once
// "RCTAccessibleView": a container of one child that sets what assistive technology and keyboard
// navigation see: landmark type, heading level, the control type its automation peer reports (from a
// trait word), tab stop, tab index, tab navigation and the system focus visuals.
#include <optional>
#include <string>

#include "platform/react/ViewManager.h"
#include "platform/xaml/Controls.h"
#include "ui/tessal/HeightToCornerRadiusConverter.h"
#include "ui/tessal/ViewHelpers.h"

namespace QX::ReactNativeTessal::Views::ReactAccessibleView {

namespace Xaml = ::Velmo::Platform::Xaml;
namespace React = ::Velmo::Platform::React;

// The peer: "button" Button, "listItem" ListItem, any other word (or none) Custom; class "ReactControl".
class InteractiveReactCustomControl final : public Xaml::FrameworkElementAutomationPeer {
public:
    using FrameworkElementAutomationPeer::FrameworkElementAutomationPeer;
    const std::optional<std::string>& GetControlType() const { return _controlType; }
    void SetControlType(std::optional<std::string> word) { _controlType = std::move(word); }

protected:
    Xaml::AutomationControlType GetAutomationControlTypeCore() const override;
    std::string GetClassNameCore() const override { return "ReactControl"; }

private:
    std::optional<std::string> _controlType;
};

class ReactCustomControl final : public Xaml::ContentControl {
public:
    static constexpr std::string_view StaticTypeName = "ReactCustomControl";
    ReactCustomControl();
    std::string_view TypeName() const override { return StaticTypeName; }
    // Stores the trait word as the control type of the view's peer (the one the platform uses too).
    void SetControlType(std::optional<std::string> word);

protected:
    std::shared_ptr<Xaml::AutomationPeer> OnCreateAutomationPeer() override;

private:
    std::optional<std::string> controlType_;
    std::shared_ptr<InteractiveReactCustomControl> interactiveControl;
};

class HeightToCornerRadiusConverter final : public Shared::HeightToCornerRadius<HeightToCornerRadiusConverter> {};

class ReactAccessibleViewManager : public Shared::ContentChildren<ReactCustomControl> {
public:
    std::shared_ptr<ReactCustomControl> CreateView();
    void setlandmarktype(ReactCustomControl& view, std::optional<std::string> word);
    void setheadinglevel(ReactCustomControl& view, std::int32_t level);
    void setAccessibleViewTrait(ReactCustomControl& view, std::optional<std::string> word);
    void setIsTabStop(ReactCustomControl& view, bool stop) { view.IsTabStop(stop); }
    void setTabIndex(ReactCustomControl& view, std::int32_t index) { view.TabIndex(index); }
    void setTabNavigation(ReactCustomControl& view, std::optional<std::string> word);
    void setDisableSystemFocusVisuals(ReactCustomControl& view, bool disable) { view.UseSystemFocusVisuals(!disable); }

    static void Register(React::ViewManagerBuilder<ReactAccessibleViewManager, ReactCustomControl>& b);
};

}  // namespace QX::ReactNativeTessal::Views::ReactAccessibleView

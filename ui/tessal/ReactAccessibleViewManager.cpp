/*
 * Translates property words from JavaScript into keyboard and automation settings on the view.
 * Most setters write straight to the view or its automation properties, but the trait word takes a
 * longer path: the view stores it and passes it to its automation peer, which answers with a
 * control type when asked. Words match exactly, including case, and an unknown or unset word
 * selects a default.
 */
#include "ui/tessal/ReactAccessibleViewManager.h"

namespace QX::ReactNativeTessal::Views::ReactAccessibleView {

// An unset optional compares unequal to both literals, so it falls through to Custom.
Xaml::AutomationControlType InteractiveReactCustomControl::GetAutomationControlTypeCore() const {
    if (_controlType == "button") return Xaml::AutomationControlType::Button;
    if (_controlType == "listItem") return Xaml::AutomationControlType::ListItem;
    return Xaml::AutomationControlType::Custom;
}

// A peer exists from construction on, so SetControlType can use the pointer before the platform
// has asked for one.
ReactCustomControl::ReactCustomControl() : interactiveControl(std::make_shared<InteractiveReactCustomControl>(*this)) {}

std::shared_ptr<Xaml::AutomationPeer> ReactCustomControl::OnCreateAutomationPeer() {
    // The new peer replaces the stored one, so later trait changes reach the peer the platform
    // holds. It starts without a word; if "button" was set earlier and not copied over here, it
    // would report Custom.
    interactiveControl = std::make_shared<InteractiveReactCustomControl>(*this);
    interactiveControl->SetControlType(controlType_);
    return interactiveControl;
}

void ReactCustomControl::SetControlType(std::optional<std::string> word) {
    // The copy must come before the move below, which leaves the word unspecified.
    controlType_ = word;
    interactiveControl->SetControlType(std::move(word));
}

std::shared_ptr<ReactCustomControl> ReactAccessibleViewManager::CreateView() {
    auto view = std::make_shared<ReactCustomControl>();
    view->TabNavigation(Xaml::KeyboardNavigationMode::Local);
    view->UseSystemFocusVisuals(true);
    return view;
}

void ReactAccessibleViewManager::setlandmarktype(ReactCustomControl& view, std::optional<std::string> word) {
    using L = Xaml::AutomationLandmarkType;
    // None as the last case means an unknown or unset word also clears a landmark set earlier.
    L type = word == "custom"       ? L::Custom
             : word == "form"       ? L::Form
             : word == "main"       ? L::Main
             : word == "navigation" ? L::Navigation
             : word == "search"     ? L::Search
                                    : L::None;
    Xaml::AutomationProperties::SetLandmarkType(view, type);
}

void ReactAccessibleViewManager::setheadinglevel(ReactCustomControl& view, std::int32_t level) {
    // The number is the enum value itself: 2 gives heading level 2, and 0 gives none.
    Xaml::AutomationProperties::SetHeadingLevel(view, static_cast<Xaml::AutomationHeadingLevel>(level));
}

void ReactAccessibleViewManager::setAccessibleViewTrait(ReactCustomControl& view, std::optional<std::string> word) {
    view.SetControlType(std::move(word));
}

void ReactAccessibleViewManager::setTabNavigation(ReactCustomControl& view, std::optional<std::string> word) {
    using K = Xaml::KeyboardNavigationMode;
    // Local is also what CreateView sets, so an unset word restores the initial mode.
    view.TabNavigation(word == "Cycle" ? K::Cycle : word == "Once" ? K::Once : K::Local);
}

void ReactAccessibleViewManager::Register(
    React::ViewManagerBuilder<ReactAccessibleViewManager, ReactCustomControl>& b) {
    using M = ReactAccessibleViewManager;
    b.Name("RCTAccessibleView");
    b.Property("accessibilityLandmarkType", &M::setlandmarktype);
    b.Property("accessibilityHeadingLevel", &M::setheadinglevel);
    b.Property("accessibilityTraits", &M::setAccessibleViewTrait);
    b.Property("isTabStop", &M::setIsTabStop);
    b.Property("tabIndex", &M::setTabIndex);
    b.Property("tabNavigation", &M::setTabNavigation);
    b.Property("disableSystemFocusVisuals", &M::setDisableSystemFocusVisuals);
    b.Children(&M::AddView, &M::RemoveAllChildren, &M::RemoveChildAt, &M::ReplaceChild);
}

}  // namespace QX::ReactNativeTessal::Views::ReactAccessibleView

/*
 * Runs a control's life from entering the tree to showing its visual states. The first entry
 * fetches the default style, then ApplyTemplate builds the parts, copies bound values into them
 * and prepares a list of setters for each state. After that, input and property changes only
 * recompute the state name, and GoToState swaps the prepared values in the VisualState layer.
 * Content elements are children of the control itself, beside the template root.
 */
#include "platform/xaml/Control.h"

#include <stdexcept>

namespace Velmo::Platform::Xaml {

Control::Control() { DefaultStyleKey("Control"); }

void Control::CornerRadius(Xaml::CornerRadius v) {
    v.Validate();
    SetValue(CornerRadiusProperty, v);
}

std::shared_ptr<UIElement> Control::GetTemplateChild(std::string_view name) const {
    auto it = instance_.Parts.find(std::string(name));
    return it == instance_.Parts.end() ? nullptr : it->second;
}

void Control::VisualChildren(std::vector<UIElement*>& out) const {
    if (instance_.Root) out.push_back(instance_.Root.get());
}

// The order is the priority: a disabled control under the pointer is "Disabled", and a pressed one
// under it is "Pressed".
std::string Control::CommonVisualState() const {
    if (!IsEnabled()) return "Disabled";
    if (pressed_) return "Pressed";
    if (pointerOver_) return "PointerOver";
    return "Normal";
}

void Control::UpdateVisualState() {
    state_ = CommonVisualState();
    GoToState(state_);
}

void Control::SetPressed(bool pressed) {
    if (pressed_ == pressed) return;
    pressed_ = pressed;
    UpdateVisualState();
}

void Control::GoToState(const std::string& state) {
    if (state == shownState_) return;
    // Clears the old state before setting the new one. In the other order, a property set by both
    // PointerOver and Pressed would lose its new value to the clearing. A state without setters is
    // valid and leaves the lower layers showing.
    if (auto old = resolved_.find(shownState_); old != resolved_.end())
        for (const auto& r : old->second)
            if (auto t = r.target.lock()) t->ClearLayerValue(*r.property, Layer::VisualState);
    shownState_ = state;
    if (auto now = resolved_.find(state); now != resolved_.end())
        for (const auto& r : now->second)
            if (auto t = r.target.lock()) t->SetLayerValue(*r.property, Layer::VisualState, r.value);
}

void Control::ApplyTemplate(bool force) {
    auto t = Template();
    // Also returns when there is no template now and was none before, so OnApplyTemplate is not
    // called then.
    if (t == applied_ && !force) return;
    // Detached while instance_ still holds it; the next line may destroy it.
    if (instance_.Root) RemoveVisualChild(*instance_.Root);
    instance_ = TemplateInstance{};
    resolved_.clear();
    // Without this, a rebuilt control still in "Normal" would look unchanged to GoToState, and the
    // new parts would get no state values.
    shownState_.clear();
    applied_ = t;
    if (t && t->Factory) instance_ = t->Factory(*this);
    for (const auto& b : instance_.Bindings)
        if (auto target = b.Target.lock())
            target->SetLayerValue(*b.TargetProperty, Layer::Local, GetEffectiveValue(*b.SourceProperty));
    // Must come before the resource lookups below, which climb from a part through this control to
    // its ancestors.
    if (instance_.Root) AddVisualChild(*instance_.Root);
    // Each state's brushes are looked up now, from the part they go to (so through this control's own
    // resources and its ancestors'); a later entry under the same key shows only after the next apply.
    for (const auto& [state, setters] : instance_.States) {
        auto& list = resolved_[state];
        for (const auto& s : setters) {
            auto part = instance_.Parts.find(s.Part);
            if (part == instance_.Parts.end() || !s.Property) continue;
            std::any value = s.Value;
            // A resource key takes precedence over the setter's literal value. If the key is not
            // found, the setter is dropped and the part keeps what its other layers give.
            if (!s.ThemeResourceKey.empty()) {
                auto* fe = dynamic_cast<FrameworkElement*>(part->second.get());
                auto found = fe ? fe->FindResource(s.ThemeResourceKey) : nullptr;
                if (!found) continue;
                value = s.Property->Operations().fromObject(found);
            }
            list.push_back(Resolved{part->second, s.Property, std::move(value)});
        }
    }
    // The hook runs with the parts in place but before the first state is shown on them.
    OnApplyTemplate();
    UpdateVisualState();
}

void Control::RefreshThemeResources() {
    // Styles go first because the template's bindings copy this control's values. Passing the same
    // style as old and new applies it afresh, and the template is forced because its pointer has
    // not changed.
    if (defaultStyleApplied_) ReplaceStyle(defaultStyle_, defaultStyle_, Layer::DefaultStyle);
    if (auto s = Style()) ReplaceStyle(s, s, Layer::Style);
    if (IsLive()) ApplyTemplate(true);
}

void Control::OnEnteredTree() {
    if (!defaultStyleApplied_) {
        // Remembered even when the lookup finds no style, so entering the tree again does not
        // repeat it.
        defaultStyleApplied_ = true;
        defaultStyle_ = std::dynamic_pointer_cast<Xaml::Style>(PlatformResources().Lookup(defaultStyleKey_));
        ReplaceStyle(nullptr, defaultStyle_, Layer::DefaultStyle);
    }
    ApplyTemplate(false);
}

void Control::OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) {
    FrameworkElement::OnPropertyChanged(e);
    if (&e.Property == &TemplateProperty) {
        if (IsLive()) ApplyTemplate(false);
    } else if (&e.Property == &IsEnabledProperty) {
        // Otherwise a control disabled during a press would come back as "Pressed" when enabled
        // again.
        if (!IsEnabled()) pressed_ = false;
        UpdateVisualState();
    }
    // Follows up the copies made in ApplyTemplate, so bound parts track later changes of this
    // control.
    for (const auto& b : instance_.Bindings)
        if (b.SourceProperty == &e.Property)
            if (auto target = b.Target.lock()) target->SetLayerValue(*b.TargetProperty, Layer::Local, e.NewValue);
}

void Control::OnPointerEntered(PointerRoutedEventArgs&) {
    pointerOver_ = true;
    UpdateVisualState();
}

void Control::OnPointerExited(PointerRoutedEventArgs&) {
    pointerOver_ = false;
    // Cleared directly, not through SetPressed, so the state is worked out once for both flags.
    pressed_ = false;
    UpdateVisualState();
}

void ContentControl::Content(ObjectPtr content) {
    // Checked before the store, so refused content leaves the old content in place. Null, boxed
    // values and this control's own child pass.
    if (auto* e = dynamic_cast<UIElement*>(content.get()); e && e->Parent() && e->Parent() != this)
        throw std::logic_error("The element is already the child of another element.");
    SetValue(ContentProperty, std::move(content));
}

void ContentControl::VisualChildren(std::vector<UIElement*>& out) const {
    if (auto e = ContentElement()) out.push_back(e.get());
    Control::VisualChildren(out);
}

void ContentControl::OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) {
    if (&e.Property == &ContentProperty) {
        if (auto* old = dynamic_cast<UIElement*>(std::any_cast<const ObjectPtr&>(e.OldValue).get()))
            RemoveVisualChild(*old);
        if (auto* now = dynamic_cast<UIElement*>(std::any_cast<const ObjectPtr&>(e.NewValue).get()))
            AddVisualChild(*now);
    }
    Control::OnPropertyChanged(e);
}

void RefreshThemeResources(UIElement& root) {
    // The control goes first because its refresh may replace its template root; children gathered
    // earlier could then point to destroyed elements.
    if (auto* c = dynamic_cast<Control*>(&root)) c->RefreshThemeResources();
    std::vector<UIElement*> children;
    root.VisualChildren(children);
    for (auto* child : children)
        if (child) RefreshThemeResources(*child);
}

}  // namespace Velmo::Platform::Xaml

/*
 * Keeps the child lists of panels, borders and text blocks in step with the visual tree. Panels
 * hold their children in a vector and attach or detach them as it changes, while Border and
 * TextBlock react to changes of a dependency property. VisualChildren reports the same children in
 * order to whoever walks the tree.
 */
#include "platform/xaml/Elements.h"

#include <stdexcept>

#include "platform/json/Json.h"

namespace Velmo::Platform::Xaml {

std::string GridLength::ToString() const {
    switch (GridUnitType) {
        case Xaml::GridUnitType::Auto:
            return "Auto";
        case Xaml::GridUnitType::Pixel:
            return JsNumberText(Value);
        case Xaml::GridUnitType::Star:
            break;
    }
    // A star length of 1 is written "*", one of 2 as "2*".
    return Value == 1 ? std::string("*") : JsNumberText(Value) + "*";
}

void Panel::InsertChild(std::size_t index, UIElementPtr child) {
    if (!child) throw std::invalid_argument("A panel child cannot be null.");
    // An index equal to the size is allowed and appends.
    if (index > children_.size())
        throw std::out_of_range("The index " + std::to_string(index) + " is outside the panel's " +
                                std::to_string(children_.size()) + " children.");
    // Attached before the insertion, so the list is unchanged if this throws, and before child is
    // moved from.
    AddVisualChild(*child);
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
}

void Panel::RemoveChildAt(std::size_t index) {
    if (index >= children_.size())
        throw std::out_of_range("The index " + std::to_string(index) + " is outside the panel's " +
                                std::to_string(children_.size()) + " children.");
    // This copy keeps the child alive after erase drops the panel's reference, until it has been
    // detached.
    auto child = children_[index];
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
    RemoveVisualChild(*child);
}

void Panel::RemoveChild(const UIElement& child) {
    // A child that is not in the panel is ignored.
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == &child) return RemoveChildAt(i);
}

void Panel::ClearChildren() {
    // The list is emptied first, so the panel already reports no children while the old ones are
    // detached.
    auto old = std::move(children_);
    children_.clear();
    for (auto& c : old) RemoveVisualChild(*c);
}

void Panel::ReplaceChild(std::size_t index, UIElementPtr child) {
    // With three children and index 1, removal leaves two and the new child goes in at 1, so its
    // neighbours keep their order. An index equal to the size throws here instead of appending.
    RemoveChildAt(index);
    InsertChild(index, std::move(child));
}

void Panel::VisualChildren(std::vector<UIElement*>& out) const {
    for (const auto& c : children_) out.push_back(c.get());
}

void Border::VisualChildren(std::vector<UIElement*>& out) const {
    if (auto c = Child()) out.push_back(c.get());
}

void Border::OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) {
    FrameworkElement::OnPropertyChanged(e);
    if (&e.Property == &ChildProperty) {
        // Either side may be null: a first child has no old one, a cleared child no new one.
        if (const auto& old = std::any_cast<const UIElementPtr&>(e.OldValue)) RemoveVisualChild(*old);
        if (const auto& now = std::any_cast<const UIElementPtr&>(e.NewValue)) AddVisualChild(*now);
    }
}

void TextBlock::OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) {
    FrameworkElement::OnPropertyChanged(e);
    if (&e.Property == &TextProperty) {
        // A change of Text discards the present inlines and leaves a single run, or none for empty
        // text.
        inlines_.clear();
        const auto& text = std::any_cast<const std::string&>(e.NewValue);
        if (!text.empty()) {
            auto run = std::make_shared<Run>();
            run->Text(text);
            inlines_.push_back(std::move(run));
        }
    }
}

}  // namespace Velmo::Platform::Xaml

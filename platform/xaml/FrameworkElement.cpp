/*
 * Implements what elements inherit or look up through the tree, and how a style becomes property
 * values. Resource and data context searches climb the parents, while FindName descends through
 * the visual children. Changes to Style and DataContext arrive in OnPropertyChanged, which swaps
 * the style's values or refreshes the bindings, so an override must call the base version.
 */
#include "platform/xaml/FrameworkElement.h"

#include <functional>

namespace Velmo::Platform::Xaml {

ResourceDictionary& FrameworkElement::Resources() {
    if (!resources_) resources_ = std::make_shared<ResourceDictionary>();
    return *resources_;
}

void FrameworkElement::Resources(ResourceDictionaryPtr dictionary) { resources_ = std::move(dictionary); }

// The nearest dictionary wins, so an element can override a key of its ancestors or of the
// application.
ObjectPtr FrameworkElement::FindResourceInTree(std::string_view key) const {
    for (const UIElement* e = this; e; e = e->Parent())
        if (const auto* own = e->OwnResources())
            if (auto found = own->Lookup(key)) return found;
    return ApplicationResources().Lookup(key);
}

ObjectPtr FrameworkElement::FindResource(std::string_view key) const {
    if (auto found = FindResourceInTree(key)) return found;
    return PlatformResources().Lookup(key);
}

// Searches depth first and returns the first match. A child that is not a FrameworkElement is
// skipped together with all below it.
std::shared_ptr<FrameworkElement> FrameworkElement::FindName(std::string_view name) {
    if (Name() == name) return SharedAs<FrameworkElement>();
    std::vector<UIElement*> children;
    VisualChildren(children);
    for (auto* c : children)
        if (auto* fe = dynamic_cast<FrameworkElement*>(c))
            if (auto found = fe->FindName(name)) return found;
    return nullptr;
}

namespace {
// The setters of a style and the styles it is based on, the base's first.
void CollectSetters(const StylePtr& style, std::vector<const Setter*>& out, int depth = 0) {
    // The depth limit ends the recursion if a chain of BasedOn styles loops back on itself.
    if (!style || depth > 32) return;
    CollectSetters(style->BasedOn, out, depth + 1);
    // Own setters come after the base's, so they win when applied in order: base Width 10, then
    // own Width 20, ends at 20. The pointers are valid only while the styles live unchanged.
    for (const auto& s : style->Setters) out.push_back(&s);
}
}  // namespace

void FrameworkElement::ReplaceStyle(const StylePtr& old, const StylePtr& style, Layer layer) {
    std::vector<const Setter*> before, setters;
    CollectSetters(old, before);
    CollectSetters(style, setters);
    // Values the new style sets anyway are replaced, not cleared first, so they change once.
    for (const auto* b : before) {
        bool kept = false;
        for (const auto* s : setters) kept = kept || s->Property == b->Property;
        // For example, going from a style with Width and Margin to one with only Width clears
        // Margin and leaves Width to be overwritten below.
        if (b->Property && !kept) ClearLayerValue(*b->Property, layer);
    }
    for (const auto* s : setters) {
        if (!s->Property) continue;
        if (!s->ThemeResourceKey.empty()) {
            auto found = FindResource(s->ThemeResourceKey);
            if (!found) continue;  // the platform leaves a property whose resource is missing as it was
            SetLayerValue(*s->Property, layer, s->Property->Operations().fromObject(found));
        } else if (s->Value.has_value()) {
            SetLayerValue(*s->Property, layer, s->Value);
        }
    }
}

ObjectPtr FrameworkElement::EffectiveDataContext() const {
    // What counts is having a local value, not its being non-null, and a context from a style is
    // passed over.
    for (const UIElement* e = this; e; e = e->Parent())
        if (auto* fe = dynamic_cast<const FrameworkElement*>(e); fe && fe->HasLocalValue(DataContextProperty))
            return fe->DataContext();
    return nullptr;
}

DataBinding& FrameworkElement::SetBinding(const DependencyProperty& property, std::string path) {
    // A property has at most one binding, so this destroys the earlier one, and references to it
    // end here. The others stay valid as the vector grows, since each is allocated separately.
    std::erase_if(bindings_, [&](const auto& b) { return &b->Property() == &property; });
    bindings_.push_back(std::make_unique<DataBinding>(*this, property, std::move(path)));
    bindings_.back()->Refresh();
    return *bindings_.back();
}

void FrameworkElement::OnPropertyChanged(const DependencyPropertyChangedEventArgs& e) {
    if (&e.Property == &DataContextProperty) RefreshDataBindings(*this);
    if (&e.Property == &StyleProperty) {
        ReplaceStyle(std::any_cast<const StylePtr&>(e.OldValue), std::any_cast<const StylePtr&>(e.NewValue),
                     Layer::Style);
    }
}

}  // namespace Velmo::Platform::Xaml

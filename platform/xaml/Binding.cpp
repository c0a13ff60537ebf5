/*
 * Keeps a target property in step with a named property of its data context. Refresh finds the
 * context, moves the subscription to it and takes the value; later announcements go straight to
 * Take. The source is held weakly, so a binding does not keep it alive.
 */
#include "platform/xaml/Binding.h"

#include <exception>

#include "platform/xaml/FrameworkElement.h"

namespace Velmo::Platform::Xaml {

DataBinding::DataBinding(FrameworkElement& target, const DependencyProperty& property, std::string path)
    : target_(target), property_(property), path_(std::move(path)) {}

DataBinding::~DataBinding() {
    *alive_ = false;
    if (auto source = source_.lock()) source->PropertyChanged.Remove(token_);
}

void DataBinding::Subscribe(const INotifyPropertyChangedPtr& source) {
    auto current = source_.lock();
    // Keeps the existing handler, so repeated refreshes do not add a second one.
    if (current == source) return;
    if (current) current->PropertyChanged.Remove(token_);
    source_ = source;
    token_ = 0;
    if (!source) return;
    // The handler captures a bare this; the flag makes it do nothing once the binding is
    // destroyed.
    std::weak_ptr<bool> alive = alive_;
    token_ = source->PropertyChanged.Add([this, alive](INotifyPropertyChanged&, const std::string& name) {
        auto living = alive.lock();
        if (living && *living && (name.empty() || name == path_)) Take();
    });
}

void DataBinding::Refresh() {
    Subscribe(std::dynamic_pointer_cast<INotifyPropertyChanged>(target_.EffectiveDataContext()));
    Take();
}

void DataBinding::Take() {
    auto source = source_.lock();
    ObjectPtr value = source ? source->GetBindingValue(path_) : nullptr;
    // Without a source, or a source without the property, the property shows its own default.
    if (!value) return target_.ClearValue(property_);
    // Covers both the conversion and the store, so neither failure reaches the code announcing the
    // change.
    try {
        target_.SetLayerValue(property_, DependencyObject::Layer::Local, property_.Operations().fromObject(value));
    } catch (const std::exception&) {
        // As on the platform, a value that does not fit the property leaves it as it was.
    }
}

void RefreshDataBindings(FrameworkElement& root) {
    for (const auto& b : root.DataBindings()) b->Refresh();
    std::vector<UIElement*> children;
    root.VisualChildren(children);
    for (auto* c : children)
        if (auto* fe = dynamic_cast<FrameworkElement*>(c)) RefreshDataBindings(*fe);
}

}  // namespace Velmo::Platform::Xaml

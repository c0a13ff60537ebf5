#pragma once
// One-way data bindings: markup "{Binding Property}" makes the element's property follow the property of
// that name of the element's data context (its own DataContext, else the nearest ancestor's). The value is
// taken when the binding is made, when a data context on the way changes, and whenever the source
// announces a change of that property (or of all its properties, with an empty name).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/winrt/TypedEvent.h"
#include "platform/xaml/DependencyProperty.h"
#include "platform/xaml/PropertyChanged.h"

namespace Velmo::Platform::Xaml {

class FrameworkElement;

class DataBinding {
public:
    DataBinding(FrameworkElement& target, const DependencyProperty& property, std::string path);
    ~DataBinding();
    DataBinding(const DataBinding&) = delete;
    DataBinding& operator=(const DataBinding&) = delete;

    const DependencyProperty& Property() const { return property_; }
    const std::string& Path() const { return path_; }
    // Finds the data context again and takes the value.
    void Refresh();

private:
    void Subscribe(const INotifyPropertyChangedPtr& source);
    void Take();

    FrameworkElement& target_;  // the binding lives in its target
    const DependencyProperty& property_;
    std::string path_;
    std::weak_ptr<INotifyPropertyChanged> source_;
    WinRT::EventToken token_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Refreshes the bindings of the element and of every element beneath it.
void RefreshDataBindings(FrameworkElement& root);

}  // namespace Velmo::Platform::Xaml

#pragma once
// The platform's property-change notification: a binding source (a view model) whose properties are read
// by name and that announces their changes.
#include <memory>
#include <string>
#include <string_view>

#include "platform/winrt/TypedEvent.h"
#include "platform/xaml/Object.h"

namespace Velmo::Platform::Xaml {

class INotifyPropertyChanged : public Object {
public:
    // The property's value as an object (a brush, a boxed text), or null when the source has no such property.
    virtual ObjectPtr GetBindingValue(std::string_view property) const = 0;
    // Raised with the changed property's name; an empty name: every property.
    WinRT::TypedEvent<INotifyPropertyChanged&, const std::string&> PropertyChanged;

protected:
    void RaisePropertyChanged(const std::string& property) { PropertyChanged.Raise(*this, property); }
};
using INotifyPropertyChangedPtr = std::shared_ptr<INotifyPropertyChanged>;

}  // namespace Velmo::Platform::Xaml

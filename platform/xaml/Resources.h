#pragma once
// Resource dictionaries (own entries, merged dictionaries, theme dictionaries "Light", "Dark" and
// "Default"), styles with setters, and control templates with named parts, template bindings and the
// setters of their visual states.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/xaml/DependencyProperty.h"

namespace Velmo::Platform::Xaml {

class UIElement;
class Control;

class ResourceDictionary final : public Object {
public:
    static constexpr std::string_view StaticTypeName = "ResourceDictionary";
    std::string_view TypeName() const override { return StaticTypeName; }

    // Own entries, then the merged dictionaries (the last merged first), then the theme dictionary of the
    // application's theme (else "Default").
    ObjectPtr Lookup(std::string_view key) const;
    // The same for a named theme ("Light" or "Dark").
    ObjectPtr Lookup(std::string_view key, std::string_view theme) const;
    ObjectPtr LookupOwn(std::string_view key) const;
    bool HasKey(std::string_view key) const { return Lookup(key) != nullptr; }
    // Stores the value under the key, replacing an earlier entry in place.
    void Insert(std::string key, ObjectPtr value);
    // Stores an entry whose value is made when it is first looked up (as the platform defers resources).
    void InsertDeferred(std::string key, std::function<ObjectPtr()> make);
    bool Remove(std::string_view key);
    // Every entry, in order (deferred values are made now).
    const std::vector<std::pair<std::string, ObjectPtr>>& Entries() const;

    std::vector<std::shared_ptr<ResourceDictionary>>& MergedDictionaries() { return merged_; }
    const std::vector<std::shared_ptr<ResourceDictionary>>& MergedDictionaries() const { return merged_; }
    std::map<std::string, std::shared_ptr<ResourceDictionary>, std::less<>>& ThemeDictionaries() { return themes_; }
    const std::map<std::string, std::shared_ptr<ResourceDictionary>, std::less<>>& ThemeDictionaries() const {
        return themes_;
    }

    // The address it was loaded from, if any.
    std::string Source;

private:
    ObjectPtr LookupRaw(std::string_view key, std::string_view theme) const;
    ObjectPtr Materialize(std::size_t i) const;
    mutable std::vector<std::pair<std::string, ObjectPtr>> entries_;
    mutable std::vector<std::function<ObjectPtr()>> deferred_;  // beside entries_: a value still to make
    std::map<std::string, std::size_t, std::less<>> index_;     // key -> position in entries_
    std::vector<std::shared_ptr<ResourceDictionary>> merged_;
    std::map<std::string, std::shared_ptr<ResourceDictionary>, std::less<>> themes_;
};
using ResourceDictionaryPtr = std::shared_ptr<ResourceDictionary>;

// The application's own resources, searched after an element and its ancestors.
ResourceDictionary& ApplicationResources();

struct Setter {
    const DependencyProperty* Property = nullptr;
    std::any Value;                // converted to the property's type when the style was read
    std::string ThemeResourceKey;  // else: resolved from the element when the style applies
};

class Style final : public Object {
public:
    static constexpr std::string_view StaticTypeName = "Style";
    std::string_view TypeName() const override { return StaticTypeName; }
    std::string TargetType;
    std::shared_ptr<Style> BasedOn;
    std::vector<Setter> Setters;
    std::string Key;  // the key it was read under, for descriptions
};
using StylePtr = std::shared_ptr<Style>;

// One instantiation of a template for one control.
struct TemplateInstance {
    std::shared_ptr<UIElement> Root;
    std::map<std::string, std::shared_ptr<UIElement>> Parts;  // by x:Name
    struct Binding {
        std::weak_ptr<DependencyObject> Target;
        const DependencyProperty* TargetProperty;
        const DependencyProperty* SourceProperty;  // of the templated control
    };
    std::vector<Binding> Bindings;
    struct StateSetter {
        std::string Part;
        const DependencyProperty* Property;
        std::any Value;
        std::string ThemeResourceKey;
    };
    std::map<std::string, std::vector<StateSetter>> States;  // by visual state name
};

class ControlTemplate final : public Object {
public:
    static constexpr std::string_view StaticTypeName = "ControlTemplate";
    std::string_view TypeName() const override { return StaticTypeName; }
    std::string TargetType;
    std::string Key;
    // Builds a new instance of the template's elements for a control.
    std::function<TemplateInstance(Control& owner)> Factory;
};
using ControlTemplatePtr = std::shared_ptr<ControlTemplate>;

// A resource that refers to another key of the dictionaries it is found through (markup "StaticResource").
class ResourceReference final : public Object {
public:
    static constexpr std::string_view StaticTypeName = "StaticResource";
    explicit ResourceReference(std::string key) : Key(std::move(key)) {}
    std::string_view TypeName() const override { return StaticTypeName; }
    std::string Key;
};

// A value converter, as markup names it.
class IValueConverter : public Object {
public:
    virtual ObjectPtr Convert(const ObjectPtr& value, std::string_view targetType, const ObjectPtr& parameter,
                              std::string_view language) = 0;
    virtual ObjectPtr ConvertBack(const ObjectPtr& value, std::string_view targetType, const ObjectPtr& parameter,
                                  std::string_view language) = 0;
};

}  // namespace Velmo::Platform::Xaml

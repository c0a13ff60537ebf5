#include "platform/xaml/Resources.h"

#include "platform/winrt/Application.h"

namespace Velmo::Platform::Xaml {

ObjectPtr ResourceDictionary::LookupOwn(std::string_view key) const {
    for (const auto& [k, v] : entries_)
        if (k == key) return v;
    return nullptr;
}

ObjectPtr ResourceDictionary::LookupRaw(std::string_view key, std::string_view theme) const {
    ObjectPtr found = LookupOwn(key);
    for (auto it = merged_.rbegin(); !found && it != merged_.rend(); ++it) found = (*it)->LookupRaw(key, theme);
    if (!found && !themes_.empty()) {
        auto t = themes_.find(std::string(theme));
        if (t == themes_.end()) t = themes_.find("Default");
        if (t != themes_.end()) found = t->second->LookupRaw(key, theme);
    }
    return found;
}

ObjectPtr ResourceDictionary::Lookup(std::string_view key) const {
    return Lookup(key, WinRT::Application::RequestedTheme() == WinRT::ApplicationTheme::Dark ? "Dark" : "Light");
}

ObjectPtr ResourceDictionary::Lookup(std::string_view key, std::string_view theme) const {
    ObjectPtr found = LookupRaw(key, theme);
    // A reference names another key of the dictionaries it was found through (a bounded chain).
    for (int depth = 0; depth < 16; ++depth) {
        auto* ref = dynamic_cast<const ResourceReference*>(found.get());
        if (!ref) return found;
        found = LookupRaw(ref->Key, theme);
    }
    return dynamic_cast<const ResourceReference*>(found.get()) ? nullptr : found;
}

void ResourceDictionary::Insert(std::string key, ObjectPtr value) {
    for (auto& [k, v] : entries_)
        if (k == key) {
            v = std::move(value);
            return;
        }
    entries_.emplace_back(std::move(key), std::move(value));
}

bool ResourceDictionary::Remove(std::string_view key) {
    return std::erase_if(entries_, [&](const auto& e) { return e.first == key; }) > 0;
}

ResourceDictionary& ApplicationResources() {
    static auto* d = new std::shared_ptr<ResourceDictionary>(std::make_shared<ResourceDictionary>());
    return **d;
}

}  // namespace Velmo::Platform::Xaml

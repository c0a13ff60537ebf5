/*
 * Keeps keyed values in two parallel vectors, entries_ and deferred_, with index_ giving a key's
 * position in both. Lookup picks the theme and follows references, LookupRaw searches the nested
 * dictionaries, and LookupOwn ends in Materialize, which runs a pending factory once and stores
 * its result. Because that happens through mutable members, even a const lookup can change the
 * dictionary, and nothing here locks.
 */
#include "platform/xaml/Resources.h"

#include "platform/winrt/Application.h"

namespace Velmo::Platform::Xaml {

ObjectPtr ResourceDictionary::Materialize(std::size_t i) const {
    if (deferred_[i]) {
        // Cleared first: a value that looks itself up finds nothing instead of recursing.
        auto make = std::move(deferred_[i]);
        deferred_[i] = nullptr;
        entries_[i].second = make();
    }
    return entries_[i].second;
}

ObjectPtr ResourceDictionary::LookupOwn(std::string_view key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : Materialize(it->second);
}

const std::vector<std::pair<std::string, ObjectPtr>>& ResourceDictionary::Entries() const {
    for (std::size_t i = 0; i < entries_.size(); ++i) Materialize(i);
    return entries_;
}

ObjectPtr ResourceDictionary::LookupRaw(std::string_view key, std::string_view theme) const {
    ObjectPtr found = LookupOwn(key);
    for (auto it = merged_.rbegin(); !found && it != merged_.rend(); ++it) found = (*it)->LookupRaw(key, theme);
    // "Default" steps in only when no dictionary exists for the theme, not when that dictionary
    // lacks the key.
    if (!found && !themes_.empty()) {
        auto t = themes_.find(theme);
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
        // The search restarts at this dictionary, not at the nested one that held the reference.
        // If A refers to B and B is a brush, the first pass fetches B and the second returns it; a
        // cycle uses up the passes and gives null.
        found = LookupRaw(ref->Key, theme);
    }
    return dynamic_cast<const ResourceReference*>(found.get()) ? nullptr : found;
}

void ResourceDictionary::Insert(std::string key, ObjectPtr value) {
    if (auto it = index_.find(key); it != index_.end()) {
        entries_[it->second].second = std::move(value);
        // Drops a pending factory, which would otherwise overwrite the new value at the next
        // lookup.
        deferred_[it->second] = nullptr;
        return;
    }
    index_.emplace(key, entries_.size());
    entries_.emplace_back(std::move(key), std::move(value));
    deferred_.emplace_back();
}

void ResourceDictionary::InsertDeferred(std::string key, std::function<ObjectPtr()> make) {
    Insert(key, nullptr);
    deferred_[index_.find(key)->second] = std::move(make);
}

bool ResourceDictionary::Remove(std::string_view key) {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(it->second));
    deferred_.erase(deferred_.begin() + static_cast<std::ptrdiff_t>(it->second));
    // Entries after the erased one moved down a position (2 became 1 when 1 was removed), so the
    // index is rebuilt.
    index_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
    return true;
}

ResourceDictionary& ApplicationResources() {
    // Never deleted, so the reference stays valid even while other statics are destroyed at exit.
    static auto* d = new std::shared_ptr<ResourceDictionary>(std::make_shared<ResourceDictionary>());
    return **d;
}

}  // namespace Velmo::Platform::Xaml

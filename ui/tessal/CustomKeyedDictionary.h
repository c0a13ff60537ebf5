#pragma once
// A thread-safe map from a view (compared by identity) to a value. The map holds its keys weakly: an entry
// never keeps a view alive, and a view made later at the same address is another key. Managers remove a
// view's entry when the host drops the view.
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/xaml/Object.h"

namespace QX::ReactNativeTessal::Views::ReactIconButtonView {

template <class K, class V>
class CustomKeyedDictionary {
public:
    bool TryGetValue(K& key, V& value) const {
        std::lock_guard lock(mutex_);
        auto it = map_.find(Key(key));
        if (it == map_.end()) return false;
        value = it->second;
        return true;
    }
    std::optional<V> TryGetValue(K& key) const {
        V value;
        if (!TryGetValue(key, value)) return std::nullopt;
        return value;
    }
    void AddOrUpdate(K& key, V value) {
        std::lock_guard lock(mutex_);
        std::erase_if(map_, [](const auto& entry) { return entry.first.expired(); });
        map_[Key(key)] = std::move(value);
    }
    bool Remove(K& key) {
        std::lock_guard lock(mutex_);
        return map_.erase(Key(key)) > 0;
    }
    std::size_t Count() const {
        std::lock_guard lock(mutex_);
        return map_.size();
    }

private:
    static std::weak_ptr<::Velmo::Platform::Xaml::Object> Key(K& key) { return key.weak_from_this(); }
    mutable std::mutex mutex_;
    std::map<std::weak_ptr<::Velmo::Platform::Xaml::Object>, V,
             std::owner_less<std::weak_ptr<::Velmo::Platform::Xaml::Object>>>
        map_;
};

}  // namespace QX::ReactNativeTessal::Views::ReactIconButtonView

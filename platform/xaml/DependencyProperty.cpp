/*
 * Registers properties in a process-wide table and stores, for each object, one entry per property
 * that has had a layer set, with four value layers in it. Reads take the first filled layer from
 * index 0 upwards, then the property's default. Writes and clears copy the effective value, alter
 * one layer and hand the copy to Changed, which notifies only when the effective value differs.
 * The table is guarded by a mutex; an object's entries and callbacks have no lock.
 */
#include "platform/xaml/DependencyProperty.h"

#include <map>
#include <mutex>
#include <utility>

namespace Velmo::Platform::Xaml {

namespace {
struct Registry {
    std::mutex mutex;
    std::map<std::pair<std::string, std::string>, const DependencyProperty*, std::less<>> byName;
};
Registry& Properties() {
    // Built on first use, so properties constructed during static initialisation in other
    // translation units can register in any order; never deleted, so it outlasts static
    // destruction.
    static Registry* r = new Registry();
    return *r;
}
}  // namespace

DependencyProperty::DependencyProperty(std::string name, std::string ownerType, std::any defaultValue, Ops ops,
                                       Kind kind, bool attached)
    : name_(std::move(name)),
      ownerType_(std::move(ownerType)),
      default_(std::move(defaultValue)),
      ops_(ops),
      kind_(kind),
      attached_(attached) {
    auto& r = Properties();
    std::lock_guard lock(r.mutex);
    // The key comes from the members because the parameters have been moved from. emplace keeps
    // the first property registered under a given owner and name.
    r.byName.emplace(std::make_pair(ownerType_, name_), this);
}

const DependencyProperty* DependencyProperty::Find(std::string_view ownerType, std::string_view name) {
    auto& r = Properties();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(std::make_pair(std::string(ownerType), std::string(name)));
    return it == r.byName.end() ? nullptr : it->second;
}

DependencyObject::Entry* DependencyObject::FindEntry(const DependencyProperty& dp) {
    for (auto& e : entries_)
        if (e.dp == &dp) return &e;
    return nullptr;
}

const DependencyObject::Entry* DependencyObject::FindEntry(const DependencyProperty& dp) const {
    for (const auto& e : entries_)
        if (e.dp == &dp) return &e;
    return nullptr;
}

const std::any& DependencyObject::GetEffectiveValue(const DependencyProperty& dp) const {
    if (const auto* e = FindEntry(dp))
        for (const auto& layer : e->layers)
            if (layer.has_value()) return layer;
    return dp.DefaultValue();
}

bool DependencyObject::HasLocalValue(const DependencyProperty& dp) const {
    const auto* e = FindEntry(dp);
    return e && e->layers[static_cast<int>(Layer::Local)].has_value();
}

void DependencyObject::SetLayerValue(const DependencyProperty& dp, Layer layer, std::any value) {
    // This must be a copy: a reference could point into the layer overwritten below or into
    // storage that push_back relocates.
    std::any old = GetEffectiveValue(dp);
    auto* e = FindEntry(dp);
    if (!e) {
        entries_.push_back(Entry{&dp, {}});
        e = &entries_.back();
    }
    e->layers[static_cast<int>(layer)] = std::move(value);
    Changed(dp, old);
}

void DependencyObject::ClearLayerValue(const DependencyProperty& dp, Layer layer) {
    auto* e = FindEntry(dp);
    // A cleared entry stays in the list, so a property set again later keeps its original place in
    // SetValues.
    if (!e || !e->layers[static_cast<int>(layer)].has_value()) return;
    std::any old = GetEffectiveValue(dp);
    e->layers[static_cast<int>(layer)].reset();
    Changed(dp, old);
}

void DependencyObject::Changed(const DependencyProperty& dp, const std::any& oldValue) {
    const std::any& now = GetEffectiveValue(dp);
    // Setting Local while VisualState is filled ends here, since the effective value is still the
    // visual-state one.
    if (dp.Operations().equals(oldValue, now)) return;
    std::any newValue = now;  // the handlers below may change it again
    OnPropertyChanged(DependencyPropertyChangedEventArgs{dp, oldValue, newValue});
    // Matching callbacks are copied first so that one of them may register or unregister without
    // disturbing the loop; one removed during the run is still called this time.
    std::vector<PropertyChangedCallback> run;
    for (const auto& c : callbacks_)
        if (c.dp == &dp) run.push_back(c.fn);
    for (auto& fn : run) fn(*this, dp);
}

std::int64_t DependencyObject::RegisterPropertyChangedCallback(const DependencyProperty& dp,
                                                               PropertyChangedCallback callback) {
    std::int64_t token = nextToken_++;
    callbacks_.push_back(Callback{&dp, token, std::move(callback)});
    return token;
}

void DependencyObject::UnregisterPropertyChangedCallback(const DependencyProperty& dp, std::int64_t token) {
    std::erase_if(callbacks_, [&](const Callback& c) { return c.dp == &dp && c.token == token; });
}

std::vector<std::pair<const DependencyProperty*, std::any>> DependencyObject::SetValues() const {
    std::vector<std::pair<const DependencyProperty*, std::any>> out;
    for (const auto& e : entries_) {
        // Style and DefaultStyle layers are left out, so an entry holding just those yields
        // nothing.
        const auto& state = e.layers[static_cast<int>(Layer::VisualState)];
        const auto& local = e.layers[static_cast<int>(Layer::Local)];
        if (state.has_value()) {
            out.emplace_back(e.dp, state);
        } else if (local.has_value()) {
            out.emplace_back(e.dp, local);
        }
    }
    return out;
}

}  // namespace Velmo::Platform::Xaml

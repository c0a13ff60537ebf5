/*
 * Creates the React host, loads its instance once and reloads it on request. Giving a root view a
 * host leads through LoadInstance to LoadOnce, which runs on the UI dispatcher when one is set;
 * ReloadInstance queues its work and reports the result through an async action. The mutex guards
 * the sink, the callbacks and the instance pointer, while settings and providers are read without
 * it, so these must be in place before the first load.
 */
#include "app/ReactApplication.h"

#include <stdexcept>

#include "framework/lifecycle/ReactHostReload.h"
#include "platform/core/ThreadPool.h"

namespace Velmo::Platform::React {

std::shared_ptr<ReactNativeHost> ReactNativeHost::Create() {
    auto host = std::shared_ptr<ReactNativeHost>(new ReactNativeHost());
    // Modules reach the host's reload through their context; the host is held weakly there.
    std::weak_ptr<ReactNativeHost> weak = host;
    // The properties belong to the host's own settings, so a strong pointer captured here would
    // keep the host alive for good.
    QX::AppFramework::AppLifecycle::ReactHostReload::Publish(*host->settings_.Properties, [weak] {
        auto h = weak.lock();
        if (!h) throw std::logic_error("The React host is gone.");
        return h->ReloadInstance();
    });
    return host;
}

ReactNativeHost::~ReactNativeHost() {
    // Let the JavaScript thread finish what it runs, so the last hold on the instance's state is not
    // released on that thread (a dispatcher must not be destroyed by its own thread).
    if (instance_ && !instance_->JSDispatcher().HasThreadAccess()) {
        // An exception that leaves a destructor ends the process, so a failure to reach the
        // JavaScript thread is dropped.
        try {
            instance_->JSDispatcher().RunSync([] {});
        } catch (...) {}
    }
}

void ReactNativeHost::SetEventSink(EventSink sink) {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

void ReactNativeHost::OnInstanceCreated(std::function<void(ReactInstance&)> callback) {
    std::lock_guard lock(mutex_);
    created_.push_back(std::move(callback));
}

ReactInstance* ReactNativeHost::Instance() const {
    std::lock_guard lock(mutex_);
    return instance_.get();
}

void ReactNativeHost::LoadOnce() {
    // Runs on the UI thread only, so loads never overlap; the lock is not held while modules are built.
    EventSink sink;
    {
        std::lock_guard lock(mutex_);
        if (instance_) return;
        sink = sink_ ? sink_ : EventSink([](const std::string&, const std::string&, const JSValue&) {});
    }
    auto made = std::make_unique<ReactInstance>(settings_, providers_, std::move(sink));
    made->Load();
    std::vector<std::function<void(ReactInstance&)>> created;
    ReactInstance* instance;
    {
        // The instance is published only after Load returned. If Load throws, the pointer stays
        // null and a later call tries again.
        std::lock_guard lock(mutex_);
        instance_ = std::move(made);
        instance = instance_.get();
        created = created_;
    }
    // The callbacks run from a copy without the lock, so they may call Instance or
    // OnInstanceCreated, which take the same non-recursive mutex.
    for (auto& c : created) c(*instance);
}

void ReactNativeHost::LoadInstance() {
    if (settings_.UIDispatcher && !settings_.UIDispatcher->HasThreadAccess()) {
        settings_.UIDispatcher->RunSync([this] { LoadOnce(); });
    } else {
        LoadOnce();
    }
}

std::shared_ptr<WinRT::AsyncAction> ReactNativeHost::ReloadInstance() {
    auto action = WinRT::AsyncAction::Create();
    // The queued work owns the host, which therefore lives until the reload has run.
    auto self = shared_from_this();
    auto work = [self, action] {
        try {
            if (auto* instance = self->Instance()) {
                // The instance object stays the same here, so the creation callbacks are not run
                // again.
                instance->Reload();
            } else {
                self->LoadOnce();
            }
            action->SetCompleted();
        } catch (...) {
            action->SetFailed(std::current_exception());
        }
    };
    if (settings_.UIDispatcher) {
        settings_.UIDispatcher->Post(std::move(work));
    } else {
        ThreadPool::Default().Submit(std::move(work));
    }
    return action;
}

ReactApplication::ReactApplication() : host_(ReactNativeHost::Create()) {
    if (WinRT::Window::Exists()) host_->InstanceSettings().UIDispatcher = WinRT::Window::Current().DispatcherPtr();
}

void ReactApplication::EnsureRootFrame() {
    auto& window = WinRT::Window::Current();
    // The cast also yields null for empty content, so a frame is set then too; an existing frame
    // keeps its page.
    if (!std::dynamic_pointer_cast<WinRT::Frame>(window.Content())) window.Content(std::make_shared<WinRT::Frame>());
    window.Activate();
}

void ReactApplication::OnLaunched(const WinRT::LaunchActivatedEventArgs&) { EnsureRootFrame(); }

void ReactApplication::OnActivated(const WinRT::IActivatedEventArgs&) { EnsureRootFrame(); }

void ReactRootView::ReactNativeHost(ReactNativeHostPtr host) {
    host_ = std::move(host);
    if (host_) host_->LoadInstance();
}

}  // namespace Velmo::Platform::React

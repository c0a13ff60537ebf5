#pragma once
// The React host that owns a JavaScript instance publishes its ReloadInstance in the instance's property
// bag, so a module reaches the host from its context (the host belongs to the application, above the
// framework). The function holds the host weakly: once the host is gone it fails instead of reaching it.
#include <functional>
#include <memory>

#include "platform/react/ReactContext.h"
#include "platform/winrt/AsyncAction.h"

namespace QX::AppFramework::AppLifecycle {

struct ReactHostReload {
    using Function = std::function<std::shared_ptr<::Velmo::Platform::WinRT::AsyncAction>()>;
    static const ::Velmo::Platform::React::ReactPropertyName& Name();
    static void Publish(::Velmo::Platform::React::ReactPropertyBag& bag, Function reload);
    // Empty when no host published one.
    static Function Find(const ::Velmo::Platform::React::ReactContext& context);
};

}  // namespace QX::AppFramework::AppLifecycle

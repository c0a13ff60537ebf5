#pragma once
// Registration of native modules: package providers fill a package builder; each module provider makes the
// module object and registers its constants, methods and initializers with a module builder.
// Native view managers (platform/react/ViewManager.h) and the serializers of the enumerations views
// exchange register through the package builder as well.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/react/JSValue.h"
#include "platform/react/MethodArgs.h"
#include "platform/react/ReactContext.h"
#include "platform/react/ReactPromise.h"

namespace Velmo::Platform::React {

// The writer of a module's constants: property name / value pairs into one object.
class ConstantWriter {
public:
    void WritePropertyName(std::string name) { pending_ = std::move(name); }
    void WriteValue(JSValue value) { object_[pending_] = std::move(value); }
    void WriteInt64(std::int64_t value) { WriteValue(value); }
    void Write(std::string name, JSValue value) { object_[std::move(name)] = std::move(value); }
    const JSValue& Object() const { return object_; }

private:
    std::string pending_;
    JSValue object_ = JSValue::object();
};

enum class MethodKind { Promise, FireAndForget, Sync };

using PromiseMethod = std::function<void(const MethodArgs&, ReactPromise<JSValue>)>;
using FireAndForgetMethod = std::function<void(const MethodArgs&)>;
using SyncMethod = std::function<JSValue(const MethodArgs&)>;
using Initializer = std::function<void(const ReactContext&)>;
using ConstantProvider = std::function<void(ConstantWriter&)>;

class IReactModuleBuilder {
public:
    virtual ~IReactModuleBuilder() = default;
    virtual void AddInitializer(Initializer init) = 0;
    virtual void AddConstantProvider(ConstantProvider provider) = 0;
    virtual void AddPromiseMethod(std::string name, PromiseMethod method) = 0;
    virtual void AddFireAndForgetMethod(std::string name, FireAndForgetMethod method) = 0;
    virtual void AddSyncMethod(std::string name, SyncMethod method) = 0;
};

// Makes the module object (kept alive by the instance) and registers its members.
using ReactModuleProvider = std::function<std::shared_ptr<void>(IReactModuleBuilder&)>;

class IViewManager;
struct EnumSerializer;
// Makes a new view manager; the host calls it once for each instance it builds.
using ReactViewManagerProvider = std::function<std::shared_ptr<IViewManager>()>;

class IReactPackageBuilder {
public:
    virtual ~IReactPackageBuilder() = default;
    virtual void AddModule(std::string name, ReactModuleProvider provider) = 0;
    virtual void AddViewManager(std::string registrationName, ReactViewManagerProvider provider);
    // Registers the enumeration's reader, then its writer, with the host's value conversion.
    virtual void AddEnumSerializer(const EnumSerializer& serializer);
};

class IReactPackageProvider {
public:
    virtual ~IReactPackageProvider() = default;
    virtual void CreatePackage(IReactPackageBuilder& builder) = 0;
    // The provider's class name, as the host reports it ("QX.AppFramework.Logging.ReactPackageProvider").
    virtual std::string ClassName() const = 0;
};

}  // namespace Velmo::Platform::React

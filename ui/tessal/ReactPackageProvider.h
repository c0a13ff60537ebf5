#pragma once
// The library's package provider: its seventeen view managers in registration order, then the readers and
// writers of the three enumerations it exchanges with the JavaScript.
#include <memory>
#include <string>

#include "platform/react/ReactPackage.h"

namespace QX::ReactNativeTessal {

namespace React = ::Velmo::Platform::React;

class ReactPackageProvider final : public React::IReactPackageProvider {
public:
    static constexpr const char* Name = "QX.ReactNativeTessal.ReactPackageProvider";
    ReactPackageProvider();
    void CreatePackage(React::IReactPackageBuilder& builder) override;
    std::string ClassName() const override { return Name; }

    static void CreateViewManagers(React::IReactPackageBuilder& builder);
    static void CreateEnumSerializers(React::IReactPackageBuilder& builder);
    // The same registrations; nothing in the system calls it.
    static void CreateSerializers(React::IReactPackageBuilder& builder) { CreateEnumSerializers(builder); }
};

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider();

}  // namespace QX::ReactNativeTessal

/*
 * Describes a device node by identifier, name and two flags behind a read-only interface, with one
 * implementation that stores what its constructor receives. Nothing can change after construction,
 * so one device may be shared and read by several threads.
 */
#pragma once
// One device node of the machine, as the device enumeration reports it.
#include <string>
#include <utility>

namespace Qx::Bridge::SDKs::CorvelGlobalSdk::Data {

class IDeviceData {
public:
    virtual ~IDeviceData() = default;
    virtual const std::string& Id() const = 0;  // the device instance identifier
    virtual bool IsDefault() const = 0;
    virtual bool IsEnabled() const = 0;
    virtual const std::string& Name() const = 0;
};

class DeviceData final : public IDeviceData {
public:
    DeviceData(std::string id, bool isDefault, bool isEnabled, std::string name)
        : id_(std::move(id)), isDefault_(isDefault), isEnabled_(isEnabled), name_(std::move(name)) {}

    // Refers to the member itself, so the reference is valid only while the device lives.
    const std::string& Id() const override { return id_; }
    bool IsDefault() const override { return isDefault_; }
    bool IsEnabled() const override { return isEnabled_; }
    const std::string& Name() const override { return name_; }

private:
    std::string id_;
    bool isDefault_;
    bool isEnabled_;
    std::string name_;
};

}  // namespace Qx::Bridge::SDKs::CorvelGlobalSdk::Data

#pragma once
// The device enumeration the presence checks read: the machine's device nodes with their instance
// identifiers. IDataAccess is the seam; DataAccess is the machine's own list.
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/sdks/corvelglobal/DeviceData.h"
#include "platform/json/Json.h"
#include "platform/json/MachineProfile.h"

namespace Qx::Bridge::SDKs::CorvelGlobalSdk::Access {

using DeviceList = std::vector<std::shared_ptr<const Data::IDeviceData>>;

class IDataAccess {
public:
    virtual ~IDataAccess() = default;
    // The synchronous core: every device node, in enumeration order. Throws when the enumeration fails.
    virtual DeviceList GetDevices() = 0;
    // The same on the thread pool.
    std::future<DeviceList> GetDevicesAsync();
};

// The machine's device nodes. On this platform they are the "devices" member of the machine profile,
// the JSON file named by $VELMO_MACHINE_PROFILE (read at each enumeration): an array of objects
//   {"id": "ACPI\\QXIC000C\\0", "name": "...", "isDefault": false, "isEnabled": true}
// where only "id" is required. Without a profile, or a profile without "devices", the machine has no
// device nodes. A profile that cannot be read or has another shape fails the enumeration.
class DataAccess final : public IDataAccess {
public:
    static constexpr const char* ProfileVariable = ::Velmo::Platform::MachineProfileVariable;

    DataAccess() = default;
    // Reads the given profile file instead of the one the environment names.
    explicit DataAccess(std::string profilePath) : profilePath_(std::move(profilePath)) {}

    DeviceList GetDevices() override;

    // The device list of a parsed profile (the rules above); throws std::runtime_error on another shape.
    static DeviceList DevicesOfProfile(const ::Velmo::Platform::Json& profile);

private:
    std::optional<std::string> profilePath_;
};

}  // namespace Qx::Bridge::SDKs::CorvelGlobalSdk::Access

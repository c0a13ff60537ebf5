/*
 * Turns the machine profile's JSON into a list of device objects. GetDevices picks the profile,
 * DevicesOfProfile checks its shape and builds the list, and the asynchronous form runs the same
 * virtual call on the thread pool. No list is kept between calls, so each call reads the profile
 * again.
 */
#include "bridge/sdks/corvelglobal/DataAccess.h"

#include <stdexcept>

#include "platform/core/ThreadPool.h"
#include "platform/json/MachineProfile.h"

namespace Qx::Bridge::SDKs::CorvelGlobalSdk::Access {

using ::Velmo::Platform::Json;

// The task captures this without owning it, so the object must live until the future is ready.
std::future<DeviceList> IDataAccess::GetDevicesAsync() {
    return ::Velmo::Platform::ThreadPool::Default().Run([this] { return GetDevices(); });
}

namespace {

bool OptionalBool(const Json& device, const char* name) {
    auto it = device.find(name);
    // An explicit null counts as a missing member; other types throw instead of being converted,
    // so "yes" is not read as true.
    if (it == device.end() || it->is_null()) return false;
    if (!it->is_boolean()) throw std::runtime_error(std::string("A device's \"") + name + "\" is not a boolean.");
    return it->get<bool>();
}

std::string OptionalText(const Json& device, const char* name) {
    auto it = device.find(name);
    if (it == device.end() || it->is_null()) return {};
    if (!it->is_string()) throw std::runtime_error(std::string("A device's \"") + name + "\" is not a text.");
    return it->get<std::string>();
}

}  // namespace

DeviceList DataAccess::DevicesOfProfile(const Json& profile) {
    if (!profile.is_object()) throw std::runtime_error("The machine profile is not a JSON object.");
    DeviceList devices;
    auto list = profile.find("devices");
    if (list == profile.end() || list->is_null()) return devices;
    if (!list->is_array()) throw std::runtime_error("The machine profile's \"devices\" is not an array.");
    // One malformed entry fails the whole enumeration; callers never get a partial list.
    for (const auto& device : *list) {
        if (!device.is_object()) throw std::runtime_error("A device of the machine profile is not an object.");
        auto id = device.find("id");
        if (id == device.end() || !id->is_string())
            throw std::runtime_error("A device of the machine profile has no text \"id\".");
        devices.push_back(std::make_shared<Data::DeviceData>(id->get<std::string>(), OptionalBool(device, "isDefault"),
                                                             OptionalBool(device, "isEnabled"),
                                                             OptionalText(device, "name")));
    }
    return devices;
}

DeviceList DataAccess::GetDevices() {
    // A path given at construction takes precedence over the environment.
    if (profilePath_) return DevicesOfProfile(::Velmo::Platform::ReadMachineProfile(*profilePath_));
    auto profile = ::Velmo::Platform::ReadMachineProfile();
    return profile ? DevicesOfProfile(*profile) : DeviceList{};
}

}  // namespace Qx::Bridge::SDKs::CorvelGlobalSdk::Access

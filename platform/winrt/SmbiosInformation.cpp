/*
 * Walks the JSON of a machine profile to the serial number and gives "" wherever the search ends
 * early. SerialNumber loads the profile and hands it to SerialNumberOfProfile, which takes a
 * string number from the decoded data and looks it up in the same structure's string list.
 */
#include "platform/winrt/SmbiosInformation.h"

#include <exception>

#include "platform/json/MachineProfile.h"

namespace Velmo::Platform::WinRT {
namespace {

// The serial number's string number sits at offset 7 of a type 1 structure, 3 after its header.
constexpr std::size_t SerialNumberOffset = 7 - 4;

}  // namespace

std::string SmbiosInformation::SerialNumber() {
    try {
        auto profile = ReadMachineProfile();
        return profile ? SerialNumberOfProfile(*profile) : "";
    } catch (const std::exception&) {
        return "";
    }
}

std::string SmbiosInformation::SerialNumberOfProfile(const Json& profile) noexcept {
    try {
        const Json* system = &profile;
        for (const char* key : {"services", "SMBiosService", "structures", "1"})
            if (!(system = FindMember(*system, key))) return "";
        if (!system->is_array() || system->empty()) return "";
        const Json& structure = system->front();
        const Json* hex = FindMember(structure, "data");
        auto data = hex && hex->is_string() ? HexDecode(hex->get_ref<const std::string&>()) : std::nullopt;
        if (!data || data->size() <= SerialNumberOffset) return "";
        // String numbers count from 1, and 0 means no string. Data of 01 02 03 04 gives 4 at index
        // 3, so the answer is strings[3].
        const auto number = static_cast<unsigned char>((*data)[SerialNumberOffset]);
        const Json* strings = FindMember(structure, "strings");
        if (number == 0 || !strings || !strings->is_array() || number > strings->size() ||
            !strings->at(number - 1u).is_string())
            return "";
        return strings->at(number - 1u).get<std::string>();
    } catch (const std::exception&) {
        // The function is noexcept, so an exception that got past here would end the process.
        return "";
    }
}

}  // namespace Velmo::Platform::WinRT

/*
 * Holds the run-time side of the data class tables: walking a class's chain of bases, filling in a
 * new instance from its table and the clock, and converting local date-times. Each table points to
 * its base's table, and the chain ends at the one of BaseDataClass, which has no base.
 */
#include "analytics/library/DataClass.h"

#include <ctime>
#include <stdexcept>

#include <fmt/format.h>

#include "platform/core/Clock.h"
#include "platform/core/Text.h"

namespace QX::Analytics {

std::string EnumDescription::NameOf(std::int64_t value) const {
    for (const auto& [v, name] : Members)
        if (v == value) return std::string(name);
    return ::Velmo::Platform::Text::Int(value);
}

DataClassType::DataClassType(std::string fullName, std::optional<DataClassInfo> info, const DataClassType* base,
                             std::vector<DataClassMember> ownMembers)
    : fullName_(std::move(fullName)), info_(std::move(info)), base_(base), ownMembers_(std::move(ownMembers)) {}

// The pointers lead into the tables themselves, so they stay valid only as long as those tables
// do.
std::vector<const DataClassMember*> DataClassType::Members() const {
    std::vector<const DataClassMember*> members;
    for (const DataClassType* t = this; t; t = t->base_)
        for (const auto& m : t->ownMembers_) members.push_back(&m);
    return members;
}

// Compares addresses, which works because Type() returns the same static object each time.
// Starting at base_ leaves BaseDataClass itself out.
bool DataClassType::IsDataClass() const {
    for (const DataClassType* t = base_; t; t = t->base_)
        if (t == &BaseDataClass::Type()) return true;
    return false;
}

const DataClassType& BaseDataClass::Type() {
    static const DataClassType type{
        "QX.Analytics.BaseDataClass",
        std::nullopt,
        nullptr,
        {Member("Version", &BaseDataClass::Version, DataClassFieldInfo{.Id = "V", .Order = -2}),
         Member("DateTime", &BaseDataClass::DateTime, DataClassFieldInfo{.Id = "DT", .Order = -1})}};
    return type;
}

BaseDataClass::BaseDataClass(const DataClassType& type) : type_(&type) {
    // The table of BaseDataClass has no descriptor, so passing that one throws as well.
    if (!type.Info()) throw std::runtime_error("DataClassInfo not defined for the derived class");
    Version = type.Info()->Version;
    DateTime = ::Velmo::Platform::Clock::Current().WallNow();
}

std::string FormatLocalDateTime(LocalDateTime value) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(value);
    std::tm local{};
    localtime_r(&seconds, &local);
    return fmt::format("{:04d}{:02d}{:02d}T{:02d}{:02d}{:02d}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour, local.tm_min, local.tm_sec);
}

LocalDateTime MakeLocalDateTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so February 2024 is stored as 124 and 1.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // Lets mktime work out whether daylight saving applies; a fixed 0 would move summer times by
    // the saving offset.
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

}  // namespace QX::Analytics

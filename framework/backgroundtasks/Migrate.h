#pragma once
// Decides whether another package may migrate its data from this one. No migration is offered.
#include <string>

#include "platform/winrt/ValueSet.h"

namespace QX::AppFramework::AppLifecycle::BackgroundTasks::Features::Migration {

class Migrate {
public:
    static constexpr const char* className = "Migrate";
    bool CheckMigrationSupported(const ::Velmo::Platform::WinRT::ValueSet& message, const std::string& CallerPFN) const;
};

}  // namespace QX::AppFramework::AppLifecycle::BackgroundTasks::Features::Migration

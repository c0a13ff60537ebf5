#include "framework/backgroundtasks/Migrate.h"

namespace QX::AppFramework::AppLifecycle::BackgroundTasks::Features::Migration {

bool Migrate::CheckMigrationSupported(const ::Velmo::Platform::WinRT::ValueSet&, const std::string&) const {
    return false;
}

}  // namespace QX::AppFramework::AppLifecycle::BackgroundTasks::Features::Migration

#pragma once
// What the global module knows about the machine: which companion components are installed, and whether
// the maker's system services can be reached. The four checks are functions of their own, which the
// feature switches call as well; GlobalWrapper is the module's default proxy over them.
#include <cstdint>

#include "bridge/sdks/corvelglobal/CorvelGlobalHelper.h"

namespace QX::AF::ES::Global {

using Qx::Bridge::SDKs::CorvelGlobalSdk::CorvelGlobalHelper;
using Qx::Bridge::SDKs::CorvelGlobalSdk::CorvelInstallState;

// The companion install flags from the helper's device list (its cached list unless refreshCache or none
// is cached). Blocks while the list is enumerated; a failed enumeration throws.
CorvelInstallState GetCorvel(bool refreshCache, CorvelGlobalHelper& helper);
// Whether the system-information endpoint's client holds a server version. Opens nothing: the client has
// one only after an earlier open of any SDK on that endpoint, and keeps it for the process.
bool ServerVersionExists();
// Opens the application-helper endpoint's client (nothing when it is open already) and tells whether that
// succeeded and the client holds a server version. The connection stays open; a failed open leaves it
// closed, so the next check tries again.
bool LauncherHelperExists();
// Starts the McAfee consent read of a new registration helper without waiting for it: true unless the
// read has already failed when the start returns (a failed open of the network endpoint fails it at
// once). Then disposes of the helper, which closes the network endpoint's client, whatever happened. The
// read may still run; it owns what it uses, and nothing waits for it or uses its outcome.
bool GetMcafeeConsent();

// The global module's proxy: the four checks, each blocking its caller.
class IGlobalModule {
public:
    virtual ~IGlobalModule() = default;
    virtual CorvelInstallState GetCorvel(bool refreshCache, CorvelGlobalHelper& helper) = 0;
    virtual bool GetMcafeeConsent() = 0;
    virtual bool ServerVersionExists() = 0;
    virtual bool LauncherHelperExists() = 0;
};

// The checks above.
class GlobalWrapper final : public IGlobalModule {
public:
    CorvelInstallState GetCorvel(bool refreshCache, CorvelGlobalHelper& helper) override;
    bool GetMcafeeConsent() override;
    bool ServerVersionExists() override;
    bool LauncherHelperExists() override;
};

}  // namespace QX::AF::ES::Global

/*
 * Exposes four program-launching calls of the launcher SDK to JavaScript. Register ties each
 * method name to an SDK call, to the converter that picks two numbers out of the SDK's result, and
 * to an error text. Arguments arrive already typed; where an app-service record is among them, a
 * small adapter function turns it into the SDK's own type before running the call. The reader and
 * writer of that record use the same member names, so what one writes the other reads back.
 */
#include "modules/launcher/LauncherModule.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "bridge/sdks/launcher/LauncherHelper.h"

namespace QX::AF::ES::Launcher {

using namespace AppFramework::Common;
using Qx::Bridge::Client::SDKs::LauncherSDK::AppServiceInfo;
using Qx::Bridge::Client::SDKs::LauncherSDK::Headers;
using Qx::Bridge::Client::SDKs::LauncherSDK::LauncherHelper;
using Qx::Bridge::Client::SDKs::LauncherSDK::Structs::LauncherCreateProcessResult;
using Qx::Bridge::Client::SDKs::LauncherSDK::Structs::LauncherResult;
using React::JSValue;
using Param = std::optional<AppServiceInfoParam>;

namespace {

// Only an absent text becomes null; an empty one stays "".
JSValue TextOrNull(const Text& text) { return text ? JSValue(*text) : JSValue(); }

// Both names as they are; absent ones (and an absent record's) stay absent.
AppServiceInfo InfoOf(const Param& param) {
    return param ? AppServiceInfo(param->PackageFamilyName, param->AppServiceName) : AppServiceInfo();
}

// The launch's numbers; the call status inside the result is not looked at.
struct Launched {
    JSValue operator()(const LauncherResult<LauncherCreateProcessResult>& r) const {
        // The dumped text keeps members in the order they are added, and the tests compare that
        // text.
        JSValue o = JSValue::object();
        o["launchedPid"] = r.Result.LaunchedPid;
        o["processExitCode"] = r.Result.ProcessExitEode;
        return o;
    }
};

// The service record is passed as a filled optional even when the argument was absent. The request
// then carries an appServiceInfo whose two names are null, instead of leaving the member out.
auto CreateProcessWithoutPinning(Text path, Text arguments, bool waitForExit, Text workingDirectory,
                                 bool redirectToLocalCache, Param param) {
    return LauncherHelper::CreateProcessWithoutCertificatePinning.Run(
        std::move(path), std::move(arguments), waitForExit, std::move(workingDirectory), redirectToLocalCache,
        std::optional<AppServiceInfo>(InfoOf(param)));
}

// Takes no elevation flag, unlike Download: the request goes out as elevated without the caller
// asking.
auto DownloadAsSystem(Text url, std::optional<Headers> headers, Text arguments, bool waitForExit, Param param) {
    return LauncherHelper::DownloadAndCreateProcessAsSystem.Run(std::move(url), std::move(headers),
                                                                std::move(arguments), waitForExit,
                                                                std::optional<AppServiceInfo>(InfoOf(param)));
}

auto Download(Text url, std::optional<Headers> headers, bool elevated, Text arguments, bool waitForExit, Param param) {
    // No progress callback: the download's progress is not reported.
    return LauncherHelper::DownloadAndCreateProcess.Run(std::move(url), std::move(headers), elevated,
                                                        std::move(arguments), waitForExit,
                                                        std::optional<AppServiceInfo>(InfoOf(param)));
}

}  // namespace

// The keys must match, letter for letter, those that ArgReader looks up, or a written record would
// read back empty.
JSValue WriteAppServiceInfoParam(const Param& param) {
    if (!param) return nullptr;
    JSValue o = JSValue::object();
    o["PackageFamilyName"] = TextOrNull(param->PackageFamilyName);
    o["AppServiceName"] = TextOrNull(param->AppServiceName);
    return o;
}

void LauncherModule::Register(ModuleBuilder<LauncherModule>& m) {
    // The template arguments are the types of the JavaScript arguments, in call order. This call
    // has no service record to convert, so the SDK's callable is bound directly. The last text
    // starts the message of a rejection and is followed by the cause, as in
    // "LauncherModule.DownloadAndCreateProcess error: Argument 1 must be an object of texts."
    m.Row<Text, bool, bool>("createProcess", LauncherHelper::CreateProcess, Launched{},
                            "LauncherModule.CreateProcess error");
    m.Row<Text, Text, bool, Text, bool, Param>("createProcessWithoutCertificatePinning", &CreateProcessWithoutPinning,
                                               Launched{},
                                               "LauncherModule.CreateProcessWithoutCertificatePinning error");
    m.Row<Text, std::optional<Headers>, Text, bool, Param>("downloadAndCreateProcessAsSystem", &DownloadAsSystem,
                                                           Launched{},
                                                           "LauncherModule.DownloadAndCreateProcessAsSystem error");
    m.Row<Text, std::optional<Headers>, bool, Text, bool, Param>("downloadAndCreateProcess", &Download, Launched{},
                                                                 "LauncherModule.DownloadAndCreateProcess error");
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return ProviderOf<LauncherModule>("QX.AF.ES.Launcher.ReactPackageProvider");
}

}  // namespace QX::AF::ES::Launcher

// Starts with both names absent and fills in what it can, so it never rejects an argument for its
// shape. For example, {"PackageFamilyName": 5, "AppServiceName": "b"} gives an absent family name
// and "b".
QX::AF::ES::Launcher::AppServiceInfoParam
Velmo::Platform::React::ArgReader<QX::AF::ES::Launcher::AppServiceInfoParam>::Read(const JSValue& v, std::size_t) {
    QX::AF::ES::Launcher::AppServiceInfoParam param;
    if (!v.is_object()) return param;
    // The type is checked before get, so a number or null under the right name leaves the member
    // absent and does not fail the call.
    if (auto it = v.find("PackageFamilyName"); it != v.end() && it->is_string())
        param.PackageFamilyName = it->get<std::string>();
    if (auto it = v.find("AppServiceName"); it != v.end() && it->is_string())
        param.AppServiceName = it->get<std::string>();
    return param;
}

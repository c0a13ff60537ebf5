/*
 * Gives JavaScript access to the network booster SDK. Register binds the method names; each method
 * reaches the SDK through Proxy(), which returns the helper interface held by the module, by
 * default the wrapper that calls NetworkBoosterHelper. Initializer has to run before the first
 * call unless a helper was already set, because Proxy() throws without one. On the way in, numbers
 * and lists are converted to the SDK's types; on the way out, SDK records become objects through
 * the member tables.
 */
#include "modules/networkbooster/NetworkBoosterModule.h"

#include <cmath>
#include <stdexcept>

#include "bridge/sdks/networkbooster/NetworkBoosterHelper.h"
#include "platform/core/Text.h"

namespace QX::AF::ES::NetworkBooster {

using namespace AppFramework::Common;
using Qx::Bridge::Client::SDKs::NetworkBoosterSDK::NetworkBoosterHelper;
using React::JSValue;
namespace Text = ::Velmo::Platform::Text;

namespace {

// Expects a value that has already been made whole. The range is checked first because casting a
// double that does not fit is undefined behaviour.
std::int64_t ToInt64(double whole) {
    // 2^63 is exactly representable; every double below it (and at or above -2^63) fits.
    constexpr double kLimit = 9223372036854775808.0;
    // Written as a negated "in range" test so that NaN, for which every comparison is false,
    // throws too. The lower limit itself is accepted, while the upper one, 2^63, is not.
    if (!(whole >= -kLimit && whole < kLimit)) throw std::overflow_error(Text::Int64OverflowText());
    return static_cast<std::int64_t>(whole);
}

// The records as the JavaScript gets them, members in this order; absent texts are "".
constexpr auto AdapterObject =
    AsObject(Member("adaType", &Records::AdapterInfo::AdaType), Member("adaName", &Records::AdapterInfo::AdaName),
             Member("adaIP", &Records::AdapterInfo::AdaIP), Member("adaMAC", &Records::AdapterInfo::AdaMAC),
             Member("adaSpeed", &Records::AdapterInfo::AdaSpeed), Member("adaState", &Records::AdapterInfo::AdaState));
// The strings are what scripts see, and the member pointers say where each value comes from.
// Renaming a C++ field leaves scripts alone; changing a string breaks them.
constexpr auto ApplicationObject =
    AsObject(Member("appName", &Records::AppList::AppName), Member("appPath", &Records::AppList::AppPath),
             Member("appUP", &Records::AppList::AppUP), Member("appDW", &Records::AppList::AppDW),
             Member("appPri", &Records::AppList::AppPri), Member("appBlk", &Records::AppList::AppBlk),
             Member("appOrder", &Records::AppList::AppOrder));
constexpr auto BandwidthObject = AsObject(Member("totalUp", &Records::TotalBandwidth::Total_UP),
                                          Member("totalDw", &Records::TotalBandwidth::Total_DW),
                                          Member("totalBandwidth", &Records::TotalBandwidth::Total_Bandwidth));
constexpr auto MultiForceObject = AsObject(
    Member("isSupport", &Records::MultiForceInfo::IsSupport), Member("dfHigh", &Records::MultiForceInfo::DF_High),
    Member("dfMedium", &Records::MultiForceInfo::DF_Medium), Member("dfLow", &Records::MultiForceInfo::DF_Low));

}  // namespace

// Drops the fraction towards zero: 2.7 gives 2 and -2.7 gives -2.
std::int64_t TruncatedIndex(double index) { return ToInt64(std::trunc(index)); }
std::int64_t RoundedIndex(double index) { return ToInt64(std::nearbyint(index)); }

// ---- the default proxy ----

void NetworkBoosterHelperWrapper::CloseRPCConnection() { NetworkBoosterHelper::CloseRPCConnection(); }
bool NetworkBoosterHelperWrapper::ChkReallocateMem() { return NetworkBoosterHelper::ChkReallocateMem.Run(); }
// Entries may be empty. They are passed on here, and NetworkBoosterModule::GetAdapterInfo decides
// what an empty one means.
std::vector<std::optional<Records::AdapterInfo>> NetworkBoosterHelperWrapper::GetAdapterInfo() {
    return NetworkBoosterHelper::GetAdapterInfo.Run();
}
std::vector<Records::AppList> NetworkBoosterHelperWrapper::GetAppList(std::int32_t mode) {
    return NetworkBoosterHelper::GetAppList.Run(mode);
}
Records::TotalBandwidth NetworkBoosterHelperWrapper::GetBandwidthUsage() {
    return NetworkBoosterHelper::GetBandwidthUsage.Run();
}
Records::MultiForceInfo NetworkBoosterHelperWrapper::GetMultiForceInfo() {
    return NetworkBoosterHelper::GetMultiForceInfo.Run();
}
bool NetworkBoosterHelperWrapper::GetMultiForceState() { return NetworkBoosterHelper::GetMultiForceState.Run(); }
std::int32_t NetworkBoosterHelperWrapper::Initial() { return NetworkBoosterHelper::Initial.Run(); }
bool NetworkBoosterHelperWrapper::SetAppBlock(Records::SetAppRequest request) {
    return NetworkBoosterHelper::SetAppBlock.Run(request);
}
bool NetworkBoosterHelperWrapper::SetAppPriority(Records::SetAppRequest request) {
    return NetworkBoosterHelper::SetAppPriority.Run(request);
}
bool NetworkBoosterHelperWrapper::SetAutoHighPriorityProcesses(const std::vector<std::string>& processes) {
    return NetworkBoosterHelper::SetAutoHighPriorityProcesses(processes);
}
bool NetworkBoosterHelperWrapper::SetMultiForce(Records::SetMultiForceRequest request) {
    return NetworkBoosterHelper::SetMultiForce.Run(request);
}
bool NetworkBoosterHelperWrapper::SetTopProcess(std::string foreground) {
    return NetworkBoosterHelper::SetTopProcess(std::move(foreground)).get();  // completed when it returns
}
std::int32_t NetworkBoosterHelperWrapper::UnInitial() { return NetworkBoosterHelper::UnInitial.Run(); }

// ---- the module ----

void NetworkBoosterModule::Register(ModuleBuilder<NetworkBoosterModule>& m) {
    using M = NetworkBoosterModule;
    // Two shapes of method are bound below. Those that return a value leave the resolving to the
    // builder, while CloseRPCConnection and SetAutoHighPriorityProcesses take the promise and
    // resolve it themselves.
    m.Promise("closeRPCConnection", &M::CloseRPCConnection, "NetworkBoosterModule.CloseRPCConnection error");
    m.Promise("chkReallocateMem", &M::ChkReallocateMem, "NetworkBoosterModule.ChkReallocateMem error");
    m.Promise("getAdapterInfo", &M::GetAdapterInfo, "NetworkBoosterModule.GetAdapterInfo error");
    m.Promise("getAppList", &M::GetAppList, "NetworkBoosterModule.GetAppList error");
    m.Promise("getBandwidthUsage", &M::GetBandwidthUsage, "NetworkBoosterModule.GetBandwidthUsage error");
    m.Promise("getMultiForceInfo", &M::GetMultiForceInfo, "NetworkBoosterModule.GetMultiForceInfo error");
    m.Promise("getMultiForceState", &M::GetMultiForceState, "NetworkBoosterModule.GetMultiForceState error");
    m.Promise("initial", &M::Initial, "NetworkBoosterModule.Initial error");
    m.Promise("setAppBlock", &M::SetAppBlock, "NetworkBoosterModule.SetAppBlock error");
    m.Promise("setAppPriority", &M::SetAppPriority, "NetworkBoosterModule.SetAppPriority error");
    m.Promise("setAutoHighPriorityProcesses", &M::SetAutoHighPriorityProcesses,
              "NetworkBoosterModule.SetAutoHighPriorityProcesses error");
    m.Promise("setMultiForce", &M::SetMultiForce, "NetworkBoosterModule.SetMultiForce error");
    m.Promise("setTopProcess", &M::SetTopProcess, "NetworkBoosterModule.SetTopProcess error");
    m.Promise("unInitial", &M::UnInitial, "NetworkBoosterModule.UnInitial error");
    m.Initializer(&M::Initializer);
}

// Keeps a helper that is already there, so one supplied beforehand stays in use and a repeated run
// changes nothing.
void NetworkBoosterModule::Initializer(const React::ReactContext&) {
    if (!_netBoosterProxy) _netBoosterProxy = std::make_shared<NetworkBoosterHelperWrapper>();
}

// The single place that checks for a missing helper; methods should go through it and not touch
// the pointer. The object returned can be changed although the method is const, since the
// constness covers only the pointer.
INetworkBoosterHelper& NetworkBoosterModule::Proxy() const {
    if (!_netBoosterProxy) throw std::logic_error(Text::NullReferenceText());
    return *_netBoosterProxy;
}

void NetworkBoosterModule::CloseRPCConnection(React::ReactPromise<JSValue> promise) {
    Proxy().CloseRPCConnection();
    // The call has no result, so the promise resolves null, and only once the close has returned.
    promise.Resolve(nullptr);
}

// A text element is taken as it is, since dumping it would add quotes; any other element is passed
// as its dumped JSON. An argument that is not an array gives an empty list, and the helper is
// still called with it.
void NetworkBoosterModule::SetAutoHighPriorityProcesses(JSValue arrayString, React::ReactPromise<JSValue> promise) {
    std::vector<std::string> processes;
    if (arrayString.is_array())
        for (const auto& element : arrayString)
            processes.push_back(element.is_string() ? element.get<std::string>() : ::Velmo::Platform::DumpJs(element));
    promise.Resolve(Proxy().SetAutoHighPriorityProcesses(processes));
}

bool NetworkBoosterModule::ChkReallocateMem() { return Proxy().ChkReallocateMem(); }

// One empty entry rejects the whole call, and the adapters converted before it are dropped. A list
// without entries resolves an empty array.
JSValue NetworkBoosterModule::GetAdapterInfo() {
    JSValue adapters = JSValue::array();
    for (const auto& adapter : Proxy().GetAdapterInfo()) {
        // The SDK's sign of a failed read: there is no record to describe.
        if (!adapter) throw std::runtime_error(Text::NullReferenceText());
        adapters.push_back(AdapterObject(*adapter));
    }
    return adapters;
}

// These records are plain values, not optionals, so there is no empty entry to check for.
JSValue NetworkBoosterModule::GetAppList(std::int32_t mode) {
    JSValue applications = JSValue::array();
    for (const auto& application : Proxy().GetAppList(mode)) applications.push_back(ApplicationObject(application));
    return applications;
}

JSValue NetworkBoosterModule::GetBandwidthUsage() { return BandwidthObject(Proxy().GetBandwidthUsage()); }

JSValue NetworkBoosterModule::GetMultiForceInfo() { return MultiForceObject(Proxy().GetMultiForceInfo()); }

bool NetworkBoosterModule::GetMultiForceState() { return Proxy().GetMultiForceState(); }
std::int32_t NetworkBoosterModule::Initial() { return Proxy().Initial(); }

// Rounds the index, while SetAppPriority truncates it: 2.7 means application 3 here and 2 there.
// Whole indexes give the same result in both. An index outside the 64-bit range throws before the
// helper's setter is called.
bool NetworkBoosterModule::SetAppBlock(double appIndex, std::int32_t appValue) {
    return Proxy().SetAppBlock({RoundedIndex(appIndex), appValue});
}

bool NetworkBoosterModule::SetAppPriority(double appIndex, std::int32_t appValue) {
    return Proxy().SetAppPriority({TruncatedIndex(appIndex), appValue});
}

bool NetworkBoosterModule::SetMultiForce(std::int32_t oNnOFF, std::int32_t adaIndexHigh, std::int32_t adaIndexMedium,
                                         std::int32_t adaIndexLow) {
    // All four fields are filled by position from values of the same type, so the compiler would
    // not notice two of them being swapped.
    return Proxy().SetMultiForce({oNnOFF, adaIndexHigh, adaIndexMedium, adaIndexLow});
}

// An absent name is sent as an empty text; the helper is called either way.
bool NetworkBoosterModule::SetTopProcess(std::optional<std::string> foreground) {
    return Proxy().SetTopProcess(foreground.value_or(std::string()));
}

std::int32_t NetworkBoosterModule::UnInitial() { return Proxy().UnInitial(); }

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return ProviderOf<NetworkBoosterModule>("QX.AF.ES.NetworkBooster.ReactPackageProvider");
}

}  // namespace QX::AF::ES::NetworkBooster

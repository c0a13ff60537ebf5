/*
 * Offers the feature-switch answer to JavaScript as a promise method. Register binds the method
 * and the initializer, and Initialize must run before the first call unless the constructor was
 * given a manager. A call starts the manager's request; on completion the text comes from one
 * AnswerText shared by all instances of the module, which writes the JSON again only when the
 * answer holds other objects.
 */
#include "featureswitch/FeatureSwitchModule.h"

#include <mutex>

#include "platform/json/Json.h"

namespace QX::AppFramework::FeatureSwitch {

using Common::ReactModuleTools;

FeatureSwitchModule::FeatureSwitchModule(std::shared_ptr<IFeatureSwitchManager> featureSwitchManagerProxy)
    : _featureSwitchManagerProxy(std::move(featureSwitchManagerProxy)) {}

void FeatureSwitchModule::Register(Common::ModuleBuilder<FeatureSwitchModule>& m) {
    m.Promise("getFeatureSwitchData", &FeatureSwitchModule::GetFeatureSwitchData, GetFeatureSwitchDataPrefix);
    m.Initializer(&FeatureSwitchModule::Initialize);
}

void FeatureSwitchModule::Initialize(const React::ReactContext&) {
    // A manager passed to the constructor, or made by an earlier call, is kept.
    if (!_featureSwitchManagerProxy) _featureSwitchManagerProxy = std::make_shared<FeatureSwitchManager>();
}

namespace {

// The text of the data answered last. Once built, the process-wide data do not change, so every later call
// answers the same objects and their text is written once.
class AnswerText {
public:
    std::shared_ptr<const std::string> Of(const FeatureSwitchDataMap& answer) {
        // Only an answer with exactly one entry is remembered; any other is written anew on each
        // call.
        const FeatureSwitchData* data = answer.size() == 1 ? &answer.begin()->second : nullptr;
        {
            std::lock_guard lock(mutex_);
            // Objects are compared by address, not by content, so this relies on the data staying
            // unchanged once they have been answered.
            if (data && data->machineProps == props_ && data->features == features_ && text_) return text_;
        }
        ::Velmo::Platform::Json out = ::Velmo::Platform::Json::object();
        // Writing happens outside the lock, so two early calls may both build the text. Each
        // returns its own, and the one that stores last is kept.
        for (const auto& [key, value] : answer) out[key] = value.ToJson();
        auto text = std::make_shared<const std::string>(::Velmo::Platform::DumpJs(out));
        if (data) {
            std::lock_guard lock(mutex_);
            props_ = data->machineProps;  // kept, so no other objects can take their place
            features_ = data->features;
            text_ = text;
        }
        return text;
    }

private:
    std::mutex mutex_;
    std::shared_ptr<const MachineProps> props_;
    std::shared_ptr<const FeatureMap> features_;
    std::shared_ptr<const std::string> text_;
};

AnswerText& LastAnswer() {
    static AnswerText* text = new AnswerText();  // never destroyed: a call may settle during exit
    return *text;
}

}  // namespace

void FeatureSwitchModule::GetFeatureSwitchData(React::ReactPromise<std::string> promise) {
    if (!_featureSwitchManagerProxy) throw std::logic_error("The module has not been initialized.");
    Start([&] {
        return _featureSwitchManagerProxy->GetFeatureSwitchData();
    }).OnDone([promise](const Async<FeatureSwitchDataMap>& answer) {
        // Get, the writing of the text and Resolve share one try block, so an exception from any
        // of them rejects the promise with the method's prefix.
        try {
            promise.Resolve(*LastAnswer().Of(answer.Get()));
        } catch (...) {
            ReactModuleTools::Reject(GetFeatureSwitchDataPrefix, std::current_exception(), promise);
        }
    });
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return Common::ProviderOf<FeatureSwitchModule>("QX.AppFramework.FeatureSwitch.ReactPackageProvider");
}

}  // namespace QX::AppFramework::FeatureSwitch

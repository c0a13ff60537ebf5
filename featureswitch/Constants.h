#pragma once
// The member names of the requests the feature switches send over the full-trust companion's connection,
// and that connection's name.
namespace QX::AppFramework::FeatureSwitch {

struct Constants {
    static constexpr const char* GetRegistryValue = "getRegistryValue";
    static constexpr const char* Result = "result";
    static constexpr const char* Command = "command";
    static constexpr const char* KeyName = "keyName";
    static constexpr const char* ValueName = "valueName";
    static constexpr const char* ReadTextFile = "readTextFile";
    static constexpr const char* Path = "path";
    static constexpr const char* DesktopExtension = "DesktopExtension";
};

}  // namespace QX::AppFramework::FeatureSwitch

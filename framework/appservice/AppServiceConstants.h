#pragma once
// Member names of the events the app-service layer raises.
namespace QX::AppFramework::AppService {

struct Constants {
    static constexpr const char* Command = "command";
    static constexpr const char* Message = "message";
    static constexpr const char* PFN = "PFN";
    static constexpr const char* TriggerType = "triggerType";
};

}  // namespace QX::AppFramework::AppService

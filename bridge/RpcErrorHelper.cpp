/*
 * Picks a status's text by the origin ErrorParser assigns to it: fixed strings for success and
 * system statuses, a table search for service and host ones.
 */
#include "bridge/RpcErrorHelper.h"

#include "bridge/ClientErrors.h"

namespace Qx::Bridge::Client::Error {
namespace {

std::optional<std::string> Lookup(const ErrorTable* table, std::int32_t status) {
    // A default-constructed helper passes null here, which acts like an empty table.
    if (table) {
        auto it = table->find(status);
        // An entry without text gives nullopt, which stays distinct from the unknown text of a
        // missing entry.
        if (it != table->end()) return it->second;
    }
    return std::string(RpcErrorHelper::UnknownApplicationError);
}

}  // namespace

std::optional<std::string> RpcErrorHelper::GetMessageForStatus(std::int32_t status) const {
    switch (ErrorParser::GetErrorOrigin(status)) {
        case ErrorOrigin::NoError:
            return std::string(Success);
        case ErrorOrigin::System:
            return std::string(SystemError);
        case ErrorOrigin::Service:
            return Lookup(serviceErrors_, status);
        case ErrorOrigin::ServiceHost:
            return Lookup(&ServiceHostErrors::Errors(), status);
        case ErrorOrigin::Client:
        case ErrorOrigin::Unknown:
            break;
    }
    return std::string(UnknownApplicationError);
}

}  // namespace Qx::Bridge::Client::Error

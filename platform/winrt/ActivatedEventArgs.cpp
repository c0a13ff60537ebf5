/*
 * Turns activation kinds and execution states into their names for text output, with the decimal
 * number standing in for a value that has no case.
 */
#include "platform/winrt/ActivatedEventArgs.h"

namespace Velmo::Platform::WinRT {

std::string ToString(ActivationKind kind) {
    // Without a default label, compilers that check enum switches can warn about an enumerator
    // that has no name here.
    switch (kind) {
        case ActivationKind::Launch:
            return "Launch";
        case ActivationKind::Search:
            return "Search";
        case ActivationKind::ShareTarget:
            return "ShareTarget";
        case ActivationKind::File:
            return "File";
        case ActivationKind::Protocol:
            return "Protocol";
        case ActivationKind::StartupTask:
            return "StartupTask";
        case ActivationKind::CommandLineLaunch:
            return "CommandLineLaunch";
    }
    // An enum variable can hold a number without a case: 5000, if unnamed, comes out as "5000".
    return std::to_string(static_cast<std::int32_t>(kind));
}

std::string ToString(ApplicationExecutionState state) {
    switch (state) {
        case ApplicationExecutionState::NotRunning:
            return "NotRunning";
        case ApplicationExecutionState::Running:
            return "Running";
        case ApplicationExecutionState::Suspended:
            return "Suspended";
        case ApplicationExecutionState::Terminated:
            return "Terminated";
        case ApplicationExecutionState::ClosedByUser:
            return "ClosedByUser";
    }
    // The same fallback keeps an unnamed state readable instead of running off the end without a
    // return value.
    return std::to_string(static_cast<std::int32_t>(state));
}

}  // namespace Velmo::Platform::WinRT

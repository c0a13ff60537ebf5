/*
 * Turns service status codes into texts, exceptions and log lines for one SDK. The constructor
 * checks the event source and the error table before it builds the lookup helper over that table.
 * GenerateException leaves the choice of exception to the static form and then logs through
 * LogMessage, so the static form also serves where no instance or event source exists yet.
 */
#include "bridge/UtilHelper.h"

#include <stdexcept>

#include "platform/core/Text.h"

namespace Qx::Bridge::Client::Utils {
namespace Text = ::Velmo::Platform::Text;

namespace {

// Uses the static form because the object is still under construction and may have no event source
// to log to. No code is passed, so the exception takes the branch that keeps the inner failure.
[[noreturn]] void ThrowNullArgument(std::string_view name) {
    auto inner = std::make_exception_ptr(std::invalid_argument(Text::ArgumentNullText(name)));
    UtilHelper::GenerateExceptionStatic("UtilHelper", Text::ArgumentNullText(name), inner).Throw();
}

}  // namespace

UtilHelper::UtilHelper(Logging::IHsaEventSource* inEventSource, const Error::ErrorTable* errorMessages)
    : errorMessages_(errorMessages), eventSource_(inEventSource) {
    // Checked first, so when both pointers are null the failure names "inEventSource".
    if (!inEventSource) ThrowNullArgument("inEventSource");
    if (!errorMessages) ThrowNullArgument("errorMessages");
    errorHelper_ = Error::RpcErrorHelper(errorMessages);
}

std::optional<std::string> UtilHelper::GetErrorText(std::int32_t status,
                                                    std::initializer_list<std::string_view> variables) const {
    auto text = errorHelper_.GetMessageForStatus(status);
    // Without variables an absent text is passed on as an empty optional; only formatting needs a
    // text to exist.
    if (variables.size() == 0) return text;
    if (!text) throw std::invalid_argument(Text::ArgumentNullText("format"));
    return Text::FormatSlots(*text, variables);
}

HsaClientException UtilHelper::GenerateException(std::string_view callerName, std::string_view message,
                                                 std::exception_ptr e, std::int32_t hResult,
                                                 EventLevel eventLevel) const {
    auto ex = GenerateExceptionStatic(callerName, message, std::move(e), hResult, eventLevel);
    // Logs the message as given, so an empty one stays empty here even when the exception shows
    // the connection text.
    LogMessage("UtilHelper", callerName, message, eventLevel);
    return ex;
}

HsaClientException UtilHelper::GenerateExceptionStatic(std::string_view, std::string_view message, std::exception_ptr e,
                                                       std::int32_t hResult, EventLevel) {
    if (hResult != 0) {
        return message.empty() ? HsaClientException(hResult) : HsaClientException(hResult, std::string(message));
    }
    if (e) return HsaClientException(std::string(message), std::move(e));
    return HsaClientException(std::string(message));
}

void UtilHelper::LogMessage(std::string_view className, std::string_view callerName, std::string_view message,
                            EventLevel eventLevel) const {
    if (!eventSource_) return;
    // Deferred in a lambda so that a level which logs nothing doesn't build the string.
    auto line = [&] {
        std::string s;
        // The extra 4 is one character for "." and three for " - ".
        s.reserve(className.size() + callerName.size() + message.size() + 4);
        s.append(className).append(".").append(callerName).append(" - ").append(message);
        return s;
    };
    switch (eventLevel) {
        case EventLevel::Error:
            eventSource_->Error(line());
            break;
        case EventLevel::Warning:
            eventSource_->Warn(line());
            break;
        case EventLevel::Informational:
            eventSource_->Info(line());
            break;
        default:
            break;
    }
}

}  // namespace Qx::Bridge::Client::Utils

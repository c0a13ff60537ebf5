#pragma once
// One per service SDK, made over the SDK's event source and error table: turns a status into its text,
// builds the HsaClientException and writes the log line.
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/ErrorParser.h"
#include "bridge/HsaClientException.h"
#include "bridge/HsaEventSource.h"
#include "bridge/RpcErrorHelper.h"
#include "platform/etw/EventProvider.h"

namespace Qx::Bridge::Client::Utils {

using EventLevel = ::Velmo::Platform::Etw::Level;
using Exceptions::HsaClientException;

class UtilHelper {
public:
    // Both are required: a null one raises an HsaClientException with the platform's null-argument text
    // (naming "inEventSource" or "errorMessages") and that failure as inner exception. Nothing is logged.
    UtilHelper(Logging::IHsaEventSource* inEventSource, const Error::ErrorTable* errorMessages);

    // The status's text with the variables formatted into its "{0}", "{1}"... slots; with no variables the
    // text as stored, slots and all. Formatting variables into an absent text fails.
    std::optional<std::string> GetErrorText(std::int32_t status,
                                            std::initializer_list<std::string_view> variables = {}) const;

    // Builds the exception (see GenerateExceptionStatic) and logs "UtilHelper.<callerName> - <message>" at
    // the level; the caller throws it (Throw() keeps `e` as the nested exception).
    HsaClientException GenerateException(std::string_view callerName, std::string_view message = "",
                                         std::exception_ptr e = nullptr, std::int32_t hResult = 0,
                                         EventLevel eventLevel = EventLevel::Warning) const;

    // With a non-zero hResult: that code and the message (the connection text when it is empty). Else
    // with `e`: the message and `e` as inner exception. Else the message alone. Nothing is logged.
    static HsaClientException GenerateExceptionStatic(std::string_view callerName, std::string_view message = "",
                                                      std::exception_ptr e = nullptr, std::int32_t hResult = 0,
                                                      EventLevel eventLevel = EventLevel::Warning);

    // "<className>.<callerName> - <message>" at Error, Warning or Informational; other levels log nothing.
    void LogMessage(std::string_view className, std::string_view callerName, std::string_view message,
                    EventLevel eventLevel = EventLevel::Warning) const;

    Logging::IHsaEventSource& EventSource() const { return *eventSource_; }
    // The SDK's own table.
    const Error::ErrorTable& ErrorMessages() const { return *errorMessages_; }

private:
    Error::RpcErrorHelper errorHelper_;
    const Error::ErrorTable* errorMessages_;
    Logging::IHsaEventSource* eventSource_;
};

}  // namespace Qx::Bridge::Client::Utils

/*
 * Translates a caught exception into the status reported to callers, by its dynamic type and not
 * its text.
 */
#include "analytics/library/AnalyticsExceptions.h"

#include "platform/core/Text.h"

namespace QX::Analytics {

ArgumentNullException::ArgumentNullException(std::string_view parameter)
    : ArgumentException(::Velmo::Platform::Text::ArgumentNullText(parameter)) {}

AnalyticsResult ExceptionToErrorCode::Map(const std::exception& error) {
    // The four specific types derive from std::runtime_error and not from each other, so the order
    // of these tests does not affect the result.
    if (dynamic_cast<const StringTypeNotSpecifiedException*>(&error)) return AnalyticsResult::StringTypeNotSpecified;
    if (dynamic_cast<const StringTypeInvalidException*>(&error)) return AnalyticsResult::StringTypeInvalid;
    if (dynamic_cast<const StringTooLongException*>(&error)) return AnalyticsResult::StringTooLong;
    if (dynamic_cast<const EnumTooLongException*>(&error)) return AnalyticsResult::EnumTooLong;
    // The runtime's range errors are argument errors too.
    if (dynamic_cast<const std::invalid_argument*>(&error) || dynamic_cast<const std::out_of_range*>(&error))
        return AnalyticsResult::ArgumentError;
    return AnalyticsResult::GenericError;
}

AnalyticsResult ExceptionToErrorCode::Map(std::exception_ptr error) {
    try {
        // `error` must hold an exception, since rethrowing a null pointer is undefined. Catching
        // by reference keeps the dynamic type that the other overload tests.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return Map(e);
    } catch (...) {
        return AnalyticsResult::GenericError;
    }
}

}  // namespace QX::Analytics

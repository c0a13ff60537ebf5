#pragma once
// The analytics library's failures and the status each one maps to. The library reports statuses to its
// callers; these exceptions carry a failure from where it happens to the operation that maps it.
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "analytics/library/AnalyticsResult.h"

namespace QX::Analytics {

// An argument error (the runtime's kind of error for a bad argument).
class ArgumentException : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A required argument was absent: "Value cannot be null. (Parameter 'NAME')".
class ArgumentNullException : public ArgumentException {
public:
    explicit ArgumentNullException(std::string_view parameter);
};

// A text member of a data class whose field descriptor gives no Type.
class StringTypeNotSpecifiedException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text member whose Type is not of the varchar(N) form.
class StringTypeInvalidException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text member longer than its varchar(N).
class StringTooLongException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An enumeration whose longest member name needs more than varchar(256).
class EnumTooLongException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ExceptionToErrorCode {
public:
    // 31, 32, 30 and 29 for the four exceptions above, 2 for an argument error, 1 for anything else.
    static AnalyticsResult Map(const std::exception& error);
    static AnalyticsResult Map(std::exception_ptr error);
};

}  // namespace QX::Analytics

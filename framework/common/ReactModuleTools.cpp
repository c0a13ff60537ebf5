/*
 * Builds the ReactError that both Reject overloads hand to the promise. The exception_ptr overload
 * rethrows its error twice, once in MessageOf to read the text and once to nest it, while the
 * reference overload carries over only the text of what().
 */
#include "framework/common/ReactModuleTools.h"

namespace QX::AppFramework::Common {

namespace {
std::string MessageOf(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "Unknown error";
    }
}
}  // namespace

void ReactModuleTools::Reject(std::string_view prefix, std::exception_ptr error, const ReactPromiseBase& promise) {
    std::string message = std::string(prefix) + ": " + MessageOf(error);
    std::exception_ptr wrapped;
    try {
        std::rethrow_exception(error);
    } catch (...) {
        try {
            // throw_with_nested captures the exception being handled, so it has to run inside the
            // outer catch; the inner catch then picks up the combined exception.
            std::throw_with_nested(ModuleMethodException(message));
        } catch (...) {
            wrapped = std::current_exception();
        }
    }
    promise.Reject(ReactError{message, wrapped});
}

void ReactModuleTools::Reject(std::string_view prefix, const std::exception& error, const ReactPromiseBase& promise) {
    std::string message = std::string(prefix) + ": " + error.what();
    promise.Reject(ReactError{message, std::make_exception_ptr(ModuleMethodException(message))});
}

}  // namespace QX::AppFramework::Common

#pragma once
// The general error of the app-service layer. Each operation catches what failed inside it and raises a
// new one whose message is the operation's fixed text with {0} replaced by the full text form of the
// caught error (the caught error is not kept as a nested one: its text is already in the message).
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/core/Text.h"

namespace QX::AppFramework::AppService {

class AppServiceException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    // The error to raise in place of `caught`: `literal` with {0} = the full text form of `caught`.
    static AppServiceException Wrap(std::string_view literal, std::exception_ptr caught) {
        return AppServiceException(
            ::Velmo::Platform::Text::FormatSlots(literal, {::Velmo::Platform::Text::FullTextForm(caught)}));
    }
};

}  // namespace QX::AppFramework::AppService

#pragma once
// The host's JSON-like value and its error record.
#include <exception>
#include <string>

#include "platform/json/Json.h"

namespace Velmo::Platform::React {

using JSValue = Velmo::Platform::Json;

// What a promise is rejected with: the message is what the JavaScript sees as the error's message.
struct ReactError {
    std::string Message;
    std::exception_ptr Exception;
};

template <class T>
JSValue ToJSValue(const T& value) {
    return JSValue(value);
}

}  // namespace Velmo::Platform::React

#pragma once
// The web authentication broker. Its window is a script: the first of the machine profile's
// "webAuthentication" rules whose "requestPrefix" starts the request address decides the outcome,
//   "webAuthentication": [ {"requestPrefix": "https://login.example.com/", "status": "Success",
//                           "responseData": "https://cb/?code=1"},
//                          {"requestPrefix": "https://x/", "status": "ErrorHttp", "errorDetail": 403} ]
// ("status" is "Success", "UserCancel" or "ErrorHttp"); without a matching rule the user cancels.
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/Json.h"
#include "platform/winrt/Uri.h"

namespace Velmo::Platform::WinRT {

enum class WebAuthenticationOptions : std::uint32_t { None = 0, SilentMode = 1 };

enum class WebAuthenticationStatus : std::int32_t { Success = 0, UserCancel = 1, ErrorHttp = 2 };

struct WebAuthenticationResult {
    std::optional<std::string> ResponseData;
    std::uint32_t ResponseErrorDetail = 0;
    WebAuthenticationStatus ResponseStatus = WebAuthenticationStatus::UserCancel;
};

// One sign-in as the broker was asked for it.
struct WebAuthenticationCall {
    WebAuthenticationOptions Options = WebAuthenticationOptions::None;
    std::string RequestUri;
    std::string CallbackUri;
};

class WebAuthenticationBroker {
public:
    // Called once with the result, or with the failure (then the result is empty).
    using Completion = std::function<void(std::exception_ptr error, const WebAuthenticationResult& result)>;

    // "ms-app://s-1-15-2-" and seven numbers hashed from the package family name. Throws
    // NoPackageIdentityError without package identity.
    static Uri GetCurrentApplicationCallbackUri();
    // Runs the sign-in and completes on the thread pool. A profile that cannot be read, or rules that are
    // not of the form above, fail it.
    static void AuthenticateAsync(WebAuthenticationOptions options, const Uri& requestUri, const Uri& callbackUri,
                                  Completion completed);

    // What the rules of a profile already read answer for the request address; throws std::runtime_error
    // when they are malformed.
    static WebAuthenticationResult ResultOfProfile(const Json& profile, std::string_view requestUri);

    // Test surface. A queued result answers the next sign-in in place of the rules; with `release`, the
    // sign-in completes only once it is ready.
    static void QueueResultForTesting(WebAuthenticationResult result, std::shared_future<void> release = {});
    static std::vector<WebAuthenticationCall> CallsForTesting();
    static void ResetForTesting();
};

}  // namespace Velmo::Platform::WinRT

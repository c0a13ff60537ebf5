#pragma once
// The SDK operations that post-process their reply, in the shape of the plain command rows:
//
//   static constexpr ConvertedCommand<SMBiosService, Json, ReadTypeRequests, &ReadStrings> ReadString{
//       SmbiosCommands::ReadString, "ReadString"};
//
// ReadString(type, index) builds the request on the calling thread (a validation failure fails the
// future) and runs the command through ServiceSdk<S>::RunAsync with the conversion Convert(value, request)
// as its reading, on the pool; ReadString.Run(type, index) is the synchronous core. With a wrapper name, a
// failure of the conversion (the operation's own reading of the value) is re-raised as an
// HsaClientException that carries the failure's message, the failure as inner exception and the default
// code, logged at Warning under that name; the request's and the runner's exceptions reach the caller
// unchanged. Without one (the few operations whose conversion is not wrapped), the conversion's failure
// reaches the caller as it is.
//
// A request is a record with ToJson(), sent as compact JSON, or a type with ToMessage(), sent as it is.
#include <cstdint>
#include <exception>
#include <future>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "bridge/JsonRecord.h"
#include "bridge/ServiceSdk.h"
#include "platform/core/Text.h"

namespace Qx::Bridge::Client::SDKs {

// A request record's refusal of a required member: the platform's argument-null text naming the member,
// that failure as inner exception, logged at Warning with the record's name as caller.
template <const ServiceDeclaration& S>
[[noreturn]] void ThrowArgumentNull(std::string_view recordName, std::string_view member) {
    std::string text = ::Velmo::Platform::Text::ArgumentNullText(member);
    ServiceSdk<S>::utilHelper()
        .GenerateException(recordName, text, std::make_exception_ptr(std::invalid_argument(text)))
        .Throw();
}

template <const ServiceDeclaration& S, class T, class Request, auto Convert>
struct ConvertedCommand {
    using Result = std::decay_t<std::invoke_result_t<decltype(Convert), T&&, const Request&>>;

    std::uint32_t Id;
    std::string_view WrapperName;  // empty: the conversion is not wrapped

    template <class E>
    constexpr ConvertedCommand(E id, std::string_view wrapperName = {}) : Id(CommandId(id)), WrapperName(wrapperName) {}

    template <class... A>
    std::future<Result> operator()(A&&... args) const {
        std::shared_ptr<const Request> request;
        std::string message;
        try {
            request = std::make_shared<const Request>(std::forward<A>(args)...);
            message = MessageOf(*request);
        } catch (...) {
            return Utils::FailedFuture<Result>(std::current_exception());
        }
        auto read = [request](T value) -> Result { return Convert(std::move(value), *request); };
        if (!WrapperName.empty()) return ServiceSdk<S>::template RunAsync<T>(Id, std::move(message), WrapperName, read);
        return ServiceSdk<S>::template RunAsync<T>(Invocation{Id, std::move(message)}, read);
    }

    template <class... A>
    Result Run(A&&... args) const {
        const Request request(std::forward<A>(args)...);
        std::string message = MessageOf(request);
        auto read = [&request](T value) -> Result { return Convert(std::move(value), request); };
        if (!WrapperName.empty()) return ServiceSdk<S>::template Run<T>(Id, message, WrapperName, read);
        return read(ServiceSdk<S>::template Run<T>(Id, message));
    }
};

}  // namespace Qx::Bridge::Client::SDKs

#pragma once
// The data-access seam of the SDKs that read a command's reply themselves (registration, cryptography):
// one command's reply, and closing the connection. RpcDataAccessOf is the real one, a service declaration's
// rows; a test gives its helper another.
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "bridge/RpcClient.h"
#include "bridge/RpcClientUtil.h"
#include "bridge/ServiceSdk.h"
#include "platform/core/ThreadPool.h"

namespace Qx::Bridge::Client::SDKs {

// What these SDKs raise for a failed open: this text and the open's status in decimal, nothing else.
inline constexpr std::string_view CustomCapabilityOpenFailure =
    "Problem while opening connection with custom capability. Code: ";

// Reply is the reply text (std::string) or the command's status and reply (RpcClientResult).
template <class Command, class Reply>
class IDataAccessOf {
public:
    virtual ~IDataAccessOf() = default;

    // The reply of the command. Opening the connection happens before the call returns, so a failed open
    // gives a future that has already failed; the command runs on the thread pool.
    virtual std::future<Reply> RunCommandAsync(Command command, std::string requestMessage) = 0;
    virtual void ForceClose() = 0;
    // The synchronous core of RunCommandAsync, for work already on the pool. Throws what it would fail with.
    virtual Reply RunCommand(Command command, const std::string& requestMessage) = 0;

    // Starts the command as RunCommandAsync does and hands its outcome, a ready future, to `done` where the
    // command ends. This form waits for RunCommandAsync's future (at once when it is ready, as a failed
    // open's and a substitute's answer are; else in a pool task): a data access whose futures come from
    // pool work of its own gives `done` to that work instead, as RpcDataAccessOf does.
    virtual void StartCommand(Command command, std::string requestMessage,
                              std::function<void(std::future<Reply>)> done) {
        std::future<Reply> reply;
        try {
            reply = RunCommandAsync(command, std::move(requestMessage));
        } catch (...) {
            return done(Utils::FailedFuture<Reply>(std::current_exception()));
        }
        if (reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return done(std::move(reply));
        auto pending = std::make_shared<std::future<Reply>>(std::move(reply));
        ::Velmo::Platform::ThreadPool::Default().Submit([pending, done] { done(std::move(*pending)); });
    }

    // The command's reply turned into the result by `read`, in a future that is ready once `read` has run:
    // failed at once when the open failed. `read`'s failures and the command's reach the caller as they are.
    template <class F>
    auto ReadReplyAsync(Command command, std::string requestMessage, F read)
        -> std::future<std::invoke_result_t<F&, const Reply&>> {
        using R = std::invoke_result_t<F&, const Reply&>;
        auto promise = std::make_shared<std::promise<R>>();
        auto future = promise->get_future();
        StartCommand(command, std::move(requestMessage), [promise, read](std::future<Reply> reply) mutable {
            Utils::Settle(*promise, [&] { return read(reply.get()); });
        });
        return future;
    }
};

// Over the process-wide client of the declaration's endpoint, as its rows: the command, and its failures as
// the declaration reports them. A Reply of text is the reply text as received ("" for none).
template <const ServiceDeclaration& S, class Command, class Reply>
class RpcDataAccessOf : public IDataAccessOf<Command, Reply> {
    using Sdk = ServiceSdk<S>;

public:
    std::future<Reply> RunCommandAsync(Command command, std::string requestMessage) override {
        return Sdk::template RunAsync<RpcClientResult>(Invocation{CommandId(command), std::move(requestMessage)},
                                                       &ReplyOf);
    }
    Reply RunCommand(Command command, const std::string& requestMessage) override {
        return ReplyOf(Sdk::template Run<RpcClientResult>(Invocation{CommandId(command), requestMessage}));
    }
    void StartCommand(Command command, std::string requestMessage,
                      std::function<void(std::future<Reply>)> done) override {
        Sdk::template Start<RpcClientResult>(Invocation{CommandId(command), std::move(requestMessage)},
                                             [done = std::move(done)](std::future<RpcClientResult> result) {
                                                 done(Utils::CompletedFuture([&] { return ReplyOf(result.get()); }));
                                             });
    }
    // Closes the endpoint's shared client at once, whatever its other users are doing.
    void ForceClose() override { Sdk::CloseRPCConnection(); }

private:
    static Reply ReplyOf(RpcClientResult result) {
        if constexpr (std::is_same_v<Reply, RpcClientResult>)
            return result;
        else
            return std::move(result.Message).value_or(std::string());
    }
};

}  // namespace Qx::Bridge::Client::SDKs

// The per-SDK declaration: an SDK made of a declaration and rows, as the service SDKs are.
#include "bridge/ServiceSdk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "bridge/testing/BridgeTestSupport.h"
#include "platform/core/Text.h"

namespace {

using namespace Qx::Bridge::Client;
using namespace Qx::Bridge::Client::SDKs;
using Qx::Bridge::Client::Exceptions::HsaClientException;
using Qx::Bridge::Testing::HostedServices;
using Qx::Bridge::Testing::LinesOf;
using Qx::Bridge::Testing::LogLine;
using Velmo::Platform::Json;
using Velmo::Platform::NativeRpc::ProgressSink;
using Velmo::Platform::NativeRpc::ServiceReply;

// The values match the command numbers 1, 2 and 3 that the fixture registers its handlers under,
// so changing one here means changing the handler too.
enum class SampleCommands : std::uint32_t { Plain = 1, Raw = 2, Lookup = 3 };

struct SampleErrors {
    static constexpr std::int32_t InternalError = ServiceError(2);
    static constexpr std::int32_t Silent = ServiceError(7);  // an entry without text; 3 to 6 are gaps
    static const Error::ErrorTable& ErrorMessages() {
        // A function-local static, built on the first call. The reference stays good for the rest
        // of the program, which matters because the declaration holds only this function's
        // address.
        static const Error::ErrorTable table{{InternalError, "internal service error"}, {Silent, std::nullopt}};
        return table;
    }
};

// A request record: validates its required member, writes its members in declaration order.
struct LookupRequest {
    LookupRequest(std::string path, std::optional<std::int32_t> depth) : Path(std::move(path)), Depth(depth) {
        // Throwing from the constructor means a bad path fails before there is any message to
        // send.
        if (Path.empty()) throw std::invalid_argument(Velmo::Platform::Text::ArgumentNullText("path"));
    }
    Json ToJson() const {
        Json j = Json::object();
        // The path is written before the depth because the tests compare whole message texts, and
        // those have "path" first.
        j["path"] = Path;
        // An absent depth is written as an explicit null instead of being left out: path "C:\\x"
        // without a depth gives {"path":"C:\\x","depth":null}.
        j["depth"] = Depth ? Json(*Depth) : Json();
        return j;
    }
    std::string Path;
    std::optional<std::int32_t> Depth;
};

// It has to be a constant expression because the rows below take it as a template argument. The
// event source and the error table are given as functions, not as objects.
inline constexpr ServiceDeclaration SampleService{
    .ServiceName = "SampleService",
    .Endpoint = RpcClient::NetworkEndpoint,
    .EventSource = &EventSourceOf<Qx::Bridge::Logging::TarnEventSource>,  // not the endpoint's own source
    .ErrorMessages = &SampleErrors::ErrorMessages,
};

struct SampleHelper {
    // A row without a message of its own sends "{}".
    static constexpr Command<SampleService, std::int32_t> PlainAsync{SampleCommands::Plain};
    // The second argument is sent as it stands, without being made into JSON.
    static constexpr Command<SampleService, std::string> RawAsync{SampleCommands::Raw, "dummy"};
    // The call's arguments build a LookupRequest, and its JSON text becomes the message.
    static constexpr RequestCommand<SampleService, Json, LookupRequest> LookupAsync{SampleCommands::Lookup};
};

class ServiceSdkTest : public ::testing::Test {
protected:
    ServiceSdkTest() {
        svc->On("SampleService", 1, [](const std::string&, const ProgressSink&) {
            return ServiceReply{0, "{\"result\":5}"};
        });
        svc->On("SampleService", 2, [](const std::string&, const ProgressSink&) {
            return ServiceReply{0, "{\"result\":\"AQI=\"}"};
        });
        // Echoes the message as the result, so a test can see in the reply what was sent. This
        // works only while the message is itself valid JSON.
        svc->On("SampleService", 3, [](const std::string& m, const ProgressSink&) {
            return ServiceReply{0, "{\"result\":" + m + "}"};
        });
    }
    // Although declared last, this member is constructed before the constructor's body runs, so
    // the handlers above can be registered on it.
    HostedServices svc{{"QXNetworkRpcEndpoint"}};
};

TEST_F(ServiceSdkTest, RowsSendTheirMessagesAndReadTheirTypes) {
    svc->Start();
    EXPECT_EQ(SampleHelper::PlainAsync().get(), 5);
    EXPECT_EQ(SampleHelper::RawAsync().get(), "AQI=");
    EXPECT_EQ(SampleHelper::LookupAsync("C:\\x", std::nullopt).get().dump(), R"({"path":"C:\\x","depth":null})");
    // Run gives the value itself where the call operator gives a future.
    EXPECT_EQ(SampleHelper::LookupAsync.Run("C:\\y", 2).dump(), R"({"path":"C:\\y","depth":2})");
    // Each call above has finished before the next begins, so the recorded order is fixed and can
    // be compared element by element.
    std::vector<std::string> messages;
    for (const auto& c : svc->Commands()) messages.push_back(c.Message);
    EXPECT_THAT(messages, ::testing::ElementsAre("{}", "dummy", R"({"path":"C:\\x","depth":null})",
                                                 R"({"path":"C:\\y","depth":2})"));
}

TEST_F(ServiceSdkTest, AnInvalidRequestFailsTheFutureAndSendsNothing) {
    svc->Start();
    // Declared outside the assertion so that the future can still be examined after the call.
    std::future<Json> read;
    ASSERT_NO_THROW(read = SampleHelper::LookupAsync("", 1));
    // A zero wait must already find the future ready: the failure is stored by the time the call
    // returns, with no reply to wait for.
    EXPECT_EQ(read.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_THROW(read.get(), std::invalid_argument);
    EXPECT_TRUE(svc->Commands().empty());
}

TEST_F(ServiceSdkTest, TableRowsWithoutTextAndGapsAndTheDeclaredEventSource) {
    Velmo::Platform::Etw::TraceSession session;
    session.EnableProvider("Qx-Bridge-Tarn");
    // Registering command 1 again takes the place of the fixture's handler for this test.
    svc->On("SampleService", 1, [](const std::string&, const ProgressSink&) {
        return ServiceReply{SampleErrors::Silent, {}};
    });
    // Status 4 lies in one of the table's gaps, whereas 7 above has an entry that lacks text.
    svc->On("SampleService", 2, [](const std::string&, const ProgressSink&) {
        return ServiceReply{ServiceError(4), {}};
    });
    svc->Start();
    // Generic because the two rows return futures of different types. Both returns must produce
    // the same pair type, since the lambda's return type is deduced.
    auto failure = [](auto future) {
        try {
            future.get();
        } catch (const HsaClientException& e) {
            return std::make_pair(e.HResult(), e.Message());
        }
        // A call that succeeds by mistake gives code 0 and this text, which matches neither
        // expected pair.
        return std::make_pair(0, std::string("no failure"));
    };
    EXPECT_EQ(failure(SampleHelper::PlainAsync()),
              std::make_pair(ServiceError(7), std::string("Unable to connect to Server")));
    EXPECT_EQ(failure(SampleHelper::RawAsync()),
              std::make_pair(ServiceError(4), std::string("Unknown application error code")));
    // The first line ends after the dash: the log takes the empty message as passed, while the
    // exception puts the connection text in its place. The gap's text is passed as a message and
    // so appears in both.
    EXPECT_EQ(LinesOf(session, "Qx-Bridge-Tarn"),
              (std::vector<LogLine>{
                  {"Warn", "UtilHelper.RunCustomCapabilityCommandAsync - "},
                  {"Warn", "UtilHelper.RunCustomCapabilityCommandAsync - Unknown application error code"}}));
}

// An operation with a body: it reads a member of the runner's object itself.
std::future<std::string> ReadNameAsync() {
    // Command 3 echoes its message, so the object sent here comes back as the result and the
    // lambda finds "name" in it. "ReadName" is the name a failure of the lambda is logged under.
    return ServiceSdk<SampleService>::RunAsync<Qx::Bridge::Client::Utils::JsonObject>(
        3, R"({"name":"n"})", "ReadName", [](Qx::Bridge::Client::Utils::JsonObject reply) {
            return reply.Value.at("name").get<std::string>();  // throws when it is missing
        });
}

TEST_F(ServiceSdkTest, AnOperationsOwnReadingFailsWithItsNameAndTheRunnersFailuresPassUnchanged) {
    Velmo::Platform::Etw::TraceSession session;
    session.EnableProvider("Qx-Bridge-Tarn");
    svc->Start();
    EXPECT_EQ(ReadNameAsync().get(), "n");
    EXPECT_EQ((ServiceSdk<SampleService>::Run<Qx::Bridge::Client::Utils::JsonObject>(
                  3, R"({"name":"s"})", "ReadName",
                  [](auto reply) { return reply.Value.at("name").template get<std::string>(); })),
              "s");

    // An empty object is still a valid result, so the runner succeeds and it is the lambda's
    // at("name") that throws.
    svc->On("SampleService", 3, [](const std::string&, const ProgressSink&) {
        return ServiceReply{0, R"({"result":{}})"};
    });
    try {
        ReadNameAsync().get();
        ADD_FAILURE();
    } catch (const HsaClientException& e) {
        // The lambda's own failure carries no service status, hence the default code, with the
        // original exception kept inside.
        EXPECT_EQ(e.HResult(), HsaClientException::DefaultHResult);
        EXPECT_NE(e.InnerException(), nullptr);
        EXPECT_EQ(LinesOf(session, "Qx-Bridge-Tarn").back(), (LogLine{"Warn", "UtilHelper.ReadName - " + e.Message()}));
    }

    // This time the service reports the error, so the lambda has no result to read.
    svc->On("SampleService", 3, [](const std::string&, const ProgressSink&) {
        return ServiceReply{SampleErrors::InternalError, {}};
    });
    try {
        ReadNameAsync().get();
        ADD_FAILURE();
    } catch (const HsaClientException& e) {
        // The status and the table's text arrive as the runner made them, not wrapped again with
        // the default code.
        EXPECT_EQ(e.HResult(), SampleErrors::InternalError);
        EXPECT_EQ(e.Message(), "internal service error");
    }
}

}  // namespace

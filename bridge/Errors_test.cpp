/*
 * Checks how a status is composed and classified, which text it gets, and how a failure becomes a
 * logged HsaClientException. The tests climb the layers: ErrorParser's bit arithmetic,
 * RpcErrorHelper's lookup, the exception itself, then UtilHelper, which is given an event source
 * and a table. kSdkTable plays the part of an SDK's own table, and RecordingEventSource keeps the
 * logged lines for comparison. Each test builds its own helper and log, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "bridge/ClientErrors.h"
#include "bridge/ErrorParser.h"
#include "bridge/HsaClientException.h"
#include "bridge/RpcErrorHelper.h"
#include "bridge/UtilHelper.h"
#include "bridge/testing/BridgeTestSupport.h"
#include "platform/core/Text.h"

namespace {

using namespace Qx::Bridge::Client;
using namespace Qx::Bridge::Client::Error;
using Qx::Bridge::Client::Exceptions::HsaClientException;
using Qx::Bridge::Client::Utils::EventLevel;
using Qx::Bridge::Client::Utils::UtilHelper;
using Qx::Bridge::Testing::LogLine;
using Qx::Bridge::Testing::RecordingEventSource;

// Statuses are written as unsigned hex because a value such as 0xA0000001 does not fit
// std::int32_t; the cast keeps the bits and gives the negative number the parser works with.
constexpr std::int32_t S(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// The gap and the textless entry let the tests tell two outcomes apart: a missing status yields
// the unknown-code text, while an entry without text yields std::nullopt.
const ErrorTable kSdkTable{
    {S(0x20000001), "function is not supported"},
    {S(0x20000002), "internal service error"},
    {S(0x20000004), "unable to do operation to path {0}. not a file."},  // 3 is a gap
    {S(0x20000005), std::nullopt},                                       // an entry without text
};

// The edge cases are about bit 29 and the top nibble. 0x30000001 and 0xE0000001 have bit 29 set,
// but no producer owns nibble 3 or 0xE, so they are Unknown. 0x1FFFFFFF and 0x80070005 have the
// bit clear and count as System.
TEST(ErrorParser, OriginOfEachKindOfStatus) {
    struct Case {
        std::uint32_t status;
        ErrorOrigin origin;
    } cases[] = {
        {0, ErrorOrigin::NoError},
        {5, ErrorOrigin::System},
        {0x80070005, ErrorOrigin::System},
        {0x20000003, ErrorOrigin::Service},
        {0x60000002, ErrorOrigin::ServiceHost},
        {0xA0000001, ErrorOrigin::Client},
        {0x30000001, ErrorOrigin::Unknown},
        {0xE0000001, ErrorOrigin::Unknown},
        {0x2FFFFFFF, ErrorOrigin::Service},
        {0x1FFFFFFF, ErrorOrigin::System},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorParser::GetErrorOrigin(S(c.status)), c.origin) << std::hex << c.status;
}

TEST(ErrorParser, ApplicationCodesKeepTheLowBitsUnderTheProducersMask) {
    // Zero must stay zero: with the mask applied, success would turn into 0x20000000 and read as a
    // service failure.
    static_assert(ErrorParser::ServiceApplicationErrorCode(0) == 0);
    // The old top nibble is dropped, not merged: 0x7A000005 AND 0x0FFFFFFF is 0x0A000005, and OR
    // 0x20000000 makes it 0x2A000005.
    static_assert(ErrorParser::ServiceApplicationErrorCode(S(0x7A000005)) == S(0x2A000005));
    static_assert(ErrorParser::ServiceHostApplicationErrorCode(2) == S(0x60000002));
    static_assert(ErrorParser::ClientApplicationErrorCode(4) == S(0xA0000004));
    EXPECT_TRUE(ErrorParser::IsSystemErrorCode(1722));
    EXPECT_FALSE(ErrorParser::IsSystemErrorCode(0));
    EXPECT_TRUE(ErrorParser::IsApplicationErrorCode(S(0xA0000002)));
    EXPECT_FALSE(ErrorParser::IsApplicationErrorCode(0));
    EXPECT_EQ(ClientErrors::ConnectionNotOpen, S(0xA0000002));
    EXPECT_EQ(ServiceHostErrors::QXServiceHostNotReady, S(0x60000002));
}

// System statuses share one fixed text, service statuses are looked up in the table handed to the
// helper, and host statuses get the texts of ServiceHostErrors.
TEST(RpcErrorHelper, TextOfAStatusByItsOrigin) {
    RpcErrorHelper helper(&kSdkTable);
    struct Case {
        std::uint32_t status;
        std::optional<std::string> text;
    } cases[] = {
        {0, "Success"},
        {1722, "System Error: Refer to MSDN"},
        {0x80070005, "System Error: Refer to MSDN"},
        {0x20000002, "internal service error"},
        {0x20000004, "unable to do operation to path {0}. not a file."},
        {0x20000003, "Unknown application error code"},  // a gap in the table
        {0x20000005, std::nullopt},                      // an entry without text
        {0x60000001, "Service host received invalid null parameter"},
        {0x60000002, std::nullopt},
        {0x60000009, "Unknown application error code"},
        {0xA0000002, "Unknown application error code"},  // the client table is not consulted
        {0x30000001, "Unknown application error code"},
    };
    for (const auto& c : cases) EXPECT_EQ(helper.GetMessageForStatus(S(c.status)), c.text) << std::hex << c.status;
    // The same status has a text in kSdkTable, so this shows that a helper made without a table
    // falls back to the unknown-code text.
    EXPECT_EQ(RpcErrorHelper().GetMessageForStatus(S(0x20000002)), "Unknown application error code");
}

// Whatever a constructor is not given takes a default: a code alone brings the connection message,
// and a message alone brings DefaultHResult.
TEST(HsaClientException, ConstructorsSetMessageCodeAndInner) {
    HsaClientException byCode(S(0x60000002));
    EXPECT_EQ(byCode.Message(), "Unable to connect to Server");
    EXPECT_EQ(byCode.HResult(), S(0x60000002));
    HsaClientException plain("m");
    EXPECT_EQ(plain.HResult(), HsaClientException::DefaultHResult);
    EXPECT_EQ(plain.InnerException(), nullptr);

    HsaClientException withInner("outer", std::make_exception_ptr(std::invalid_argument("inner")));
    // Throw() raises an object that is both an HsaClientException and a std::nested_exception, so
    // this handler catches it and the text form shows the inner failure after the arrow.
    try {
        withInner.Throw();
    } catch (const HsaClientException& e) {
        EXPECT_EQ(e.Message(), "outer");
        EXPECT_EQ(Velmo::Platform::Text::FullTextForm(e),
                  "Qx.Bridge.Client.Exceptions.HsaClientException: outer ---> std.invalid_argument: inner");
    }
    // Thrown inside an unrelated handler, an exception without inner stays without one.
    try {
        throw std::runtime_error("unrelated");
    } catch (...) {
        // The runtime_error is still being handled here, and it must not turn up as the inner
        // exception of "alone".
        EXPECT_EQ(Velmo::Platform::Text::FullTextForm(HsaClientException("alone").ToExceptionPtr()),
                  "Qx.Bridge.Client.Exceptions.HsaClientException: alone");
    }
}

// A non-zero status decides first: its exception keeps the status and, when the message is empty,
// takes the connection text. Without a status the inner exception is kept and the code stays at
// the default.
TEST(UtilHelper, GenerateExceptionStaticPicksCodeThenInnerThenMessage) {
    auto inner = std::make_exception_ptr(std::runtime_error("why"));
    auto a = UtilHelper::GenerateExceptionStatic("C", "", nullptr, S(0x60000002));
    EXPECT_EQ(a.Message(), "Unable to connect to Server");
    EXPECT_EQ(a.HResult(), S(0x60000002));
    auto b = UtilHelper::GenerateExceptionStatic("C", "text", inner, S(0x20000002));
    EXPECT_EQ(b.Message(), "text");
    EXPECT_EQ(b.HResult(), S(0x20000002));
    EXPECT_EQ(b.InnerException(), nullptr);  // a code wins over the inner exception
    auto c = UtilHelper::GenerateExceptionStatic("C", "text", inner);
    EXPECT_EQ(c.HResult(), HsaClientException::DefaultHResult);
    EXPECT_EQ(c.InnerException(), inner);
    auto d = UtilHelper::GenerateExceptionStatic("C", "only");
    EXPECT_EQ(d.Message(), "only");
    EXPECT_EQ(d.InnerException(), nullptr);
}

// GenerateException logs under the fixed prefix "UtilHelper", while LogMessage uses the class name
// it is given. An empty message still produces a line, which ends after the dash. The Verbose and
// Critical messages are expected to leave no line at all.
TEST(UtilHelper, GenerateExceptionLogsTheLineAtItsLevel) {
    RecordingEventSource log;
    UtilHelper helper(&log, &kSdkTable);
    helper.GenerateException("ReadString", "bad", nullptr, 0, EventLevel::Warning);
    helper.GenerateException("RunCustomCapabilityCommandAsync", "", nullptr, 1722, EventLevel::Error);
    helper.LogMessage("A", "b", "c", EventLevel::Informational);
    helper.LogMessage("A", "b", "verbose", EventLevel::Verbose);
    helper.LogMessage("A", "b", "critical", EventLevel::Critical);
    EXPECT_EQ(log.Lines(), (std::vector<LogLine>{{"Warn", "UtilHelper.ReadString - bad"},
                                                 {"Error", "UtilHelper.RunCustomCapabilityCommandAsync - "},
                                                 {"Info", "A.b - c"}}));
}

TEST(UtilHelper, ErrorTextFormatsVariablesOnlyWhenGiven) {
    RecordingEventSource log;
    UtilHelper helper(&log, &kSdkTable);
    // Without variables the text comes back as stored, with {0} still in it; only the call with a
    // variable fills the placeholder.
    EXPECT_EQ(helper.GetErrorText(S(0x20000004)), "unable to do operation to path {0}. not a file.");
    EXPECT_EQ(helper.GetErrorText(S(0x20000004), {"C:\\x"}), "unable to do operation to path C:\\x. not a file.");
    EXPECT_EQ(helper.GetErrorText(S(0x60000002)), std::nullopt);
    // The host's not-ready entry has no text: asked for plainly it gives std::nullopt, but with
    // variables there is nothing to format and the call throws.
    EXPECT_THROW(helper.GetErrorText(S(0x60000002), {"x"}), std::invalid_argument);
}

TEST(UtilHelper, NullArgumentsRaiseTheNullArgumentText) {
    RecordingEventSource log;
    struct Case {
        Qx::Bridge::Logging::IHsaEventSource* source;
        const ErrorTable* table;
        const char* name;
    } cases[] = {{nullptr, &kSdkTable, "inEventSource"}, {&log, nullptr, "errorMessages"}};
    for (const auto& c : cases) {
        try {
            UtilHelper helper(c.source, c.table);
            // Reached only if the constructor accepted the null argument.
            ADD_FAILURE() << c.name;
        } catch (const HsaClientException& e) {
            EXPECT_EQ(e.Message(), Velmo::Platform::Text::ArgumentNullText(c.name));
            EXPECT_EQ(e.HResult(), HsaClientException::DefaultHResult);
            EXPECT_NE(e.InnerException(), nullptr);
        }
    }
    // The second case passes a working event source, so an empty log shows that a refused table is
    // not logged even when it could be.
    EXPECT_TRUE(log.Lines().empty());
}

}  // namespace

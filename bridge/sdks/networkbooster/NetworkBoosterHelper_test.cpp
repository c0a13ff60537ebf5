// Engine start and stop, counters, adapters and the multi-adapter binding.
#include "bridge/sdks/networkbooster/NetworkBoosterHelper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "bridge/HsaClientException.h"
#include "bridge/sdks/networkbooster/NetworkBoosterTestEngine.h"
#include "bridge/sdks/networkbooster/OrdinalIgnoreCase.h"

namespace Qx::Bridge::Client::SDKs::NetworkBoosterSDK::Testing {
namespace {

using Exceptions::HsaClientException;
using JsonObjects::AdapterInfo;
using JsonObjects::MultiForceInfo;
using JsonObjects::SetMultiForceRequest;
using JsonObjects::TotalBandwidth;
using ::testing::ElementsAre;
using H = NetworkBoosterHelper;

// Waits for the future and hands back its client exception for inspection. Any other exception
// type passes through to the test. When nothing is thrown, the failure is recorded and a
// placeholder returned so the caller's checks can still run.
template <class F>
HsaClientException Failure(F&& future) {
    try {
        future.get();
    } catch (const HsaClientException& e) {
        return e;
    }
    ADD_FAILURE() << "no HsaClientException";
    return HsaClientException("none");
}

// GoogleTest builds a new fixture for each test, so scripted replies do not carry over from one
// test to the next.
class NetworkBoosterTest : public ::testing::Test {
protected:
    ScriptedEngine engine;
};

TEST_F(NetworkBoosterTest, PlainCommandsSendTheirFixedMessages) {
    engine.Result(C::Initial, 1);
    engine.Result(C::UnInitial, 2);
    engine.Result(C::SDK_IsCrossFireEnabled, true);
    engine.Result(C::SDK_ChkMemSize, false);
    // Each future is waited for before the next operation starts; without that, the pool could
    // send the commands in another order than the list below expects.
    EXPECT_EQ(H::Initial().get(), 1);
    EXPECT_EQ(H::UnInitial().get(), 2);
    EXPECT_TRUE(H::GetMultiForceState().get());
    EXPECT_FALSE(H::ChkReallocateMem().get());
    EXPECT_THAT(engine.TakeSent(), ElementsAre(Sent{0x10, "RTK_Initial()"}, Sent{0x99, "RTK_UnInitial()"},
                                               Sent{0x11, "RTK_GetDualforceState()"}, Sent{0x20, R"({"T_Value":50})"}));
    EXPECT_EQ(engine.Services()->Commands().front().Module, "NetworkBoosterService");
}

TEST_F(NetworkBoosterTest, ServiceStatusesCarryThisServicesTexts) {
    struct Case {
        std::int32_t status;
        const char* text;
    } cases[] = {
        {0x20000001, "internal service error"},  {0x20000002, "function is not supported"},
        {0x20000003, "Realtek SDK init failed"}, {0x20000004, "parameter input failed"},
        {0x20000005, "invalid input appindex"},  {0x20000006, "Unknown application error code"},
    };
    // The status must come through unchanged as the HResult, with the text that this service's own
    // table gives for it.
    for (const auto& c : cases) {
        engine.Fail(C::Initial, c.status);
        auto e = Failure(H::Initial());
        EXPECT_EQ(e.HResult(), c.status);
        EXPECT_EQ(e.Message(), c.text);
    }
    // This operation has no catch of its own, so the status has to reach the caller instead of a
    // default result.
    engine.Fail(C::SDK_IsCrossFireSupported, 0x20000003);
    EXPECT_EQ(Failure(H::GetMultiForceInfo()).HResult(), 0x20000003) << "not caught";
}

TEST_F(NetworkBoosterTest, TheSupportWordGivesTheMultiForceState) {
    // Bit 28 is clear in all these words, so the low nibble picks the reason: 0x0000000C is 12 and
    // gives 3, while 9 matches no case and gives 5. The last two words set the bits around bit 28
    // to show that those do not count.
    struct Case {
        std::uint32_t word;
        std::int32_t isSupport;
    } unsupported[] = {{0x0000000C, 3}, {0x0000000A, 4}, {0x00000004, 1}, {0x00000008, 2},
                       {0x00000009, 5}, {0x00000000, 5}, {0xE000000C, 3}, {0x0FFFFFF8, 2}};
    for (const auto& c : unsupported) {
        engine.Result(C::SDK_IsCrossFireSupported, c.word);
        // The three positions stay 0 when the feature is unsupported, not 255.
        EXPECT_EQ(H::GetMultiForceInfo().get(), (MultiForceInfo{c.isSupport, 0, 0, 0})) << std::hex << c.word;
        EXPECT_THAT(engine.TakeIds(), ElementsAre(0x34u)) << "no further command";
    }

    // Just bit 28 is set, which is the smallest word that means supported.
    engine.Result(C::SDK_IsCrossFireSupported, 0x10000000u);
    // Engine adapter 1 stands at position 2 of this table, so each class must report 2.
    engine.Result(C::SDK_DllMapping2EnableAdapter, Json::array({255, 0, 1}));
    engine.Result(C::SDK_GetNetAdapterCount, 3);
    engine.Result(C::SDK_DllGetCRPrioprityBindAdapter, 1);  // every class bound to engine adapter 1
    EXPECT_EQ(H::GetMultiForceInfo().get(), (MultiForceInfo{0, 2, 2, 2}));
    auto sent = engine.TakeSent();
    // The support word, the binding table, the adapter count and one question per priority class
    // make six commands.
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[1].command, 0x31u);
    EXPECT_EQ(sent[2].command, 0x30u);
    EXPECT_EQ(sent[3], (Sent{0x35, R"({"IValue":1})"}));
    EXPECT_EQ(sent[4], (Sent{0x35, R"({"IValue":3})"}));
    EXPECT_EQ(sent[5], (Sent{0x35, R"({"IValue":5})"}));

    // The table has no entry 9, so the search leaves the starting value 255 for each class.
    engine.Result(C::SDK_DllGetCRPrioprityBindAdapter, 9);  // found nowhere
    EXPECT_EQ(H::GetMultiForceInfo().get(), (MultiForceInfo{0, 255, 255, 255}));
    engine.Result(C::SDK_DllMapping2EnableAdapter, Json::array({1, 1, 1}));
    engine.Result(C::SDK_DllGetCRPrioprityBindAdapter, 1);
    EXPECT_EQ(H::GetMultiForceInfo().get().DF_High, 2) << "the last match wins";

    // The count is still 3, so the search reads position 0 and then fails at position 1. The index
    // error has to pass through the future with its type intact.
    engine.Result(C::SDK_DllMapping2EnableAdapter, Json::array({1}));  // shorter than the count
    EXPECT_THROW(H::GetMultiForceInfo().get(), std::out_of_range);
}

TEST_F(NetworkBoosterTest, SetMultiForceBindsOnlyPositionsThatHaveAnAdapter) {
    engine.Result(C::SDK_DllMapping2EnableAdapter, Json::array({4, 255, 6}));
    engine.Result(C::SDK_EnableCrossFire, true);
    // The positions 0, 1 and 2 belong to the high, medium and low class. Position 1 holds 255, so
    // class 3 gets no bind command, while classes 1 and 5 go to adapters 4 and 6.
    EXPECT_TRUE(H::SetMultiForce(SetMultiForceRequest{1, 0, 1, 2}).get());
    EXPECT_THAT(engine.TakeSent(),
                ElementsAre(Sent{0x31, "test"}, Sent{0x40, R"({"PriorityIdx":1,"AdapterIdx":4})"},
                            Sent{0x40, R"({"PriorityIdx":5,"AdapterIdx":6})"}, Sent{0x39, R"({"BValue":true})"}));
    // Run executes the body on the calling thread. Two classes may share a position, and an ONnOFF
    // of 0 must arrive as false.
    EXPECT_TRUE(H::SetMultiForce.Run(SetMultiForceRequest{0, 2, 2, 0}));
    EXPECT_EQ(engine.TakeSent().back(), (Sent{0x39, R"({"BValue":false})"}));
}

TEST_F(NetworkBoosterTest, SetMultiForceRefusesPositionsOutsideTheBindingTable) {
    engine.Result(C::SDK_DllMapping2EnableAdapter, Json::array({4, 5, 6}));
    // One request for each class has a bad position: below zero, one past the end of three
    // entries, and the smallest 32-bit value.
    for (auto request : {SetMultiForceRequest{1, -1, 0, 0}, SetMultiForceRequest{1, 0, 3, 0},
                         SetMultiForceRequest{1, 0, 0, std::numeric_limits<std::int32_t>::min()}}) {
        EXPECT_THROW(H::SetMultiForce(request).get(), std::out_of_range);
        auto ids = engine.TakeIds();
        // Just the enable command is ruled out. Bind commands for classes before the bad position
        // may already have been sent.
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x39u), 0) << "nothing is switched";
    }
    // A null reply leaves the table absent, so even position 0 is out of range.
    engine.Result(C::SDK_DllMapping2EnableAdapter, Json());  // no table at all
    EXPECT_THROW(H::SetMultiForce(SetMultiForceRequest{1, 0, 0, 0}).get(), std::out_of_range);
    // The element that is no number fails while the table is read, before any position is looked
    // up, and therefore gives a client error instead of an index error.
    engine.Result(C::SDK_DllMapping2EnableAdapter, Json::array({1, "x"}));
    auto e = Failure(H::SetMultiForce(SetMultiForceRequest{1, 0, 0, 0}));
    EXPECT_EQ(e.Message(), "unable to deserialize result object");
}

TEST_F(NetworkBoosterTest, BandwidthIsInMegabitsRoundedHalfToEven) {
    // The first row shows that the reply's own total of 99 is ignored. The second mixes letter
    // case in the member names and holds two ties: 12.5 hundredths go down to 12 and 37.5 go up to
    // 38. The third gives a number as text and leaves the download out, which counts as 0. The
    // fourth goes beyond what 32 bits could hold.
    struct Case {
        Json reply;
        TotalBandwidth expected;
    } cases[] = {
        {Json{{"Total_UP", 131072}, {"Total_DW", 262144}, {"Total_Bandwidth", 99}}, {1.0, 2.0, 3.0}},
        {Json{{"total_up", 16384}, {"TOTAL_DW", 49152}}, {0.12, 0.38, 0.5}},  // 0.125 and 0.375 megabits
        {Json{{"Total_UP", "131072"}}, {1.0, 0, 1.0}},
        {Json{{"Total_UP", 9.0e18}, {"Total_DW", 9.0e18}}, {68664550781250.0, 68664550781250.0, 137329101562500.0}},
        {Json(), {0, 0, 0}},
    };
    for (const auto& c : cases) {
        engine.Result(C::SDK_GetTrafficUsage, c.reply);
        EXPECT_EQ(H::GetBandwidthUsage().get(), c.expected) << c.reply.dump();
    }
    EXPECT_EQ(engine.TakeSent().front(), (Sent{0x29, "test"}));

    // A text that is no number, an array and a bare string each fail while being read, and the
    // operation turns this into zeros.
    for (Json bad : {Json{{"Total_UP", "fast"}}, Json::array({1, 2}), Json("x")}) {
        engine.Result(C::SDK_GetTrafficUsage, bad);
        EXPECT_EQ(H::GetBandwidthUsage().get(), (TotalBandwidth{0, 0, 0})) << bad.dump();
    }
    engine.Fail(C::SDK_GetTrafficUsage, 0x20000001);
    EXPECT_EQ(H::GetBandwidthUsage().get(), (TotalBandwidth{0, 0, 0}));
}

TEST_F(NetworkBoosterTest, AdaptersComeInPositionOrderWithReceivePlusSendAsTheirSpeed) {
    engine.Result(C::SDK_GetNetAdapterCount, 2);
    engine.Result(C::SDK_DllMapping2EnableAdapter, Json::array({3, 7}));
    // The reported speed of 1 must not survive, since receive plus send replaces it. The
    // lower-case adatype checks that member names match regardless of case.
    engine.Result(C::SDK_DllGetSpeciNedAdapInfo, Json{{"adatype", "Ethernet"},
                                                      {"AdaName", "Wired 2.5GbE"},
                                                      {"AdaIP", "192.168.1.20"},
                                                      {"AdaSpeed", 1},
                                                      {"AdaState", "Connected"}});
    engine.Result(C::SDK_DllGetAdapterActualRecv, std::numeric_limits<std::int32_t>::max());
    engine.Result(C::SDK_DllGetAdapterActualSend, std::numeric_limits<std::int32_t>::max());
    auto adapters = H::GetAdapterInfo().get();
    ASSERT_EQ(adapters.size(), 2u);
    ASSERT_TRUE(adapters[0]);
    EXPECT_EQ(adapters[0]->AdaType, "Ethernet");
    EXPECT_EQ(adapters[0]->AdaName, "Wired 2.5GbE");
    EXPECT_EQ(adapters[0]->AdaMAC, std::nullopt) << "missing member";
    EXPECT_EQ(adapters[0]->AdaSpeed, 4294967294.0) << "the sum of two 32-bit rates, without overflow";
    // Adapter descriptions are asked for by engine index, 3 and then 7, and the rates by position,
    // 0 and then 1. Mixing up the two numberings would show here.
    EXPECT_THAT(engine.TakeSent(),
                ElementsAre(Sent{0x30, "test"}, Sent{0x31, "test"}, Sent{0x32, R"({"IValue":3})"},
                            Sent{0x33, R"({"IValue":0})"}, Sent{0x42, R"({"IValue":0})"}, Sent{0x32, R"({"IValue":7})"},
                            Sent{0x33, R"({"IValue":1})"}, Sent{0x42, R"({"IValue":1})"}));

    // With no adapters the binding table is still read, and the result is an empty list, which
    // differs from the single absent entry of a failure.
    engine.Result(C::SDK_GetNetAdapterCount, 0);
    EXPECT_TRUE(H::GetAdapterInfo().get().empty());
    EXPECT_THAT(engine.TakeIds(), ElementsAre(0x30u, 0x31u));
}

TEST_F(NetworkBoosterTest, AnyAdapterFailureGivesOneAbsentEntry) {
    // Positions 0 and 1 succeed before position 2 falls outside the table. The two finished
    // entries must not appear in the result.
    engine.Result(C::SDK_GetNetAdapterCount, 3);
    engine.Result(C::SDK_DllMapping2EnableAdapter, Json::array({3, 7}));  // shorter than the count
    engine.Result(C::SDK_DllGetSpeciNedAdapInfo, Json{{"AdaName", "x"}});
    engine.Result(C::SDK_DllGetAdapterActualRecv, 1);
    engine.Result(C::SDK_DllGetAdapterActualSend, 1);
    auto adapters = H::GetAdapterInfo().get();
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_FALSE(adapters[0]);

    engine.Result(C::SDK_GetNetAdapterCount, 1);
    // A null description makes the whole operation fail, even though the rates for that position
    // can be read.
    engine.Result(C::SDK_DllGetSpeciNedAdapInfo, Json());  // no adapter there
    EXPECT_THAT(H::GetAdapterInfo().get(), ElementsAre(std::nullopt));
    engine.Fail(C::SDK_GetNetAdapterCount, 1722);
    EXPECT_THAT(H::GetAdapterInfo().get(), ElementsAre(std::nullopt));
}

TEST(OrdinalIgnoreCase, ComparesCodePointsAfterSimpleUpperCasing) {
    // The name may stand anywhere in the path, which is how mode 1 matches the foreground process
    // and the always-high list.
    EXPECT_TRUE(ContainsOrdinalIgnoreCase("C:\\Games\\GAME.EXE", "game.exe"));
    EXPECT_TRUE(ContainsOrdinalIgnoreCase("C:\\Spiele\\\u00dcBER.exe", "\u00fcber"));
    // An empty text is found in everything, which is why the rule walk tests for an empty
    // foreground name before it compares.
    EXPECT_TRUE(ContainsOrdinalIgnoreCase("anything", ""));
    EXPECT_FALSE(ContainsOrdinalIgnoreCase("", "a"));
    EXPECT_FALSE(ContainsOrdinalIgnoreCase("strasse", "STRA\u00dfE")) << "no folding to several characters";
    EXPECT_TRUE(EqualsOrdinalIgnoreCase("Total_UP", "total_up"));
    // Equality needs the full length; a common beginning is not enough.
    EXPECT_FALSE(EqualsOrdinalIgnoreCase("Total_UP", "Total_UPs"));
}

}  // namespace
}  // namespace Qx::Bridge::Client::SDKs::NetworkBoosterSDK::Testing

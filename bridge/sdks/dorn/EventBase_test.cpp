// BIOS event subscriptions: the state changes of Register and UnRegister, the decoding of event texts,
// delivery on the client's thread, the order of starts and stops, and objects dropped while subscribed.
#include "bridge/sdks/dorn/EventBase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <list>
#include <thread>

#include "bridge/sdks/dorn/BatteryEvent.h"
#include "bridge/sdks/dorn/DornTestSupport.h"
#include "bridge/sdks/dorn/PrivacyPanelEvent.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Events {
namespace {

using namespace DornSDK::Testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A service side of BIOS event listening: a registration (4) runs until an unregistration (8) of its
// filter; events go to the registrations that are still running. The handlers share the state, so a
// command that arrives late finds it alive.
class ListeningTest : public BiosTest {
protected:
    // The service answers command 4 only when the registration ends. Until then its handler stays
    // blocked, and the list keeps the progress sink within reach of Raise.
    ListeningTest() {
        host.On(Wmi, 4, [s = state_](const std::string& message, const ProgressSink& progress) {
            auto registration = std::make_shared<Registration>(
                Registration{ParseJson(message)["filterEvent"].get<std::int32_t>(), progress});
            std::unique_lock lock(s->mutex);
            s->registrations.push_back(registration);
            s->changed.notify_all();
            // Waiting releases the mutex, so a stop, an event or a further registration can get in
            // while this one is running.
            s->changed.wait(lock, [&] { return registration->stopped || s->closing; });
            s->registrations.remove(registration);
            return ServiceReply{0, R"({"result":0})"};
        });
        host.On(Wmi, 8, [s = state_](const std::string& message, const ProgressSink&) {
            auto filter = ParseJson(message)["filterEvent"].get<std::int32_t>();
            std::lock_guard lock(s->mutex);
            // Registrations already marked stopped are skipped even if their handler has not yet
            // removed them, so a second stop for the same filter finds nothing and answers 2
            // instead of 1.
            int stopped = 0;
            for (auto& r : s->registrations)
                if (!r->stopped && r->filter == filter) r->stopped = true, ++stopped;
            s->changed.notify_all();
            return ServiceReply{0, stopped ? R"({"result":1})" : R"({"result":2})"};
        });
    }
    // Ends the registrations still running (the client closes its connection after them).
    void TearDown() override {
        {
            std::lock_guard lock(state_->mutex);
            state_->closing = true;
            state_->changed.notify_all();
        }
        // Must come after closing is set: a test that drops a subscribed object leaves a handler
        // blocked in command 4, and only the flag releases it.
        BiosTest::TearDown();
    }

    // Blocks until exactly `count` registrations run.
    void WaitForListening(std::size_t count) {
        std::unique_lock lock(state_->mutex);
        // Needed after Register because the start travels through the pool, so the registration
        // may not be here yet when Register returns.
        state_->changed.wait(lock, [&] { return state_->Live() == count; });
    }
    // Sends the event to every running registration of its id; how many it reached.
    std::size_t Raise(std::int32_t eventId, const Json& data) {
        // The sinks are copied under the lock and called after it is released, so sending an event
        // never blocks commands 4 and 8. The result counts the registrations addressed, not the
        // handlers called: a dropped object's registration still counts.
        std::vector<ProgressSink> sinks;
        {
            std::lock_guard lock(state_->mutex);
            for (auto& r : state_->registrations)
                if (!r->stopped && r->filter == eventId) sinks.push_back(r->progress);
        }
        for (const auto& sink : sinks) sink(Json{{"eventId", eventId}, {"eventData", data}}.dump());
        return sinks.size();
    }
    // The listening commands (4 and 8) in the order they arrived.
    std::vector<std::uint32_t> ListeningCommands() const {
        std::vector<std::uint32_t> ids;
        for (const auto& c : Commands())
            if (c.Command == 4 || c.Command == 8) ids.push_back(c.Command);
        return ids;
    }

private:
    struct Registration {
        std::int32_t filter;
        ProgressSink progress;
        bool stopped = false;
    };
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::list<std::shared_ptr<Registration>> registrations;
        bool closing = false;
        // Call with the mutex held. Stopped entries do not count, so the number falls as soon as
        // command 8 marks them, before their handlers wake and leave the list.
        std::size_t Live() const {
            std::size_t n = 0;
            for (const auto& r : registrations) n += r->stopped ? 0u : 1u;
            return n;
        }
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// What a handler received, from whichever thread.
template <class T>
class Received {
public:
    // Each call makes a handler with its own identity, so passing a fresh one to UnRegister ends
    // the subscription but removes nothing from the list. The handler points at this recorder,
    // which must outlive the deliveries.
    typename EventBase<T>::Handler Handler() {
        return [this](EventBase<T>&, const DornEventArgs<T>& e) {
            std::lock_guard lock(mutex_);
            data_.push_back(e.Data);
            threads_.push_back(std::this_thread::get_id());
            arrived_.notify_all();
        };
    }
    std::vector<T> Data() const {
        std::lock_guard lock(mutex_);
        return data_;
    }
    // Also serves as a plain wait for the first event: the data is stored before the thread id
    // under one lock, so Data holds the payload once this returns.
    std::thread::id WaitForFirstThread() {
        std::unique_lock lock(mutex_);
        arrived_.wait(lock, [&] { return !threads_.empty(); });
        return threads_.front();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<T> data_;
    std::vector<std::thread::id> threads_;
};

TEST_F(ListeningTest, RegisterAndUnRegisterRefuseTheWrongStateAndChangeNothing) {
    BatteryEvent battery;
    Received<std::int32_t> first, second;
    EXPECT_FALSE(battery.UnRegister(first.Handler()));
    EXPECT_TRUE(battery.Register(first.Handler()));
    EXPECT_FALSE(battery.Register(second.Handler()));
    WaitForListening(1);
    // Called directly, so the event is handled on the test's own thread and the checks below need
    // no wait.
    battery.WmiNotificationHandler(R"({"eventId":24,"eventData":1})");
    EXPECT_THAT(first.Data(), ElementsAre(1));
    EXPECT_THAT(second.Data(), IsEmpty());
    EXPECT_TRUE(battery.UnRegister(first.Handler()));  // another copy of the function: not in the list
    EXPECT_FALSE(battery.UnRegister(first.Handler()));
    battery.WaitUntilSent();
    // Of the five calls above only the successful Register and UnRegister sent anything; the three
    // refused ones left no command behind.
    EXPECT_THAT(ListeningCommands(), ElementsAre(4u, 8u));
    EXPECT_EQ(Messages(Wmi, 4).at(0), ParseJson(R"({"filterEvent":24})"));
    // Raise looks at the handler list and not at the registered flag, so a text handed in directly
    // still reaches a handler that was left there.
    battery.WmiNotificationHandler(R"({"eventId":24,"eventData":2})");
    EXPECT_THAT(first.Data(), ElementsAre(1, 2)) << "the handler stays in the list";
}

TEST_F(ListeningTest, BatteryEventTextsAndTheirPayload) {
    BatteryEvent battery;
    Received<std::int32_t> received;
    ASSERT_TRUE(battery.Register(received.Handler()));
    // No value means the text must be dropped without an exception. The id may be a number or the
    // string "24", but "024" does not match. 4294967296 is 2^32, which does not fit 32 bits;
    // cutting it down would deliver a 0.
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
        {R"({"eventId":24,"eventData":3})", 3},
        {R"({"eventId":"24","eventData":4,"other":true})", 4},
        {R"({"eventId":24,"eventData":"5"})", 5},
        {R"({"eventId":20,"eventData":6})", std::nullopt},
        {R"({"eventId":"024","eventData":6})", std::nullopt},
        {R"({"eventId":24})", std::nullopt},
        {R"({"eventId":24,"eventData":"x"})", std::nullopt},
        {R"({"eventId":24,"eventData":4294967296})", std::nullopt},
        {R"({"eventId":{},"eventData":1})", std::nullopt},
        {"{}", std::nullopt},
        {"[24]", std::nullopt},
        {"not json", std::nullopt},
    };
    std::vector<std::int32_t> expected;
    for (const auto& [text, data] : cases) {
        EXPECT_NO_THROW(battery.WmiNotificationHandler(text)) << text;
        if (data) expected.push_back(*data);
        // The whole list is compared after every text, so a missing or an extra event is reported
        // with the text that caused it. It grows to 3, 4, 5 and must then stay that way.
        EXPECT_EQ(received.Data(), expected) << text;
    }
    battery.UnRegister(received.Handler());
    battery.WaitUntilSent();
}

TEST_F(ListeningTest, PrivacyPanelEventWordsAsTheirDocument) {
    PrivacyPanelEvent privacy;
    Received<std::string> received;
    ASSERT_TRUE(privacy.Register(received.Handler()));
    // Packs state into bits 0 to 7, visibility into 8 to 15 and control into 16 to 23; the top
    // byte is filler that must not affect the result. word(254, 1, 0xFF) gives 0xABFF01FE.
    auto word = [](std::uint64_t state, std::uint64_t visibility, std::uint64_t control) {
        return Json{{"eventId", 20}, {"eventData", state | visibility << 8 | control << 16 | 0xAB000000u}}.dump();
    };
    privacy.WmiNotificationHandler(word(254, 1, 0xFF));
    privacy.WmiNotificationHandler(word(0, 0, 0));
    privacy.WmiNotificationHandler(word(7, 255, 1));
    privacy.WmiNotificationHandler(R"({"eventId":20,"eventData":-1})");  // not an unsigned word
    privacy.WmiNotificationHandler(R"({"eventId":24,"eventData":1})");
    auto document = [](const std::string& data) {
        return R"(<?xml version="1.0" encoding="UTF-8"?><PrivacyPaneEventOutput xmlns="schemas-qx-com.dorn">)"
               R"(<Output xmlns=""><Data>)" +
               data + "</Data></Output></PrivacyPaneEventOutput>";
    };
    // Five texts went in and three documents come out: the negative word and the other event's id
    // raise nothing. State 7 becomes Invalid, while control 1 becomes None just as 0 does.
    EXPECT_THAT(received.Data(),
                ElementsAre(document("<State>On</State><Visibility>1</Visibility><Control>Invoke</Control>"),
                            document("<State>None</State><Visibility>0</Visibility><Control>None</Control>"),
                            document("<State>Invalid</State><Visibility>255</Visibility><Control>None</Control>")));
    privacy.UnRegister(received.Handler());
    privacy.WaitUntilSent();
}

TEST_F(ListeningTest, AThrowingHandlerEndsOnlyThatEvent) {
    BatteryEvent battery;
    Received<std::int32_t> after;
    std::atomic<int> calls{0};
    ASSERT_TRUE(battery.Register([&](EventBase<std::int32_t>&, const DornEventArgs<std::int32_t>& e) {
        ++calls;
        if (e.Data == 1) throw std::runtime_error("handler failed");
    }));
    battery.UnRegister({});  // ends the subscription, keeps the handler
    // Appended behind the throwing handler, which is therefore called first for each event.
    ASSERT_TRUE(battery.Register(after.Handler()));
    battery.WmiNotificationHandler(R"({"eventId":24,"eventData":1})");
    battery.WmiNotificationHandler(R"({"eventId":24,"eventData":2})");
    // The first handler ran for both events. Its exception on 1 ended that event before the second
    // handler's turn, so that one saw only 2. Nothing here catches, so the exception must not
    // leave WmiNotificationHandler either.
    EXPECT_EQ(calls, 2);
    EXPECT_THAT(after.Data(), ElementsAre(2));
    battery.UnRegister(after.Handler());
    battery.WaitUntilSent();
}

TEST_F(ListeningTest, EventsOfTheServiceArriveOnTheClientsThread) {
    BatteryEvent battery;
    Received<std::int32_t> received;
    ASSERT_TRUE(battery.Register(received.Handler()));
    // Without this wait Raise could run before the registration arrives and reach nobody.
    WaitForListening(1);
    EXPECT_EQ(Raise(24, 3), 1u);
    EXPECT_NE(received.WaitForFirstThread(), std::this_thread::get_id());
    EXPECT_THAT(received.Data(), ElementsAre(3));
    battery.UnRegister(received.Handler());
    // Once the stop is answered the fixture has marked the registration, so no later Raise can
    // reach the recorder, which is destroyed before battery.
    battery.WaitUntilSent();
    WaitForListening(0);
}

TEST_F(ListeningTest, RegisterUnRegisterRegisterLeavesTheSecondHandlerListening) {
    BatteryEvent battery;
    Received<std::int32_t> first, second;
    ASSERT_TRUE(battery.Register(first.Handler()));
    // Makes sure the first registration is in the list before the stop is sent; a stop that came
    // earlier would find nothing to end.
    WaitForListening(1);
    ASSERT_TRUE(battery.UnRegister(first.Handler()));
    // Stops match by filter, not by registration, and both starts use 24: if the second start
    // overtook the stop, the stop could end both registrations.
    ASSERT_TRUE(battery.Register(second.Handler()));  // its start waits for the stop's answer
    battery.WaitUntilSent();
    // WaitUntilSent only says that the start has gone out, not that it arrived. The first
    // registration is already stopped by then, so the one counted here is the second.
    WaitForListening(1);
    EXPECT_EQ(Raise(24, 9), 1u);
    // The first handler is still in the list, as UnRegister was given a fresh one, and is called
    // for this event too; the test looks only at the second.
    second.WaitForFirstThread();
    EXPECT_THAT(second.Data(), ElementsAre(9));
    EXPECT_THAT(ListeningCommands(), ElementsAre(4u, 8u, 4u));
    battery.UnRegister(second.Handler());
    battery.WaitUntilSent();
    WaitForListening(0);
}

TEST_F(ListeningTest, AnObjectDroppedWhileSubscribedSendsNoStopAndLaterEventsGoNowhere) {
    // Declared outside the block so that it outlives battery and can show that nothing arrived
    // after the object was gone.
    Received<std::int32_t> received;
    {
        BatteryEvent battery;
        ASSERT_TRUE(battery.Register(received.Handler()));
        // Both waits come before the block ends, so the object is dropped with its registration
        // running at the service.
        battery.WaitUntilSent();
        WaitForListening(1);
    }
    EXPECT_EQ(Raise(24, 1), 1u);  // the registration still runs; its callback finds no object
    EXPECT_THAT(received.Data(), IsEmpty());
    // No 8 was sent, so the registration is still blocked in the fixture at this point and ends in
    // TearDown.
    EXPECT_THAT(ListeningCommands(), ElementsAre(4u));
}

TEST_F(ListeningTest, RegisterAndUnRegisterRaceEvents) {
    BatteryEvent battery;
    // Outlives the loop's handlers on purpose: an event walking its snapshot may still call a
    // handler after UnRegister has returned.
    std::atomic<int> calls{0};
    std::thread events([&] {
        for (int i = 0; i < 1000; ++i) battery.WmiNotificationHandler(R"({"eventId":24,"eventData":1})");
    });
    for (int i = 0; i < 50; ++i) {
        EventBase<std::int32_t>::Handler handler = [&](EventBase<std::int32_t>&, const DornEventArgs<std::int32_t>&) {
            ++calls;
        };
        // Register and UnRegister get the same handler object, so it really leaves the list each
        // round, and the list never holds more than one.
        battery.Register(handler);
        battery.UnRegister(handler);
    }
    // The thread uses battery, so it has to end before battery does.
    events.join();
    battery.WaitUntilSent();
    // With at most one handler in any snapshot, 1000 events make at most 1000 calls. How many land
    // while a handler is registered depends on timing, so only the upper bound is checked.
    EXPECT_LE(calls, 1000);
    EXPECT_FALSE(battery.IsRegistered());
}

}  // namespace
}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Events

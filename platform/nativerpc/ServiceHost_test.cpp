// The client library against ServiceHost, over real sockets in a private folder.
#include "platform/nativerpc/ServiceHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <semaphore>
#include <thread>

#include "platform/json/Json.h"
#include "platform/nativerpc/NativeRpcTestSupport.h"

namespace Velmo::Platform::NativeRpc::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Drives a running ServiceHost through the client library and through hand-built frames, and
// checks both what the client sees and what the host records. The fixtures register endpoints and
// handlers; a test then starts the host, opens sessions and runs commands, using promises or
// semaphores to hold a handler at a known point between two steps. The first fixture leaves the
// host on its default clock, the second gives it a manual one, so that time limits pass when a
// test advances it. Handlers run on the host's threads, so what they capture by reference must
// outlive them.
constexpr char SysInfo[] = "QXSysInfoRpcEndpoint";
// The same name in UTF-16, which the client side takes, while the host side takes narrow text. The
// two must stay equal, or the opens would ask for an endpoint the host does not serve.
constexpr char16_t SysInfo16[] = u"QXSysInfoRpcEndpoint";

class ServiceHostTest : public ::testing::Test {
protected:
    // Leaves the host stopped, because endpoints can be added only then; each test registers what
    // else it needs and calls Start itself.
    ServiceHostTest() {
        host.AddEndpoint(SysInfo, "{\"Version\":\"1.21\"}");
        host.AddEndpoint("QXAppHelperRpcEndpoint", "{\"Version\":\"2.0.1\"}");
        // Pastes the request unquoted into the reply, so the request must itself be JSON for the
        // reply to be JSON: the request 1 gives {"result":1}.
        host.On("FileSystemService", 3, [](const std::string& message, const ProgressSink& progress) {
            progress("reading");
            // The first character takes two bytes in UTF-8 and one unit in UTF-16, the second four
            // bytes and a surrogate pair, so a conversion that counts bytes or units as characters
            // shows up.
            progress("\u00fc\U0001F600");
            return ServiceReply{0, "{\"result\":" + message + "}"};
        });
    }

    // Reports a refused open with EXPECT, since ASSERT works only in functions returning void; the
    // test goes on with whatever the outcome holds.
    OpenOutcome OpenSysInfo() {
        OpenOutcome opened = Open(SysInfo16);
        EXPECT_EQ(opened.Status, 0);
        return opened;
    }

    TempRpcFolder folder;  // before the host: the host's sockets go away first
    ServiceHost host;
};

TEST_F(ServiceHostTest, ServesOpensAndCommandsAndRecordsThem) {
    host.Start();
    OpenOutcome sys = OpenSysInfo();
    EXPECT_EQ(sys.Info, u"{\"Version\":\"1.21\"}");
    // Names its own client id, while the open before it relied on the helper's default; the
    // records checked below must tell the two apart and keep the order of arrival.
    OpenOutcome app = Open(u"QXAppHelperRpcEndpoint", u"Other.Client_1");
    ASSERT_EQ(app.Status, 0);
    EXPECT_EQ(app.Info, u"{\"Version\":\"2.0.1\"}");

    // After the C++ escapes the path reads C:\\x.txt, one escaped backslash in JSON. The text
    // leaves the client as UTF-16, and the host must record the same UTF-8 bytes.
    const std::string message = "{\"Path\":\"C:\\\\x.txt\",\"Text\":\"\u00e9\U0001F600\"}";
    ExecOutcome done = Exec(sys.Context, u"FileSystemService", 3, Utf8ToUtf16(message));
    EXPECT_EQ(done.Status, 0);
    EXPECT_THAT(done.Progress, ElementsAre(u"reading", u"\u00fc\U0001F600"));
    EXPECT_EQ(done.Reply, Utf8ToUtf16("{\"result\":" + message + "}"));

    auto opens = host.Opens();
    // ASSERT rather than EXPECT, because the indexing below would run past the end of a shorter
    // vector.
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0].Endpoint, SysInfo);
    EXPECT_EQ(opens[0].ClientId, "Velmo.Test_8wekyb3d8bbwe");
    EXPECT_EQ(opens[1].ClientId, "Other.Client_1");
    auto commands = host.Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].Endpoint, SysInfo);
    EXPECT_EQ(commands[0].Module, "FileSystemService");
    EXPECT_EQ(commands[0].Command, 3u);
    EXPECT_EQ(commands[0].Message, message);
    // Two, not three: the command that ran does not count as a session.
    EXPECT_EQ(host.Sessions().size(), 2u);

    EXPECT_EQ(Close(sys.Binding, sys.Context), 0);
    EXPECT_EQ(Close(app.Binding, app.Context), 0);
    EXPECT_TRUE(host.Sessions().empty()) << "CLOSED is sent after the host forgot the session";
}

TEST_F(ServiceHostTest, UnregisteredCommandsFailingHandlersAndRepliesWithoutText) {
    // An absent reply is a success of its own kind: the client's result cell is written, but with
    // null, which differs from both an empty text and an untouched cell.
    host.On("WMIService", 9, [](const std::string&, const ProgressSink&) { return ServiceReply{0, std::nullopt}; });
    host.On("WMIService", 10,
            [](const std::string&, const ProgressSink&) -> ServiceReply { throw std::runtime_error("boom"); });
    // With a status other than 0 the reply is not delivered, even though the handler supplied one,
    // and the client's result cell stays unwritten.
    host.On("WMIService", 11, [](const std::string&, const ProgressSink&) {
        return ServiceReply{0x20000004, "dropped"};
    });
    host.Start();
    OpenOutcome sys = OpenSysInfo();

    ExecOutcome noText = Exec(sys.Context, u"WMIService", 9, u"");
    EXPECT_EQ(noText.Status, 0);
    EXPECT_TRUE(noText.ResultWritten);
    EXPECT_EQ(noText.Reply, std::nullopt);

    EXPECT_EQ(Exec(sys.Context, u"WMIService", 10, u"{}").Status, ServiceHost::HandlerFailedStatus);
    ExecOutcome failed = Exec(sys.Context, u"WMIService", 11, u"{}");
    EXPECT_EQ(failed.Status, 0x20000004);
    EXPECT_FALSE(failed.ResultWritten);
    // Command 12 is missing from a module that has handlers, while the module in the next check
    // has none at all; the host answers the two cases with different statuses.
    EXPECT_EQ(Exec(sys.Context, u"WMIService", 12, u"{}").Status, ServiceHost::UnknownCommandStatus);
    EXPECT_EQ(Exec(sys.Context, u"NoSuchService", 3, u"{}").Status, ServiceHost::UnknownModuleStatus);
    EXPECT_EQ(Close(sys.Binding, sys.Context), 0);
}

TEST_F(ServiceHostTest, HostNotReadyRefusesOpens) {
    host.SetOpenStatus(ServiceHost::NotReadyStatus);
    host.Start();
    OpenOutcome refused = Open(SysInfo16);
    EXPECT_EQ(refused.Status, ServiceHost::NotReadyStatus);
    EXPECT_EQ(refused.Binding, nullptr);
    EXPECT_EQ(refused.Context, nullptr);
    EXPECT_EQ(refused.Info, u"");
    EXPECT_TRUE(host.Sessions().empty());
    // A refused open is recorded too, although it creates no session.
    ASSERT_EQ(host.Opens().size(), 1u);

    // Takes effect on the running host, so the next open succeeds without a restart.
    host.SetOpenStatus(0);
    OpenOutcome opened = OpenSysInfo();
    EXPECT_EQ(Close(opened.Binding, opened.Context), 0);
}

TEST_F(ServiceHostTest, LongRunningCommandDoesNotHoldUpOthersOnTheSameSession) {
    std::promise<void> listening;
    std::promise<void> release;
    // Shared because the handler is kept in a std::function, which needs a copyable callable; a
    // plain future can only be moved.
    auto released = release.get_future().share();
    host.On("WMIService", 1, [released](const std::string&, const ProgressSink& progress) {
        progress("armed");
        released.wait();
        progress("event");
        return ServiceReply{0, "done"};
    });
    host.On("WMIService", 2, [](const std::string&, const ProgressSink&) { return ServiceReply{0, "pong"}; });
    host.Start();
    OpenOutcome sys = OpenSysInfo();

    auto listen = std::async(std::launch::async, [&] {
        return Exec(sys.Context, u"WMIService", 1, u"{}", [&](const std::u16string& text) {
            // The callback sees "event" as well, and setting the promise a second time would
            // throw, hence the test for the text.
            if (text == u"armed") listening.set_value();
        });
    });
    listening.get_future().wait();
    // The first command is blocked in its handler while these complete.
    EXPECT_EQ(Exec(sys.Context, u"WMIService", 2, u"{}").Reply, u"pong");
    EXPECT_EQ(Exec(sys.Context, u"WMIService", 2, u"{}").Reply, u"pong");
    // Must come before listen.get(), which would otherwise wait for a handler that is itself
    // waiting for this promise.
    release.set_value();
    ExecOutcome done = listen.get();
    EXPECT_EQ(done.Status, 0);
    EXPECT_THAT(done.Progress, ElementsAre(u"armed", u"event"));
    EXPECT_EQ(done.Reply, u"done");
    EXPECT_EQ(Close(sys.Binding, sys.Context), 0);
}

TEST_F(ServiceHostTest, CommandRunningWhenItsSessionClosesRunsToItsEnd) {
    std::promise<void> started;
    std::promise<void> release;
    // Sets a promise and takes a future, each of which works once, so this handler can serve a
    // single command; the one sent after the close is turned away before it gets here.
    host.On("WMIService", 1, [&](const std::string&, const ProgressSink& progress) {
        started.set_value();
        release.get_future().wait();
        progress("after close");
        return ServiceReply{0, "finished"};
    });
    host.Start();
    OpenOutcome sys = OpenSysInfo();
    auto running = std::async(std::launch::async, [&] { return Exec(sys.Context, u"WMIService", 1, u"{}"); });
    started.get_future().wait();
    // Close zeroes the variables it is given. Copies go in so that sys.Context keeps the old
    // handle for the last command of this test, and so that the other thread's read of it cannot
    // race with the zeroing.
    void* binding = sys.Binding;
    void* context = sys.Context;
    EXPECT_EQ(Close(binding, context), 0);
    release.set_value();
    ExecOutcome done = running.get();
    EXPECT_EQ(done.Status, 0);
    EXPECT_THAT(done.Progress, ElementsAre(u"after close"));
    EXPECT_EQ(done.Reply, u"finished");
    EXPECT_EQ(Exec(sys.Context, u"WMIService", 1, u"{}").Status, 6);
}

TEST_F(ServiceHostTest, CloseRacingCommandsYieldsStatusesNotCrashes) {
    host.On("WMIService", 2, [](const std::string&, const ProgressSink& progress) {
        progress("p");
        return ServiceReply{0, "pong"};
    });
    host.Start();
    for (int round = 0; round < 5; ++round) {
        OpenOutcome sys = OpenSysInfo();
        std::promise<void> go;
        // Holds the workers until all four are launched, so that their 40 commands a round overlap
        // the close. Each worker has its own copy of the shared future, as waiting from several
        // threads requires.
        auto start = go.get_future().share();
        std::vector<std::future<std::vector<std::int32_t>>> workers;
        for (int w = 0; w < 4; ++w) {
            workers.push_back(std::async(std::launch::async, [&, start] {
                start.wait();
                std::vector<std::int32_t> statuses;
                for (int i = 0; i < 10; ++i) statuses.push_back(Exec(sys.Context, u"WMIService", 2, u"{}").Status);
                return statuses;
            }));
        }
        go.set_value();
        void* binding = sys.Binding;
        void* context = sys.Context;
        EXPECT_EQ(Close(binding, context), 0);
        // A command that got in before the close runs to its end with 0, and one that came after
        // gets 6. How many fall on each side varies from run to run, so the check allows both.
        for (auto& w : workers)
            for (std::int32_t status : w.get()) EXPECT_TRUE(status == 0 || status == 6) << status;
        // Close has returned by now, so here 6 is the one right answer.
        EXPECT_EQ(Exec(sys.Context, u"WMIService", 2, u"{}").Status, 6);
    }
}

TEST_F(ServiceHostTest, DroppedSessionIsForgotten) {
    host.Start();
    OpenOutcome sys = OpenSysInfo();
    auto sessions = host.Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_TRUE(host.DropSession(sessions[0]));
    // The first call already forgot the session, so the same id is no longer found.
    EXPECT_FALSE(host.DropSession(sessions[0]));
    EXPECT_EQ(Exec(sys.Context, u"FileSystemService", 3, u"1").Status, 6);
    // The session's socket went away with the drop, so closing reports the loss, yet still zeroes
    // the cells and leaves nothing for the caller to release.
    EXPECT_EQ(Close(sys.Binding, sys.Context), 1726);
    EXPECT_EQ(sys.Context, nullptr);

    OpenOutcome again = OpenSysInfo();
    EXPECT_EQ(Exec(again.Context, u"FileSystemService", 3, u"1").Status, 0);
    EXPECT_EQ(Close(again.Binding, again.Context), 0);
}

TEST_F(ServiceHostTest, SessionEndsWhenItsSocketDropsAndUnknownSessionsGetInvalidHandle) {
    host.On("WMIService", 1, [](const std::string&, const ProgressSink&) { return ServiceReply{0, "ok"}; });
    host.Start();
    const std::string path = folder.PathOf(SysInfo);
    // Builds the command frame by hand, on a connection of its own, so that it can carry any
    // session id, including ended ones and 0. The first field of the answer is the status.
    auto exec = [&](std::uint64_t session) {
        RawPeer peer = RawPeer::Connect(path);
        peer.Send(Frame(0x02, Le64(session) + Str(u"WMIService") + Le32(1) + Str(u"{}")));
        Fields result = peer.Read();
        EXPECT_EQ(result.Type(), 0x83);
        return static_cast<std::int32_t>(result.U32());
    };

    RawPeer session = RawPeer::Connect(path);
    session.Send(Frame(0x01, Str(u"Raw.Client")));
    Fields opened = session.Read();
    ASSERT_EQ(opened.Type(), 0x81);
    // Each read moves on to the next field, so the order matters: status, then session id, then
    // server information.
    ASSERT_EQ(opened.U32(), 0u);
    std::uint64_t id = opened.U64();
    EXPECT_EQ(opened.Str(), u"{\"Version\":\"1.21\"}");
    EXPECT_EQ(exec(id), 0);

    session.Close();
    // The host notices the closed socket in its own time. Without this wait the next command could
    // still find the session and get 0.
    host.WaitForSessionEnd(id);
    EXPECT_EQ(exec(id), 6);
    EXPECT_EQ(exec(0), 6);

    // A session of one endpoint is unknown at another.
    RawPeer other = RawPeer::Connect(path);
    other.Send(Frame(0x01, Str(u"Raw.Client")));
    Fields otherOpened = other.Read();
    // Read only to step over the status and reach the session id.
    otherOpened.U32();
    std::uint64_t otherId = otherOpened.U64();
    RawPeer peer = RawPeer::Connect(folder.PathOf("QXAppHelperRpcEndpoint"));
    peer.Send(Frame(0x02, Le64(otherId) + Str(u"WMIService") + Le32(1) + Str(u"{}")));
    EXPECT_EQ(peer.Read().U32(), 6u);
}

TEST_F(ServiceHostTest, StoppedHostIsGoneAndRestartedHostHonoursNoOldSession) {
    std::promise<void> progressed;
    std::promise<void> release;
    host.On("WMIService", 1, [&](const std::string&, const ProgressSink& progress) {
        progress("one");
        progress("two");
        // Set after both texts were handed to the sink and before the handler blocks, so the stop
        // below falls after the progress and before the reply.
        progressed.set_value();
        release.get_future().wait();
        return ServiceReply{0, "never seen"};
    });
    host.Start();
    OpenOutcome sys = OpenSysInfo();
    auto sessionsBefore = host.Sessions();

    auto running = std::async(std::launch::async, [&] { return Exec(sys.Context, u"WMIService", 1, u"{}"); });
    progressed.get_future().wait();
    // Returns while the handler is still blocked; the client learns of the loss from its closed
    // socket and keeps the progress it already had.
    host.Stop();
    ExecOutcome lost = running.get();
    EXPECT_EQ(lost.Status, 1726);
    EXPECT_THAT(lost.Progress, ElementsAre(u"one", u"two"));
    // Lets the handler return; its reply goes nowhere. The host's destructor waits for running
    // handlers, so the test could not end without this.
    release.set_value();

    // With nobody listening the status is 1722, unlike the 1726 of a command that was cut off
    // while running.
    EXPECT_EQ(Exec(sys.Context, u"FileSystemService", 3, u"1").Status, 1722);
    EXPECT_EQ(Open(SysInfo16).Status, 1722);
    EXPECT_FALSE(std::filesystem::exists(folder.PathOf(SysInfo)));

    host.Start();
    // The endpoint is served again, so the old handle now reaches a host, which does not know its
    // session. Handlers and endpoints outlast the stop and need no second registration.
    EXPECT_EQ(Exec(sys.Context, u"FileSystemService", 3, u"1").Status, 6);
    OpenOutcome fresh = OpenSysInfo();
    auto sessionsAfter = host.Sessions();
    ASSERT_EQ(sessionsAfter.size(), 1u);
    EXPECT_NE(sessionsAfter[0], sessionsBefore[0]);
    EXPECT_EQ(Exec(fresh.Context, u"FileSystemService", 3, u"1").Status, 0);

    host.Restart();
    // A restart ends sessions just as a stop does, so both session sockets are gone, although the
    // endpoint is being served again.
    EXPECT_EQ(Close(sys.Binding, sys.Context), 1726);
    EXPECT_EQ(Close(fresh.Binding, fresh.Context), 1726);
}

TEST_F(ServiceHostTest, SecondHostOnALiveEndpointIsRefusedAndAStaleSocketIsReplaced) {
    host.Start();
    ServiceHost second;
    second.AddEndpoint(SysInfo);
    EXPECT_THROW(second.Start(), std::runtime_error);
    // The name is valid; it is refused because the host is running. The next call is the reverse:
    // a stopped host and a bad name.
    EXPECT_THROW(host.AddEndpoint("QXNetworkRpcEndpoint"), std::logic_error);
    EXPECT_THROW(second.AddEndpoint("../x"), std::invalid_argument);

    host.Stop();
    RawEndpoint stale(folder.PathOf(SysInfo));
    stale.StopListening();  // a socket file left by a host that is gone
    // The socket file exists but nobody answers on it, so Start replaces it, whereas the live one
    // above made it throw.
    host.Start();
    OpenOutcome sys = OpenSysInfo();
    EXPECT_EQ(Close(sys.Binding, sys.Context), 0);
}

TEST_F(ServiceHostTest, ProgressSinkKeptPastItsCommandIsHarmless) {
    std::promise<ProgressSink> kept;
    host.On("WMIService", 1, [&](const std::string&, const ProgressSink& progress) {
        // Copies the sink out of the handler, so that it can be called after its command has
        // ended.
        kept.set_value(progress);
        return ServiceReply{0, "ok"};
    });
    host.Start();
    OpenOutcome sys = OpenSysInfo();
    EXPECT_EQ(Exec(sys.Context, u"WMIService", 1, u"{}").Reply, u"ok");
    ProgressSink late = kept.get_future().get();
    late("too late");  // the command's socket is gone; nothing is written anywhere
    EXPECT_EQ(Exec(sys.Context, u"FileSystemService", 3, u"1").Status, 0);
    EXPECT_EQ(Close(sys.Binding, sys.Context), 0);
}

TEST_F(ServiceHostTest, AFolderOfAnotherUserOrOpenToOthersIsNotServed) {
    struct Case {
        const char* name;
        mode_t mode;
        bool otherOwner;
        const char* why;
    } const cases[] = {
        {"open to others", 0777, false, "open to group or others (mode 0777)"},
        {"open to the group", 0750, false, "open to group or others (mode 0750)"},
        {"another owner", 0700, true, "belongs to user 4242"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Create();
        // Sets the mode exactly, whereas a mode given at creation would be narrowed by the umask.
        ASSERT_EQ(::chmod(folder.Folder().c_str(), c.mode), 0);
        if (c.otherOwner && ::chown(folder.Folder().c_str(), 4242, 4242) != 0) {
            std::filesystem::remove_all(folder.Folder());
            continue;  // only root may give a folder away
        }
        try {
            host.Start();
            ADD_FAILURE() << "the host started";
            // Puts the host back to stopped, so that one failing case does not spoil the next.
            host.Stop();
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr(folder.Folder()));
            EXPECT_THAT(e.what(), ::testing::HasSubstr(c.why));
        }
        EXPECT_FALSE(host.Running());
        EXPECT_FALSE(std::filesystem::exists(folder.PathOf(SysInfo)));
        // Each case starts from a new folder, so the mode and owner of the one before do not carry
        // over.
        std::filesystem::remove_all(folder.Folder());
    }
}

// A host on a manual clock, so that time limits pass without waiting.
class ServiceHostLimits : public ::testing::Test {
protected:
    ServiceHostLimits() {
        host.AddEndpoint(SysInfo);
        host.On("WMIService", 2, [](const std::string&, const ProgressSink&) { return ServiceReply{0, "pong"}; });
    }

    // Waits (a few seconds at most) until the clock holds `n` timers.
    bool WaitForTimers(std::size_t n) {
        // Measured on the real clock, because the manual one stands still while the host's threads
        // set and cancel their timers.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Waits for exactly n, not at least n, so the caller has to account for all timers the
        // host holds at that moment.
        while (clock.PendingCount() != n) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::yield();
        }
        return true;
    }

    std::string ExecFrame(std::uint64_t session, std::uint32_t command) {
        return Frame(0x02, Le64(session) + Str(u"WMIService") + Le32(command) + Str(u"{}"));
    }

    // "WMIService" command 1 runs until Release(); RunBlocked returns once its handler has started.
    void BlockCommandOne() {
        host.On("WMIService", 1, [this](const std::string&, const ProgressSink&) {
            started.release();
            // All blocked commands wait on the same shared future, so one Release frees them
            // together.
            released.wait();
            return ServiceReply{0, "late"};
        });
    }
    std::future<ExecOutcome> RunBlocked(void* context) {
        // Takes the handle by value, so the thread does not read the test's variable, which Close
        // later zeroes.
        auto running = std::async(std::launch::async, [context] { return Exec(context, u"WMIService", 1, u"{}"); });
        // Takes one permit per call, so with two blocked commands each call waits for a further
        // handler to start.
        started.acquire();
        return running;
    }
    // At most once per test, since a promise set twice throws.
    void Release() { release.set_value(); }

    std::counting_semaphore<> started{0};
    std::promise<void> release;
    // Initialised from the promise above it, so the two must keep this order.
    std::shared_future<void> released = release.get_future().share();

    // Declared before the host, which times its work on it. Members are destroyed in reverse
    // order, so the clock, the folder and the promise outlast the handlers that the host's
    // destructor waits for.
    ManualClock clock;
    TempRpcFolder folder;
    ServiceHost host{clock};
};

TEST_F(ServiceHostLimits, AFrameNotCompleteWithinTheLimitDropsItsConnectionButQuietSessionsAndLongCommandsStay) {
    BlockCommandOne();
    host.Start();
    OpenOutcome session = Open(SysInfo16);
    ASSERT_EQ(session.Status, 0);
    auto longCommand = RunBlocked(session.Context);
    // The frames of the session and of the long command are complete, so neither holds a timer any
    // more. Starting from 0 makes the count below belong to the two bad connections alone.
    ASSERT_TRUE(WaitForTimers(0));

    RawPeer halfSent = RawPeer::Connect(folder.PathOf(SysInfo));
    // Nine bytes cannot be a whole frame: the session id and the command number alone take 8 + 4 =
    // 12. The id does not matter, as the frame is never finished.
    halfSent.Send(ExecFrame(1, 2).substr(0, 9));
    RawPeer silent = RawPeer::Connect(folder.PathOf(SysInfo));
    // One timer for each connection; the silent one has sent nothing, but its time runs from its
    // acceptance. Advancing before both exist would start a limit late.
    ASSERT_TRUE(WaitForTimers(2));

    // Both timers began at the same manual time, so 29 seconds must leave them pending and one
    // more second reaches the limit of 30.
    clock.Advance(ServiceHost::FrameTimeLimit - std::chrono::seconds(1));
    EXPECT_EQ(clock.PendingCount(), 2u) << "dropped early";
    clock.Advance(std::chrono::seconds(1));
    // The drop happens on the host's threads, so this waits in real time. A closed socket also
    // counts as readable, and the end-of-file checks below tell it from an answer.
    ASSERT_TRUE(halfSent.WaitReadable(10000) && silent.WaitReadable(10000)) << "not dropped";
    EXPECT_TRUE(halfSent.AtEof());
    EXPECT_TRUE(silent.AtEof());

    // Ten times the frame limit, yet the idle session and the blocked command survive, because
    // neither is in the middle of a frame.
    clock.Advance(std::chrono::minutes(5));
    EXPECT_EQ(Exec(session.Context, u"WMIService", 2, u"{}").Reply, u"pong");
    Release();
    EXPECT_EQ(longCommand.get().Reply, u"late");
    EXPECT_EQ(Close(session.Binding, session.Context), 0);
}

TEST_F(ServiceHostLimits, ConnectionsBeyondTheLimitWaitUntilOneEnds) {
    // Set before Start, because it applies to connections accepted afterwards. The session and the
    // two blocked commands make 1 + 2 = 3 and fill it.
    host.SetConnectionLimit(3);  // the session and two commands
    BlockCommandOne();
    host.Start();
    OpenOutcome session = Open(SysInfo16);
    ASSERT_EQ(session.Status, 0);
    auto first = RunBlocked(session.Context);
    auto second = RunBlocked(session.Context);

    RawPeer third = RawPeer::Connect(folder.PathOf(SysInfo));  // waits in the listen backlog
    // Sending works before the host accepts: the bytes wait in the socket until a place is free.
    third.Send(ExecFrame(host.Sessions().at(0), 2));
    EXPECT_FALSE(third.WaitReadable(200)) << "served beyond the limit";
    // Ends both blocked commands and so frees places; the waiting connection is then accepted and
    // its frame answered.
    Release();
    Fields result = third.Read();
    EXPECT_EQ(result.Type(), 0x83);
    EXPECT_EQ(result.U32(), 0u);
    EXPECT_EQ(first.get().Status, 0);
    EXPECT_EQ(second.get().Status, 0);
    EXPECT_EQ(Close(session.Binding, session.Context), 0);
}

TEST_F(ServiceHostLimits, WithoutDescriptorsTheHostWaitsOnTheClockBeforeAcceptingAgain) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own to check the threads the host starts";
#endif
    // Made before the descriptors run out, since no socket could be created afterwards.
    int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    RawPeer peer(client);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    // Lowers the soft limit to at most 256, so that filling the table takes few steps. The limit
    // holds for the whole process, so the saved value is put back before the test ends.
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> filler;
    // Duplicates standard input until the call fails, which means that no descriptor is left.
    for (int fd; (fd = ::dup(0)) >= 0;) filler.push_back(fd);
    ::close(filler.back());  // one left: the host's listening socket takes it
    filler.pop_back();

    host.Start();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, folder.PathOf(SysInfo).c_str(), sizeof address.sun_path - 1);
    // Succeeds without an accept, because the kernel queues the connection on the listening
    // socket. The host's accept needs a new descriptor and fails.
    EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    peer.Send(ExecFrame(0, 2));
    // No connection has been accepted, so no frame is being timed and the single timer is the
    // retry.
    EXPECT_TRUE(WaitForTimers(1)) << "no retry was scheduled";

    // Descriptors must be free before the clock moves, or the retry would fail like the first
    // attempt.
    for (int fd : filler) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    clock.Advance(ServiceHost::AcceptRetryDelay);
    Fields result = peer.Read();
    EXPECT_EQ(result.Type(), 0x83);
    EXPECT_EQ(result.U32(), 6u) << "an unknown session";
}

}  // namespace
}  // namespace Velmo::Platform::NativeRpc::Testing

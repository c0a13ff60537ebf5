// The client library against a bare host written from the frame layout alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <future>

#include "platform/nativerpc/NativeRpcTestSupport.h"

namespace Velmo::Platform::NativeRpc::Testing {
namespace {

using ::testing::ElementsAre;

// All eight bytes differ, so an id that was cut or byte-swapped on its way would not compare
// equal.
constexpr std::uint64_t HostSession = 0x1122334455667788ULL;

// The test body plays the host by hand. Client calls block until the host answers, so they run
// through std::async while the body accepts, reads and replies in order. The folder is declared
// before the host because the host's socket path comes from it, and it is destroyed after the
// host.
class NativeRpcWire : public ::testing::Test {
protected:
    TempRpcFolder folder;
    RawEndpoint host{folder.PathOf("QXSysInfoRpcEndpoint")};

    // Opens a session; `session` receives the host side of its socket.
    OpenOutcome OpenSession(RawPeer& session, const std::u16string& info = u"{\"Version\":\"1.21\"}") {
        auto opening = std::async(std::launch::async, [] { return Open(u"QXSysInfoRpcEndpoint"); });
        session = host.Accept();
        // Takes the open request off the socket before the answer goes out.
        session.Read();
        session.Send(Opened(0, HostSession, info));
        return opening.get();
    }

    // Runs one command whose host side `answer` plays.
    ExecOutcome Command(void* context, const std::function<void(RawPeer&)>& answer) {
        auto running = std::async(std::launch::async, [context] { return Exec(context, u"WMIService", 3, u"{}"); });
        RawPeer peer = host.Accept();
        peer.Read();
        // The answer runs on the test's thread, after the request has been read and while the
        // client still waits for its result.
        answer(peer);
        return running.get();
    }
};

// Follows one session from open to close. The session keeps its own socket throughout, while the
// command arrives on a second connection and names the session by the id the host gave out.
TEST_F(NativeRpcWire, SessionFramesFollowTheLayoutAndHandlesAreOpaqueIds) {
    auto opening =
        std::async(std::launch::async, [] { return Open(u"QXSysInfoRpcEndpoint", u"Velmo.App_1.0_x64__ab"); });
    RawPeer session = host.Accept();
    Fields open = session.Read();
    EXPECT_EQ(open.Type(), 0x01);
    EXPECT_EQ(open.Str(), u"Velmo.App_1.0_x64__ab");
    EXPECT_TRUE(open.AtEnd());
    session.Send(Opened(0, HostSession, u"{\"Version\":\"1.21\"}"));
    OpenOutcome opened = opening.get();
    ASSERT_EQ(opened.Status, 0);
    EXPECT_EQ(opened.Info, u"{\"Version\":\"1.21\"}");
    EXPECT_NE(opened.Binding, nullptr);
    EXPECT_NE(opened.Context, nullptr);
    EXPECT_NE(opened.Binding, opened.Context);
    // Ids, not addresses: small numbers no allocator hands out.
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(opened.Context), 0x10000u);

    // The backslashes and the character outside the basic plane, a surrogate pair in UTF-16, have
    // to arrive unit for unit.
    const std::u16string message = u"{\"Path\":\"C:\\\\Temp\",\"Name\":\"\u00fc\U0001F600\"}";
    auto running =
        std::async(std::launch::async, [&] { return Exec(opened.Context, u"FileSystemService", 0x10203, message); });
    RawPeer command = host.Accept();
    Fields exec = command.Read();
    EXPECT_EQ(exec.Type(), 0x02);
    EXPECT_EQ(exec.U64(), HostSession);
    EXPECT_EQ(exec.Str(), u"FileSystemService");
    // The command's bytes 1, 2 and 3 differ, so a wrong byte order would show.
    EXPECT_EQ(exec.U32(), 0x10203u);
    EXPECT_EQ(exec.Str(), message);
    EXPECT_TRUE(exec.AtEnd());
    command.Send(Progress(u"10%"));
    // An empty progress text still counts as a call of the callback, which is why three entries
    // are expected below.
    command.Send(Progress(u""));
    command.Send(Progress(u"\U0001F600"));
    command.Send(Result(0, true, u"{\"result\":\"\u00e9\"}"));
    ExecOutcome done = running.get();
    EXPECT_EQ(done.Status, 0);
    EXPECT_THAT(done.Progress, ElementsAre(u"10%", u"", u"\U0001F600"));
    EXPECT_EQ(done.Reply, u"{\"result\":\"\u00e9\"}");
    EXPECT_TRUE(command.AtEof()) << "the command socket is closed after the result";

    // Close talks over the session's socket, not a new connection, and waits for the host's answer
    // before it returns.
    auto closing = std::async(std::launch::async, [&] { return Close(opened.Binding, opened.Context); });
    Fields close = session.Read();
    EXPECT_EQ(close.Type(), 0x03);
    EXPECT_TRUE(close.AtEnd());
    session.Send(ClosedFrame(0));
    EXPECT_EQ(closing.get(), 0);
    EXPECT_EQ(opened.Binding, nullptr);
    EXPECT_EQ(opened.Context, nullptr);
    EXPECT_TRUE(session.AtEof());
}

TEST_F(NativeRpcWire, ResultCellIsWrittenOnlyOnSuccess) {
    RawPeer session;
    OpenOutcome opened = OpenSession(session);
    ASSERT_EQ(opened.Status, 0);

    // Status 0 without a reply writes null to the cell. The next case sends an empty text instead,
    // which must arrive as a real, empty string, so callers can tell the two apart.
    ExecOutcome noText = Command(opened.Context, [](RawPeer& p) { p.Send(Result(0, false)); });
    EXPECT_EQ(noText.Status, 0);
    EXPECT_TRUE(noText.ResultWritten);
    EXPECT_EQ(noText.Reply, std::nullopt);

    ExecOutcome emptyText = Command(opened.Context, [](RawPeer& p) { p.Send(Result(0, true, u"")); });
    EXPECT_EQ(emptyText.Status, 0);
    EXPECT_EQ(emptyText.Reply, u"");

    ExecOutcome failed = Command(opened.Context, [](RawPeer& p) {
        p.Send(Progress(u"still told"));
        // The host sends a text along with a failure status; it is dropped and the result cell
        // stays untouched, though the progress before it was delivered.
        p.Send(Result(0x20000003, true, u"{\"secret\":\"dropped\"}"));
    });
    EXPECT_EQ(failed.Status, 0x20000003);
    EXPECT_FALSE(failed.ResultWritten);
    EXPECT_THAT(failed.Progress, ElementsAre(u"still told"));

    ExecOutcome stale = Command(opened.Context, [](RawPeer& p) { p.Send(Result(6, false)); });
    EXPECT_EQ(stale.Status, 6);
    EXPECT_FALSE(stale.ResultWritten);
}

// The first command gets its progress but no result until the second has finished. A client that
// ran the commands of a session one at a time would not connect for the second while the first
// still waits.
TEST_F(NativeRpcWire, CommandsOnOneSessionRunSideBySide) {
    RawPeer session;
    OpenOutcome opened = OpenSession(session);
    ASSERT_EQ(opened.Status, 0);

    auto first = std::async(std::launch::async, [&] { return Exec(opened.Context, u"WMIService", 1, u"listen"); });
    RawPeer firstPeer = host.Accept();
    firstPeer.Read();
    firstPeer.Send(Progress(u"listening"));

    // The first command is still open on the host side while the second one completes.
    auto second = std::async(std::launch::async, [&] { return Exec(opened.Context, u"WMIService", 2, u"ping"); });
    RawPeer secondPeer = host.Accept();
    Fields exec = secondPeer.Read();
    // Both connections carry the same session id; what separates the two commands is the socket
    // each one uses.
    EXPECT_EQ(exec.U64(), HostSession);
    EXPECT_EQ(exec.Str(), u"WMIService");
    EXPECT_EQ(exec.U32(), 2u);
    secondPeer.Send(Result(0, true, u"pong"));
    EXPECT_EQ(second.get().Reply, u"pong");

    firstPeer.Send(Result(0, true, u"event"));
    ExecOutcome firstDone = first.get();
    EXPECT_EQ(firstDone.Reply, u"event");
    EXPECT_THAT(firstDone.Progress, ElementsAre(u"listening"));
}

// What arrives is the shorter of the sent text and the buffer size: 200 units into a buffer of 10
// leave 10, 5 units into 128 leave 5, and a size of 0 leaves just the terminator.
TEST_F(NativeRpcWire, ServerInformationIsCutToTheLimitAndTheBuffer) {
    struct Case {
        std::size_t sent;
        std::int32_t bufferSize;
        std::size_t expected;
    } cases[] = {{200, 128, 128}, {128, 128, 128}, {5, 128, 5}, {200, 10, 10}, {3, 0, 0}, {0, 128, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sent " << c.sent << ", buffer " << c.bufferSize);
        std::u16string info(c.sent, u'v');
        auto opening = std::async(std::launch::async, [&] {
            // Room for the terminator and a canary behind it.
            std::vector<char16_t> buffer(static_cast<std::size_t>(c.bufferSize) + 2, u'#');
            OpenOutcome out;
            out.Status = Library().OpenRpcConnection(u"QXSysInfoRpcEndpoint", u"id", c.bufferSize, buffer.data(),
                                                     &out.Binding, &out.Context);
            // With a size of 10 the vector has 12 cells: 0 to 9 for text, 10 for the terminator
            // and 11 for the canary, which must still be '#'.
            EXPECT_EQ(buffer[static_cast<std::size_t>(c.bufferSize) + 1], u'#') << "written past the terminator";
            // Reads up to the first NUL, so a missing terminator would show as extra '#' units in
            // the comparison.
            out.Info = buffer.data();
            return out;
        });
        RawPeer session = host.Accept();
        session.Read();
        session.Send(Opened(0, HostSession, info));
        OpenOutcome opened = opening.get();
        ASSERT_EQ(opened.Status, 0);
        EXPECT_EQ(opened.Info, std::u16string(c.expected, u'v'));
        auto closing = std::async(std::launch::async, [&] { return Close(opened.Binding, opened.Context); });
        session.Read();
        session.Send(ClosedFrame(0));
        EXPECT_EQ(closing.get(), 0);
    }
}

TEST_F(NativeRpcWire, RefusedOpenReturnsTheHostsStatusAndLeavesCellsZero) {
    for (std::int32_t refused : {0x60000002, 0x60000003, 5}) {
        auto opening = std::async(std::launch::async, [] { return Open(u"QXSysInfoRpcEndpoint"); });
        RawPeer session = host.Accept();
        session.Read();
        // The refusal carries a session id and a version text on purpose: neither may reach the
        // caller when the status is not 0.
        session.Send(Opened(refused, HostSession, u"{\"Version\":\"9\"}"));
        OpenOutcome opened = opening.get();
        EXPECT_EQ(opened.Status, refused);
        EXPECT_EQ(opened.Binding, nullptr);
        EXPECT_EQ(opened.Context, nullptr);
        EXPECT_EQ(opened.Info, u"");
        EXPECT_TRUE(session.AtEof()) << "the client lets go of the refused socket";
    }
}

TEST_F(NativeRpcWire, MalformedFramesGiveBadStubData) {
    // String lengths on the wire count bytes and a UTF-16 unit takes two, so 3 bytes cannot be a
    // whole text.
    const std::string stringOfOddLength = Le32(3) + "abc";
    // Each row breaks one rule of the layout. The trailing-byte row, for example, is a complete
    // result (status, reply flag, text length 0) with one byte too many, while the too-short row
    // stops after the status.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"unknown type", Frame(0x99, Le32(0))},
        {"frame of another phase", Opened(0, 1, u"")},
        {"request type from the host", Frame(0x02)},
        {"odd string byte length", Frame(0x82, stringOfOddLength)},
        {"string longer than its frame", Frame(0x82, Le32(40) + "ab")},
        {"frame of length 0", Le32(0)},
        {"frame over 16 MiB", Le32(16u * 1024 * 1024 + 1) + "\x83"},
        {"trailing byte", Frame(0x83, Le32(0) + std::string(1, '\0') + Le32(0) + "x")},
        {"result too short", Frame(0x83, Le32(0))},
        {"hasReply other than 0 or 1", Frame(0x83, Le32(0) + std::string(1, '\2') + Le32(0))},
    };
    RawPeer session;
    OpenOutcome opened = OpenSession(session);
    ASSERT_EQ(opened.Status, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows use the same session, so a bad frame may cost only its own command: the
        // following row still has to connect and be answered.
        ExecOutcome done = Command(opened.Context, [&](RawPeer& p) { p.Send(c.bytes); });
        EXPECT_EQ(done.Status, 1783);
        EXPECT_FALSE(done.ResultWritten);
    }

    // An answer to OPEN that is not OPENED.
    auto opening = std::async(std::launch::async, [] { return Open(u"QXSysInfoRpcEndpoint"); });
    RawPeer other = host.Accept();
    other.Read();
    // A well-formed result frame, but the client is waiting for the answer to its open request, so
    // the type alone makes it bad.
    other.Send(Result(0, false));
    OpenOutcome refused = opening.get();
    EXPECT_EQ(refused.Status, 1783);
    EXPECT_EQ(refused.Context, nullptr);

    // An answer to CLOSE that is not CLOSED still releases the handles.
    void* binding = opened.Binding;
    void* context = opened.Context;
    auto closing = std::async(std::launch::async, [&] { return Close(binding, context); });
    session.Read();
    session.Send(Progress(u"late"));
    EXPECT_EQ(closing.get(), 1783);
    // Status 6 means an invalid handle: the failed close has already forgotten the session, so
    // there is no second try with the same pair.
    EXPECT_EQ(Exec(opened.Context, u"WMIService", 1, u"{}").Status, 6);
}

TEST_F(NativeRpcWire, OverlongRequestIsRefusedBeforeAnythingIsSent) {
    RawPeer session;
    OpenOutcome opened = OpenSession(session);
    ASSERT_EQ(opened.Status, 0);
    std::u16string huge(8u * 1024 * 1024, u'x');  // 16 MiB of text alone, beyond the frame limit with the header
    // Runs on the test's own thread with nobody answering, which works only because the size is
    // checked before connecting.
    ExecOutcome done = Exec(opened.Context, u"FileSystemService", 4, huge);
    EXPECT_EQ(done.Status, 1783);
    EXPECT_FALSE(done.ResultWritten);
    EXPECT_FALSE(host.HasPendingConnection());

    // The session itself is untouched.
    EXPECT_EQ(Command(opened.Context, [](RawPeer& p) { p.Send(Result(0, true, u"ok")); }).Reply, u"ok");
}

TEST_F(NativeRpcWire, HostGoneMidCommandAfterProgressIsCallFailed) {
    RawPeer session;
    OpenOutcome opened = OpenSession(session);
    ASSERT_EQ(opened.Status, 0);
    ExecOutcome lost = Command(opened.Context, [](RawPeer& p) {
        p.Send(Progress(u"one"));
        p.Send(Progress(u"two"));
        // The client gets six bytes and then the end of the stream. A frame cut off by a lost
        // connection counts as a failed call, 1726, not as malformed data, 1783.
        p.Send(Frame(0x83, Le32(0)).substr(0, 6));  // cut inside the result
        p.Close();
    });
    EXPECT_EQ(lost.Status, 1726);
    // Progress that arrived before the loss has already been passed on and is not taken back.
    EXPECT_THAT(lost.Progress, ElementsAre(u"one", u"two"));
    EXPECT_FALSE(lost.ResultWritten);

    // Closing without sending a byte gives the same status as closing halfway through a frame.
    ExecOutcome silent = Command(opened.Context, [](RawPeer& p) { p.Close(); });
    EXPECT_EQ(silent.Status, 1726);
}

TEST_F(NativeRpcWire, HostGoneAtOpenAtCommandAndAtClose) {
    // Accepted, then dropped before OPENED.
    auto opening = std::async(std::launch::async, [] { return Open(u"QXSysInfoRpcEndpoint"); });
    // The connection was made and then lost, hence 1726; 1722 is kept for a host that could not be
    // reached at all, as further down.
    host.Accept().Close();
    OpenOutcome dropped = opening.get();
    EXPECT_EQ(dropped.Status, 1726);
    EXPECT_EQ(dropped.Binding, nullptr);

    RawPeer session;
    OpenOutcome opened = OpenSession(session);
    ASSERT_EQ(opened.Status, 0);
    host.StopListening();  // the socket file stays, nobody listens
    // The session is still open, but a command needs a new connection and nobody accepts it, so it
    // fails as unavailable and not as a lost call.
    EXPECT_EQ(Exec(opened.Context, u"WMIService", 1, u"{}").Status, 1722);
    EXPECT_EQ(Open(u"QXSysInfoRpcEndpoint").Status, 1722);

    session.Close();
    void* binding = opened.Binding;
    void* context = opened.Context;
    // The host can no longer confirm, so Close reports the loss, yet it still zeroes both cells
    // and drops the session.
    EXPECT_EQ(Close(binding, context), 1726);
    EXPECT_EQ(binding, nullptr);
    EXPECT_EQ(context, nullptr);
    // The handles were released: the old values are stale now.
    EXPECT_EQ(Close(opened.Binding, opened.Context), 6);
}

TEST(NativeRpcEndpoints, NoSocketFileIsServerUnavailable) {
    TempRpcFolder folder;
    // No endpoint was created, so the call finds nothing to connect to and can run without a
    // second thread.
    OpenOutcome opened = Open(u"QXNetworkRpcEndpoint");
    EXPECT_EQ(opened.Status, 1722);
    EXPECT_EQ(opened.Binding, nullptr);
    EXPECT_EQ(opened.Context, nullptr);
    struct stat st {};
    ASSERT_EQ(::stat(folder.Folder().c_str(), &st), 0) << "the client creates the folder";
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask keeps only the permission bits: the owner has full access, and group and others
    // have none.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// The folder's permissions are checked at each open, not remembered: it is refused while open to
// others and accepted again after the mode is restored, within one process.
TEST(NativeRpcEndpoints, AFolderOpenToOthersIsRefusedWithoutConnectingAndSaidOnce) {
    TempRpcFolder folder;
    RawEndpoint host(folder.PathOf("QXSysInfoRpcEndpoint"));
    ASSERT_EQ(::chmod(folder.Folder().c_str(), 0777), 0);
    ::testing::internal::CaptureStderr();
    // Both calls can run on this thread because the refusal comes before any connection, so no
    // host answer is needed.
    OpenOutcome first = Open(u"QXSysInfoRpcEndpoint");
    OpenOutcome second = Open(u"QXSysInfoRpcEndpoint");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(first.Status, 5);
    EXPECT_EQ(second.Status, 5);
    EXPECT_EQ(first.Context, nullptr);
    EXPECT_FALSE(host.HasPendingConnection());
    EXPECT_THAT(said,
                ::testing::HasSubstr(folder.Folder() + " is not used: it is open to group or others (mode 0777)"));
    // Two refused opens but one line of output: the message is not repeated for the same folder.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    // A folder that only its user may enter is used again.
    ASSERT_EQ(::chmod(folder.Folder().c_str(), 0700), 0);
    auto opening = std::async(std::launch::async, [] { return Open(u"QXSysInfoRpcEndpoint"); });
    RawPeer session = host.Accept();
    session.Read();
    // The host refuses, so there is no session to close afterwards; getting the host's own status
    // back already proves that the client connected.
    session.Send(Opened(0x60000002, 0, u""));
    EXPECT_EQ(opening.get().Status, 0x60000002);
}

TEST(NativeRpcEndpoints, BadNamesAndNullArgumentsAreRefusedWithoutTouchingTheFileSystem) {
    TempRpcFolder folder;
    // Covers the empty name, the dot names, both kinds of slash, a blank, a letter outside ASCII
    // and a name of 101 units, one more than allowed.
    const std::u16string names[] = {
        u"",          u".",      u"..",   u"../QXSysInfoRpcEndpoint", u"a/b", u"/etc/passwd",
        u"end point", u"\u00e9", u"a\\b", std::u16string(101, u'a'),
    };
    for (const auto& name : names) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        std::vector<char16_t> buffer(129, u'#');
        // The cells start out filled so that the checks below prove they are zeroed even when the
        // arguments are refused.
        void* binding = Garbage;
        void* context = Garbage;
        EXPECT_EQ(Library().OpenRpcConnection(name.c_str(), u"id", 128, buffer.data(), &binding, &context), 87);
        EXPECT_EQ(binding, nullptr);
        EXPECT_EQ(context, nullptr);
    }
    std::vector<char16_t> buffer(129);
    void* binding = Garbage;
    void* context = Garbage;
    const auto& lib = Library();
    // From here each call spoils exactly one argument: a null string or buffer, a negative size,
    // then a null handle cell. Each must give 87, the invalid parameter status.
    EXPECT_EQ(lib.OpenRpcConnection(nullptr, u"id", 128, buffer.data(), &binding, &context), 87);
    EXPECT_EQ(lib.OpenRpcConnection(u"Ep", nullptr, 128, buffer.data(), &binding, &context), 87);
    EXPECT_EQ(lib.OpenRpcConnection(u"Ep", u"id", 128, nullptr, &binding, &context), 87);
    EXPECT_EQ(lib.OpenRpcConnection(u"Ep", u"id", -1, buffer.data(), &binding, &context), 87);
    EXPECT_EQ(lib.OpenRpcConnection(u"Ep", u"id", 128, buffer.data(), nullptr, &context), 87);
    EXPECT_EQ(lib.OpenRpcConnection(u"Ep", u"id", 128, buffer.data(), &binding, nullptr), 87);
    // The client creates the folder when it goes to connect, so its absence shows that the
    // arguments were checked first.
    EXPECT_FALSE(std::filesystem::exists(folder.Folder()));

    // The longest name allowed is a valid name.
    EXPECT_EQ(Open(std::u16string(100, u'a')).Status, 1722);
    // Dots, underscores, hyphens and digits are allowed. Status 1722 instead of 87 shows that the
    // name passed the check and only the host is missing.
    EXPECT_EQ(Open(u"Qx.Endpoint_2-b").Status, 1722);
}

TEST(NativeRpcHandles, ZeroUnknownAndMismatchedHandlesAreInvalid) {
    TempRpcFolder folder;
    const auto& lib = Library();
    char16_t* result = nullptr;
    EXPECT_EQ(lib.RpcExecuteCommand(nullptr, u"WMIService", 1, u"{}", nullptr, &result), 6);
    // A made-up number must be looked up and refused with 6; treated as an address it would crash.
    EXPECT_EQ(lib.RpcExecuteCommand(reinterpret_cast<void*>(std::uintptr_t{1000000987}), u"WMIService", 1, u"{}",
                                    nullptr, &result),
              6);
    EXPECT_EQ(result, nullptr);

    void* binding = nullptr;
    void* context = nullptr;
    EXPECT_EQ(lib.CloseRpcConnection(&binding, &context), 6);
    binding = reinterpret_cast<void*>(std::uintptr_t{1000000011});
    context = reinterpret_cast<void*>(std::uintptr_t{1000000012});
    EXPECT_EQ(lib.CloseRpcConnection(&binding, &context), 6);
    // A null cell is a bad parameter, 87, whereas a cell holding an unknown handle gives 6.
    EXPECT_EQ(lib.CloseRpcConnection(nullptr, &context), 87);

    RawEndpoint host(folder.PathOf("Ep"));
    auto opening = std::async(std::launch::async, [] { return Open(u"Ep"); });
    RawPeer session = host.Accept();
    session.Read();
    session.Send(Opened(0, HostSession, u""));
    OpenOutcome opened = opening.get();
    ASSERT_EQ(opened.Status, 0);

    // The binding handle is not a context handle, and close needs the pair.
    EXPECT_EQ(lib.RpcExecuteCommand(opened.Binding, u"WMIService", 1, u"{}", nullptr, &result), 6);
    // Both ids are live but in each other's place, so the check has to cover the role of a handle
    // as well as its existence.
    void* swappedBinding = opened.Context;
    void* swappedContext = opened.Binding;
    EXPECT_EQ(lib.CloseRpcConnection(&swappedBinding, &swappedContext), 6);
    // Null strings and result cells on a good handle are parameter errors.
    EXPECT_EQ(lib.RpcExecuteCommand(opened.Context, nullptr, 1, u"{}", nullptr, &result), 87);
    EXPECT_EQ(lib.RpcExecuteCommand(opened.Context, u"WMIService", 1, nullptr, nullptr, &result), 87);
    EXPECT_EQ(lib.RpcExecuteCommand(opened.Context, u"WMIService", 1, u"{}", nullptr, nullptr), 87);
    // None of the refused commands above got as far as connecting to the host.
    EXPECT_FALSE(host.HasPendingConnection());

    // Copies again, so that `opened` keeps the closed handles for the two checks at the end.
    void* b = opened.Binding;
    void* c = opened.Context;
    auto closing = std::async(std::launch::async, [&] { return Close(b, c); });
    session.Read();
    session.Send(ClosedFrame(0));
    EXPECT_EQ(closing.get(), 0);
    EXPECT_EQ(lib.RpcExecuteCommand(opened.Context, u"WMIService", 1, u"{}", nullptr, &result), 6);
    EXPECT_EQ(Close(opened.Binding, opened.Context), 6);
}

TEST(NativeRpcMemory, AllocatedBlocksAreFreedByTheLibrary) {
    const auto& lib = Library();
    void* block = lib.RpcUserAllocMem(64);
    ASSERT_NE(block, nullptr);
    // Writing all 64 bytes checks that the block really has the size asked for.
    std::memset(block, 1, 64);
    lib.RpcUserFreeMem(block);
    // Freeing null has to be accepted, since a successful command without a reply leaves null in
    // the result cell.
    lib.RpcUserFreeMem(nullptr);
    // A size of 0 still gives a non-null block, which has to be freed like any other.
    void* empty = lib.RpcUserAllocMem(0);
    EXPECT_NE(empty, nullptr);
    lib.RpcUserFreeMem(empty);
}

}  // namespace
}  // namespace Velmo::Platform::NativeRpc::Testing

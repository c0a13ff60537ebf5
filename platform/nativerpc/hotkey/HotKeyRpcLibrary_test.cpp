// The programmable-key library against ServiceHost, over real sockets in a private folder, beside the
// first client library in the same process.
#include "platform/nativerpc/hotkey/HotKeyRpcLibrary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <cstdio>
#include <future>
#include <set>

#include "platform/json/Json.h"
#include "platform/nativerpc/NativeRpcTestSupport.h"
#include "platform/nativerpc/ServiceHost.h"
#include "platform/nativerpc/hotkey/HotKeyProtocol.h"

namespace Velmo::Platform::NativeRpc::HotKey {
namespace {

using Testing::TempRpcFolder;

// Fetches the table on the first call. A library that did not load throws its Error, so a test
// fails with the reason rather than with a puzzling status 126.
const HotKeyRpcLibrary& Keys() {
    static auto table = HotKeyRpcLibrary::Default();
    if (!table->Loaded()) throw std::runtime_error(table->Error);
    return *table;
}

constexpr std::uint32_t Id(HotKeyCommand c) { return static_cast<std::uint32_t>(c); }

// The reply of a reading call: the status, whether the out cell was written, and what it held.
struct ReadOutcome {
    std::int32_t Status = -1;
    // Written with an empty Text means that the call stored null, which differs from a cell left
    // alone.
    bool Written = false;
    std::optional<std::u16string> Text;
};

// Points the out cell at a local sentinel before the call, so any change of the pointer shows that
// the library wrote it. The text is copied first and then freed with the library's own
// RpcUserFreeMem, since the library allocated it.
template <class Call>
ReadOutcome ReadWith(Call&& call) {
    char16_t sentinel = u'!';
    char16_t* out = &sentinel;
    ReadOutcome r;
    r.Status = call(&out);
    r.Written = out != &sentinel;
    if (r.Written && out) {
        r.Text = std::u16string(out);
        Keys().RpcUserFreeMem(out);
    }
    return r;
}

// Sets up a host whose reading commands echo their id and message, and whose writing commands
// answer with a text that the library drops. The host is not started here, so a test can still
// replace a handler before it calls OpenKeys. The second endpoint serves the session of the first
// client library.
class HotKeyLibrary : public ::testing::Test {
protected:
    HotKeyLibrary() {
        host.AddEndpoint(std::string(Endpoint), "{\"Version\":\"3.1\"}");
        host.AddEndpoint("QXSysInfoRpcEndpoint");
        for (auto c : {HotKeyCommand::ReadPKConfig, HotKeyCommand::ReadPKState, HotKeyCommand::ReadSysInfo,
                       HotKeyCommand::ReadUserAppInfo})
            host.On(std::string(ServiceModule), Id(c), [c](const std::string& message, const ProgressSink& progress) {
                // Puts a progress frame before the result. The key library passes no callback, so
                // it has to read past this frame to reach the reply.
                progress("ignored");
                // The accented letter is one UTF-16 code unit and the emoji a surrogate pair, so
                // both conversions are exercised on the way back.
                return ServiceReply{0, "reply " + std::to_string(Id(c)) + " to " + message + " \u00e9\U0001F600"};
            });
        for (auto c : {HotKeyCommand::SavePKConfig, HotKeyCommand::SetUserAppIconPath})
            host.On(std::string(ServiceModule), Id(c), [](const std::string&, const ProgressSink&) {
                return ServiceReply{0, "ignored"};
            });
    }

    // A failed ASSERT_EQ leaves only this helper, not the test that called it. The size 128 counts
    // the terminator, so up to 127 code units of text fit.
    void OpenKeys() {
        host.Start();
        char16_t info[128];
        ASSERT_EQ(
            Keys().OpenRpcConnection(u"HotkeyRpcEndpoint", u"Velmo.Test_8wekyb3d8bbwe", 128, info, &binding, &context),
            0);
        EXPECT_EQ(std::u16string(info), u"{\"Version\":\"3.1\"}");
    }

    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& c : host.Commands()) out.push_back(c.Message);
        return out;
    }

    TempRpcFolder folder;  // before the host: the host's sockets go away first
    ServiceHost host;
    void* binding = nullptr;
    void* context = nullptr;
};

// Makes six calls, then compares what the host recorded: the endpoint, the module, the command ids
// in call order and the JSON messages. Closing at the end must zero both cells.
TEST_F(HotKeyLibrary, EachCallIsOneCommandOfTheKeyServiceWithItsTextsInAJsonObject) {
    OpenKeys();
    const char16_t* user = u"alice";
    // The 6 is five letters of "alice" plus the terminator. The 0 is configSize, which the reading
    // function ignores.
    auto config = ReadWith([&](char16_t** out) { return Keys().RpcReadPKConfig(&context, 6, &user, 0, out); });
    EXPECT_EQ(config.Status, 0);
    EXPECT_EQ(config.Text, Utf8ToUtf16("reply 1 to {\"UserId\":\"alice\"} \u00e9\U0001F600"));

    // Texts that need escaping arrive exactly.
    const std::u16string id = u"Bob \"the\" \\ \u00fc\U0001F600";
    const std::u16string data = u"{\"keys\":[1,2]}\n\ttab\x01";
    const char16_t* idText = id.c_str();
    const char16_t* dataText = data.c_str();
    EXPECT_EQ(Keys().RpcSavePKConfig(&context, static_cast<int32_t>(id.size() + 1), &idText,
                                     static_cast<int32_t>(data.size() + 1), &dataText),
              0);
    const char16_t* folderPath = u"C:\\Users\\a\\Icons";
    // The path has 16 code units, and the terminator makes 17.
    EXPECT_EQ(Keys().RpcSetUserAppIconPath(&context, 17, &folderPath), 0);
    // These three share one signature, so a loop over the function pointers covers them. They take
    // no arguments and send an empty object, which the echo shows as " to {} ".
    for (auto read : {Keys().RpcReadPKState, Keys().RpcReadSysInfo, Keys().RpcReadUserAppInfo}) {
        auto r = ReadWith([&](char16_t** out) { return read(&context, out); });
        EXPECT_EQ(r.Status, 0);
        ASSERT_TRUE(r.Text);
        EXPECT_THAT(Utf16ToUtf8(*r.Text), ::testing::HasSubstr(" to {} "));
    }

    auto commands = host.Commands();
    ASSERT_EQ(commands.size(), 6u);
    std::vector<std::uint32_t> ids;
    for (const auto& c : commands) {
        EXPECT_EQ(c.Endpoint, Endpoint);
        EXPECT_EQ(c.Module, ServiceModule);
        ids.push_back(c.Command);
    }
    // The ids follow the order of the calls above: the icon path, command 6, was set before the
    // three plain reads 3, 4 and 5.
    EXPECT_THAT(ids, ::testing::ElementsAre(1u, 2u, 6u, 3u, 4u, 5u));
    Json saved = ParseJson(commands[1].Message);
    EXPECT_EQ(saved.size(), 2u);
    // The client writes UserId first. Sorted keys would put ConfigData in front, so this check
    // needs a Json type that keeps the order of the text.
    EXPECT_EQ(saved.begin().key(), "UserId");
    EXPECT_EQ(Utf8ToUtf16(saved["UserId"].get<std::string>()), id);
    EXPECT_EQ(Utf8ToUtf16(saved["ConfigData"].get<std::string>()), data);
    EXPECT_EQ(ParseJson(commands[2].Message), Json({{"FolderPath", "C:\\Users\\a\\Icons"}}));

    EXPECT_EQ(Keys().CloseRpcConnection(&binding, &context), 0);
    EXPECT_EQ(binding, nullptr);
    EXPECT_EQ(context, nullptr);
}

// Tries each kind of context the table cannot know: a null cell address, a zero handle, an
// arbitrary pointer, a closed session and a handle of the other library.
TEST_F(HotKeyLibrary, AZeroOrUnknownContextAnswersSixAndSendsNothing) {
    OpenKeys();
    void* zero = nullptr;
    void* foreign = Testing::Garbage;
    void* stale = nullptr;
    {
        void* b = nullptr;
        char16_t info[128];
        ASSERT_EQ(Keys().OpenRpcConnection(u"HotkeyRpcEndpoint", u"id", 128, info, &b, &stale), 0);
        // Close zeroes the cells it is given, so a copy is closed and stale keeps the id of the
        // ended session.
        void* closing = stale;
        ASSERT_EQ(Keys().CloseRpcConnection(&b, &closing), 0);
    }
    // What the first library handed out means nothing here.
    Testing::OpenOutcome first = Testing::Open(u"QXSysInfoRpcEndpoint");
    ASSERT_EQ(first.Status, 0);
    void* firstLibraries = first.Context;

    const char16_t* user = u"alice";
    // The other arguments are valid, so status 6 can only come from the context. The handle is
    // looked up before a message is built or a socket connected.
    for (void** cell : {static_cast<void**>(nullptr), &zero, &foreign, &stale, &firstLibraries}) {
        auto r = ReadWith([&](char16_t** out) { return Keys().RpcReadPKConfig(cell, 6, &user, 0, out); });
        EXPECT_EQ(r.Status, 6);
        EXPECT_FALSE(r.Written);
        EXPECT_EQ(Keys().RpcSavePKConfig(cell, 6, &user, 6, &user), 6);
        EXPECT_EQ(Keys().RpcSetUserAppIconPath(cell, 6, &user), 6);
        for (auto read : {Keys().RpcReadPKState, Keys().RpcReadSysInfo, Keys().RpcReadUserAppInfo})
            EXPECT_EQ(ReadWith([&](char16_t** out) { return read(cell, out); }).Status, 6);
    }
    // Opens and closes did reach the host, but they are not recorded as commands.
    EXPECT_TRUE(host.Commands().empty());
    // A zero binding is refused before any lookup, and the real session stays open for the last
    // close below.
    EXPECT_EQ(Keys().CloseRpcConnection(&zero, &foreign), 6);
    EXPECT_EQ(Testing::Close(first.Binding, first.Context), 0);
    EXPECT_EQ(Keys().CloseRpcConnection(&binding, &context), 0);
}

// A size counts the terminator and caps how far a text is read. Size 1 is a valid empty text,
// while 0, negative sizes and null addresses give status 87.
TEST_F(HotKeyLibrary, SizesBoundTheTextsAndBadArgumentsAreRefused) {
    OpenKeys();
    const char16_t* user = u"alice-and-more";
    // Size 6 leaves five code units, so "alice-and-more" is cut to "alice" although no terminator
    // stands there.
    EXPECT_EQ(ReadWith([&](char16_t** out) { return Keys().RpcReadPKConfig(&context, 6, &user, 0, out); }).Status, 0);
    EXPECT_EQ(Messages().back(), "{\"UserId\":\"alice\"}") << "no more than idSize - 1 code units are read";
    EXPECT_EQ(ReadWith([&](char16_t** out) { return Keys().RpcReadPKConfig(&context, 1, &user, 0, out); }).Status, 0);
    EXPECT_EQ(Messages().back(), "{\"UserId\":\"\"}");

    const char16_t* none = nullptr;
    // Remembers the count, so the comparison at the end proves that no refused call reached the
    // service.
    std::size_t sent = host.Commands().size();
    EXPECT_EQ(ReadWith([&](char16_t** out) { return Keys().RpcReadPKConfig(&context, 0, &user, 0, out); }).Status, 87);
    EXPECT_EQ(ReadWith([&](char16_t** out) { return Keys().RpcReadPKConfig(&context, -4, &user, 0, out); }).Status, 87);
    EXPECT_EQ(ReadWith([&](char16_t** out) { return Keys().RpcReadPKConfig(&context, 6, &none, 0, out); }).Status, 87);
    EXPECT_EQ(ReadWith([&](char16_t** out) { return Keys().RpcReadPKConfig(&context, 6, nullptr, 0, out); }).Status,
              87);
    EXPECT_EQ(Keys().RpcReadPKConfig(&context, 6, &user, 0, nullptr), 87);
    EXPECT_EQ(Keys().RpcReadPKState(&context, nullptr), 87);
    // Both texts of a save must be present: a configSize of 0 is refused here, whereas the reading
    // call accepts it because it ignores that size.
    EXPECT_EQ(Keys().RpcSavePKConfig(&context, 6, &user, 0, &user), 87);
    EXPECT_EQ(Keys().RpcSavePKConfig(&context, 6, &user, 6, &none), 87);
    EXPECT_EQ(Keys().RpcSetUserAppIconPath(&context, 0, &user), 87);
    EXPECT_EQ(Keys().RpcSetUserAppIconPath(&context, 6, nullptr), 87);
    EXPECT_EQ(host.Commands().size(), sent);
    EXPECT_EQ(Keys().CloseRpcConnection(&binding, &context), 0);
}

// Separates three outcomes for the out cell: untouched on a failure status, null on success
// without a reply, and untouched when the service cannot be reached.
TEST_F(HotKeyLibrary, ServiceStatusesPassThroughAndLeaveTheOutCellAlone) {
    // Registering the same module and command again replaces the fixture's handler.
    host.On(std::string(ServiceModule), Id(HotKeyCommand::ReadPKState), [](const std::string&, const ProgressSink&) {
        // Sends a text along with a failure status; the client must drop the text and pass the
        // status on unchanged.
        return ServiceReply{0x20000004, "not for the caller"};
    });
    host.On(std::string(ServiceModule), Id(HotKeyCommand::ReadSysInfo), [](const std::string&, const ProgressSink&) {
        return ServiceReply{0, std::nullopt};
    });
    host.On(std::string(ServiceModule), Id(HotKeyCommand::SavePKConfig), [](const std::string&, const ProgressSink&) {
        return ServiceReply{0x20000002, std::nullopt};
    });
    OpenKeys();
    auto failed = ReadWith([&](char16_t** out) { return Keys().RpcReadPKState(&context, out); });
    EXPECT_EQ(failed.Status, 0x20000004);
    EXPECT_FALSE(failed.Written);
    auto empty = ReadWith([&](char16_t** out) { return Keys().RpcReadSysInfo(&context, out); });
    EXPECT_EQ(empty.Status, 0);
    EXPECT_TRUE(empty.Written);
    EXPECT_FALSE(empty.Text) << "no reply: the out cell holds null";
    const char16_t* user = u"u";
    EXPECT_EQ(Keys().RpcSavePKConfig(&context, 2, &user, 2, &user), 0x20000002);

    // With the host gone, a command fails to connect its new socket and gives 1722. Close uses the
    // session's existing socket, so it fails in the exchange itself and gives 1726. The cells are
    // zeroed before that exchange, so context is null even after this failure.
    host.Stop();
    EXPECT_EQ(ReadWith([&](char16_t** out) { return Keys().RpcReadUserAppInfo(&context, out); }).Status, 1722);
    EXPECT_EQ(Keys().CloseRpcConnection(&binding, &context), 1726);
    EXPECT_EQ(context, nullptr);
}

// Size 3 becomes room for two code units of text, so the opening brace and quote are written, then
// the terminator at index 2. Index 3 must keep its marker.
TEST_F(HotKeyLibrary, OpenWritesNoMoreServerInformationThanTheBufferHolds) {
    host.Start();
    char16_t info[4] = {u'#', u'#', u'#', u'#'};
    ASSERT_EQ(Keys().OpenRpcConnection(u"HotkeyRpcEndpoint", u"id", 3, info, &binding, &context), 0);
    EXPECT_EQ(std::u16string(info), u"{\"");
    EXPECT_EQ(info[3], u'#') << "a buffer of 3 code units gets 2 and the terminator";
    EXPECT_EQ(Keys().CloseRpcConnection(&binding, &context), 0);
    // This name is refused by the name check before any path is formed. The next one is well
    // formed but has no listener, hence 1722 instead of 87.
    EXPECT_EQ(Keys().OpenRpcConnection(u"../x", u"id", 128, info, &binding, &context), 87);
    EXPECT_EQ(Keys().OpenRpcConnection(u"NobodyHere", u"id", 128, info, &binding, &context), 1722);
    EXPECT_EQ(binding, nullptr);
}

// Eight threads send 50 commands each, 400 in all, through one context that they only read. Each
// command has its own socket, so replies cannot mix.
TEST_F(HotKeyLibrary, ConcurrentCallsOnOneSessionEachGetTheirOwnReply) {
    OpenKeys();
    std::vector<std::future<bool>> calls;
    for (int t = 0; t < 8; ++t)
        calls.push_back(std::async(std::launch::async, [this, t] {
            bool ok = true;
            for (int i = 0; i < 50; ++i) {
                // The text is unique to the thread and the round, so a reply meant for another
                // call would be noticed.
                std::u16string id = Utf8ToUtf16("user-" + std::to_string(t) + "-" + std::to_string(i));
                const char16_t* text = id.c_str();
                auto r = ReadWith([&](char16_t** out) {
                    return Keys().RpcReadPKConfig(&context, static_cast<int32_t>(id.size() + 1), &text, 0, out);
                });
                // The quotes are part of the search, so "user-1-1" does not match a reply for
                // "user-1-10".
                ok = ok && r.Status == 0 && r.Text &&
                     Utf16ToUtf8(*r.Text).find("\"" + Utf16ToUtf8(id) + "\"") != std::string::npos;
            }
            return ok;
        }));
    // Waits for every thread before the close below, which writes to the context cell they read.
    for (auto& c : calls) EXPECT_TRUE(c.get());
    EXPECT_EQ(Keys().CloseRpcConnection(&binding, &context), 0);
}

// ---- the library as a library ----

std::set<std::string> ExportedFunctions(const std::string& path) {
    // An empty set also results when the command cannot run, so the comparison with the expected
    // names fails rather than passing unnoticed.
    std::set<std::string> names;
    FILE* nm = ::popen(("nm -D --defined-only '" + path + "'").c_str(), "r");
    if (!nm) return names;
    char line[512];
    while (std::fgets(line, sizeof line, nm)) {
        char type = 0;
        char name[400] = {};
        // A line holds an address, a type letter and a name. The address is skipped and not
        // counted, so 2 means a full match. T marks a function in the code section and W a weak
        // symbol; 399 leaves room for the terminator in name.
        if (std::sscanf(line, "%*s %c %399s", &type, name) == 2 && (type == 'T' || type == 'W')) names.insert(name);
    }
    ::pclose(nm);
    return names;
}

TEST(HotKeyRpcLibraryLoading, ExportsOnlyItsFunctionsAndStaysOutOfTheGlobalNamespace) {
    ASSERT_TRUE(HotKeyRpcLibrary::Default()->Loaded()) << HotKeyRpcLibrary::Default()->Error;
    EXPECT_THAT(
        ExportedFunctions(HotKeyRpcLibrary::DefaultPath()),
        ::testing::UnorderedElementsAre("OpenRpcConnection", "CloseRpcConnection", "RpcReadPKConfig", "RpcSavePKConfig",
                                        "RpcReadPKState", "RpcReadSysInfo", "RpcReadUserAppInfo",
                                        "RpcSetUserAppIconPath", "RpcUserFreeMem", "RpcUserAllocMem"));
    // Loaded locally beside the first library: the two same-named opens are two functions, neither global.
    auto first = NativeRpcLibrary::Default();
    ASSERT_TRUE(first->Loaded()) << first->Error;
    EXPECT_NE(reinterpret_cast<void*>(first->OpenRpcConnection), reinterpret_cast<void*>(Keys().OpenRpcConnection));
    // RTLD_DEFAULT searches the global scope, where a library loaded with RTLD_LOCAL does not
    // appear.
    EXPECT_EQ(::dlsym(RTLD_DEFAULT, "RpcReadPKConfig"), nullptr);
}

TEST(HotKeyRpcLibraryLoading, AMissingLibraryGivesCallsThatReturn126) {
    HotKeyRpcLibrary table = HotKeyRpcLibrary::Load("/nonexistent/libvelmo_hotkey_nativerpc.so");
    EXPECT_FALSE(table.Loaded());
    EXPECT_NE(table.Error.find("/nonexistent/libvelmo_hotkey_nativerpc.so"), std::string::npos);
    void* binding = Testing::Garbage;
    void* context = Testing::Garbage;
    char16_t info[128];
    EXPECT_EQ(table.OpenRpcConnection(u"HotkeyRpcEndpoint", u"id", 128, info, &binding, &context), 126);
    EXPECT_EQ(context, nullptr);
    char16_t* out = nullptr;
    EXPECT_EQ(table.RpcReadPKState(&context, &out), 126);
    EXPECT_EQ(table.CloseRpcConnection(&binding, &context), 126);

    // This file loads and exports open, close, free and alloc, but one absent name is enough to
    // make the whole table count as not loaded. RpcReadPKConfig is the first name in the list that
    // it lacks.
    HotKeyRpcLibrary first = HotKeyRpcLibrary::Load(NativeRpcLibrary::DefaultPath());
    EXPECT_FALSE(first.Loaded()) << "the first library lacks the key functions";
    EXPECT_NE(first.Error.find("RpcReadPKConfig"), std::string::npos) << first.Error;
}

}  // namespace
}  // namespace Velmo::Platform::NativeRpc::HotKey

/*
 * Checks the connection flag against made-up interface lists, against a listing that fails, and
 * against the real interfaces of an isolated network namespace. The first two replace the static
 * interface source, which has to be put back afterwards so that the namespace test sees the real
 * system.
 */
#include <gtest/gtest.h>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

#include "framework/netinfo/NetInfo.h"
#include "platform/winrt/NetworkInterface.h"
#include "testing/HostHarness.h"

using namespace QX::AppFramework::NetInfo;
using ::Velmo::Platform::Json;
using ::Velmo::Platform::WinRT::NetworkInterface;

namespace {
// Replaces the interface source for one scope. The lambda keeps its own copy of the list, and
// passing nullptr on destruction removes the replacement.
struct FakeInterfaces {
    explicit FakeInterfaces(std::vector<NetworkInterface> list) {
        NetworkInterface::SetSourceForTesting([list] { return list; });
    }
    ~FakeInterfaces() { NetworkInterface::SetSourceForTesting(nullptr); }
};
NetworkInterface If(const char* name, bool up, bool loopback = false, bool tunnel = false) {
    return {name, up, loopback, tunnel};
}
}  // namespace

// Each row leaves one reason for its result: "cable out" has a suitable interface that is down,
// and the last row adds wlan0, whose being up is enough although eth0 stays down.
TEST(NetInfo, ConnectedWhenAnInterfaceIsUpThatIsNeitherLoopbackNorTunnel) {
    struct Case {
        const char* what;
        std::vector<NetworkInterface> interfaces;
        bool connected;
    } cases[] = {
        {"nothing", {}, false},
        {"loopback only", {If("lo", true, true)}, false},
        {"tunnel and loopback", {If("lo", true, true), If("wg0", true, false, true)}, false},
        {"cable out", {If("lo", true, true), If("eth0", false)}, false},
        {"ethernet up", {If("lo", true, true), If("eth0", false), If("wlan0", true)}, true},
    };
    ::Velmo::Testing::HostHarness host({MakeReactPackageProvider()});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fake changes with each row while the host stays the same, so an answer remembered
        // from an earlier row would fail the test.
        FakeInterfaces fake(c.interfaces);
        auto answer = host.Call("NetInfo", "fetch");
        ASSERT_TRUE(answer.ok()) << *answer.error;
        EXPECT_EQ(*answer.result, Json({{"isConnected", c.connected}}));
    }
}

TEST(NetInfo, AFailureToListInterfacesRejectsWithThePrefix) {
    NetworkInterface::SetSourceForTesting(
        []() -> std::vector<NetworkInterface> { throw std::runtime_error("netlink refused"); });
    ::Velmo::Testing::HostHarness host({MakeReactPackageProvider()});
    auto answer = host.Call("NetInfo", "fetch");
    // Put back before the check, so the throwing source does not reach later tests.
    NetworkInterface::SetSourceForTesting(nullptr);
    EXPECT_EQ(answer.error, "NetInfo.fetch error: netlink refused");
}

// The real interfaces of a fresh network namespace: only a loopback interface, which this test brings up.
// A namespace belongs to a thread; the host made on that thread runs its JavaScript thread there as well.
TEST(NetInfo, AFreshNetworkNamespaceWithOnlyLoopbackIsNotConnected) {
    // Stays empty when the thread gives up early, which the final assertion can tell from an
    // answer.
    std::optional<::Velmo::Testing::Answer> answer;
    int unshareError = 0;
    std::thread inside([&] {
        if (unshare(CLONE_NEWNET) != 0) {
            // errno belongs to the thread, so its value is copied out for the message printed
            // after the join.
            unshareError = errno;
            return;
        }
        // The socket sends nothing; it only serves as the handle for the interface requests.
        if (int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); s >= 0) {
            ifreq req{};
            // The structure starts zeroed and one byte is left free, so the name stays terminated.
            std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
            if (ioctl(s, SIOCGIFFLAGS, &req) == 0) {
                // The present flags are read first and only IFF_UP is added, which keeps the
                // others. With the interface up, a false result comes from its being a loopback,
                // not from its being down.
                req.ifr_flags |= IFF_UP;
                ioctl(s, SIOCSIFFLAGS, &req);
            }
            close(s);
        }
        ::Velmo::Testing::HostHarness host({MakeReactPackageProvider()});
        answer = host.Call("NetInfo", "fetch");
        host.Bridge().WaitIdle();  // the bridge finishes its bookkeeping before this thread destroys it
    });
    inside.join();
    // Creating a namespace needs rights that a test machine may not grant; that is skipped, not
    // failed.
    if (unshareError != 0) GTEST_SKIP() << "no new network namespace here: " << std::strerror(unshareError);
    ASSERT_TRUE(answer && answer->ok());
    EXPECT_EQ(*answer->result, Json({{"isConnected", false}}));
}

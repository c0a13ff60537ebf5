/*
 * Turns the system's per-address list into one record per interface name and decides from those
 * records whether a network is available. GetIsNetworkAvailable obtains the records through
 * GetAllNetworkInterfaces, which prefers a mutex-guarded test source and otherwise passes the
 * getifaddrs result to FromIfAddrs. The decision itself takes a plain vector, so it also runs on
 * made-up interfaces.
 */
#include "platform/winrt/NetworkInterface.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <system_error>

namespace Velmo::Platform::WinRT {

namespace {

std::mutex sourceMutex;
std::function<std::vector<NetworkInterface>()> testSource;

// ARPHRD_IP6GRE; its header (linux/if_arp.h) clashes with net/if.h.
constexpr unsigned short ArpIp6Gre = 823;

bool IsTunnelType(unsigned short hatype) {
    switch (hatype) {
        case ARPHRD_TUNNEL:
        case ARPHRD_TUNNEL6:
        case ARPHRD_SIT:
        case ARPHRD_IPGRE:
        case ArpIp6Gre:
        case ARPHRD_NONE:  // tun and WireGuard devices: no link layer, a tunnel's other end
            return true;
        default:
            return false;
    }
}

}  // namespace

std::vector<NetworkInterface> NetworkInterface::FromIfAddrs(const ifaddrs* list) {
    std::vector<NetworkInterface> out;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name) continue;
        // The list has a node per address, so an interface with a link-layer, an IPv4 and an IPv6
        // address comes three times and is merged here by name.
        auto it =
            std::find_if(out.begin(), out.end(), [&](const NetworkInterface& n) { return n.Name == a->ifa_name; });
        if (it == out.end()) it = out.insert(out.end(), NetworkInterface{a->ifa_name});
        unsigned flags = a->ifa_flags;
        // Each node of a name overwrites this value, while the loopback and tunnel marks are only
        // ever set: the hardware type comes with the AF_PACKET node alone, and a later IPv4 node
        // must not clear it.
        it->IsUp = (flags & IFF_UP) && (flags & IFF_RUNNING);
        if (flags & IFF_LOOPBACK) it->IsLoopback = true;
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_PACKET) {
            auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
            if (ll->sll_hatype == ARPHRD_LOOPBACK) it->IsLoopback = true;
            if (IsTunnelType(ll->sll_hatype)) it->IsTunnel = true;
        }
    }
    return out;
}

std::vector<NetworkInterface> NetworkInterface::GetAllNetworkInterfaces() {
    std::function<std::vector<NetworkInterface>()> source;
    {
        std::lock_guard lock(sourceMutex);
        // Copied under the lock but called after it is released, so a source may itself call
        // SetSourceForTesting without deadlock.
        source = testSource;
    }
    if (source) return source();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        throw std::system_error(errno, std::generic_category(), "The network interfaces cannot be listed");
    std::vector<NetworkInterface> out;
    try {
        out = FromIfAddrs(list);
    } catch (...) {
        // Building the vector can throw, and the list from getifaddrs has to be freed on that path
        // too.
        freeifaddrs(list);
        throw;
    }
    freeifaddrs(list);
    return out;
}

bool NetworkInterface::IsNetworkAvailable(const std::vector<NetworkInterface>& interfaces) {
    return std::any_of(interfaces.begin(), interfaces.end(),
                       [](const NetworkInterface& n) { return n.IsUp && !n.IsLoopback && !n.IsTunnel; });
}

bool NetworkInterface::GetIsNetworkAvailable() { return IsNetworkAvailable(GetAllNetworkInterfaces()); }

void NetworkInterface::SetSourceForTesting(std::function<std::vector<NetworkInterface>()> source) {
    std::lock_guard lock(sourceMutex);
    testSource = std::move(source);
}

}  // namespace Velmo::Platform::WinRT

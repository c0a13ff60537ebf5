#pragma once
// The machine's network interfaces as the platform describes them: name, whether it is operational, and
// whether it is a loopback or a tunnel interface.
#include <functional>
#include <string>
#include <vector>

struct ifaddrs;

namespace Velmo::Platform::WinRT {

struct NetworkInterface {
    std::string Name;
    bool IsUp = false;  // administratively up and running (carrier present)
    bool IsLoopback = false;
    bool IsTunnel = false;  // IP-in-IP, SIT, GRE and tun/WireGuard devices

    // The real interfaces (getifaddrs), or the test source when one is set. Throws std::system_error.
    static std::vector<NetworkInterface> GetAllNetworkInterfaces();
    // Some interface is up and is neither loopback nor tunnel.
    static bool GetIsNetworkAvailable();
    static bool IsNetworkAvailable(const std::vector<NetworkInterface>& interfaces);

    // One entry per interface name of a getifaddrs list, in the order the names first appear.
    static std::vector<NetworkInterface> FromIfAddrs(const ifaddrs* list);

    // Test surface: a replacement of the real list; an empty function restores it.
    static void SetSourceForTesting(std::function<std::vector<NetworkInterface>()> source);
};

}  // namespace Velmo::Platform::WinRT

// Any bytes a local process sends on one connection to a service endpoint, read by a real ServiceHost as it
// reads every client: answered or dropped, never a crash, and the host keeps serving.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/nativerpc/RpcEndpoint.h"
#include "platform/nativerpc/RpcFrame.h"
#include "platform/nativerpc/ServiceHost.h"

namespace {

namespace NativeRpc = ::Velmo::Platform::NativeRpc;

constexpr const char* kEndpoint = "FuzzRpcEndpoint";

struct Host {
    std::string socket;
    NativeRpc::ServiceHost host;
    Host() {
        std::string folder = (std::filesystem::temp_directory_path() / "velmo-rpc-fuzz-XXXXXX").string();
        if (!::mkdtemp(folder.data())) std::abort();
        static std::string made = folder;
        std::atexit([] { std::filesystem::remove_all(made); });  // the host is never stopped; its folder goes
        ::setenv("VELMO_RPC_DIR", folder.c_str(), 1);
        socket = *NativeRpc::EndpointSocketPath(folder, kEndpoint);
        host.AddEndpoint(kEndpoint, R"({"Version":"1.0.0.0"})");
        host.On("FuzzService", 1,
                [](const std::string& message, const NativeRpc::ProgressSink& progress) -> NativeRpc::ServiceReply {
                    progress(message);
                    return {0, message};
                });
        host.Start();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Host* host = new Host();
    NativeRpc::UniqueFd fd;
    if (NativeRpc::ConnectEndpoint(host->socket, fd) != 0) std::abort();  // the host stopped serving
    NativeRpc::WriteAll(fd.Get(), std::string_view(reinterpret_cast<const char*>(data), size));
    ::shutdown(fd.Get(), SHUT_WR);
    // Whatever the host answers, until it closes the connection: each input is served to its end.
    char buffer[4096];
    while (::recv(fd.Get(), buffer, sizeof buffer, 0) > 0) {}
    return 0;
}

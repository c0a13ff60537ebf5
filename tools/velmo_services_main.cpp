// velmo-services PROFILE: serves the local services of a machine profile until interrupted (SIGINT or
// SIGTERM). Prints "velmo-services: listening on <socket>" for each endpoint, then "velmo-services: ready".
#include <pthread.h>
#include <csignal>
#include <iostream>

#include "platform/nativerpc/RpcEndpoint.h"
#include "tools/ServiceSimulator.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: velmo-services PROFILE.json" << std::endl;
        return 2;
    }
    // Every thread the host starts inherits this mask, so the signals reach only the wait below.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    std::filesystem::path file = argv[1];
    try {
        Velmo::Tools::ServiceSimulator simulator(Velmo::Tools::ServiceSimulator::ReadProfile(file),
                                                 std::filesystem::absolute(file).parent_path());
        simulator.Start();
        std::string folder = Velmo::Platform::NativeRpc::RpcFolder();
        for (const auto& endpoint : simulator.Endpoints())
            std::cout << "velmo-services: listening on " << folder << "/" << endpoint << std::endl;
        std::cout << "velmo-services: ready" << std::endl;
        int signal = 0;
        sigwait(&stop, &signal);
        simulator.Stop();
    } catch (const std::exception& e) {
        std::cerr << "velmo-services: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}

// velmo-rpc ENDPOINT MODULE COMMAND MESSAGE: one command to a local service, as the application sends it.
#include <iostream>

#include "tools/RpcCommandLine.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return Velmo::Tools::RunRpcCommand(args, std::cout, std::cerr);
}

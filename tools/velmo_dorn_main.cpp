// velmo-dorn CLASS.OPERATION [ARG...] | listen battery|privacy: the BIOS command SDK from the command line.
#include <iostream>

#include "tools/DornCommandLine.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return Velmo::Tools::RunDornCommand(args, std::cin, std::cout, std::cerr);
}

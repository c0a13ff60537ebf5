#include "app/AppServiceActivation.h"

#include <cstdio>

namespace QX::Velmo {

int RunAppServiceActivation(const CommandLine&) {
    // The app-service channel is not part of this build yet.
    std::fprintf(stderr, "velmo: start-up failed: background app-service activation is not available in this build\n");
    return 1;
}

}  // namespace QX::Velmo

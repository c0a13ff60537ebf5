#pragma once
// The argument of a BIOS event: its payload.
#include <utility>

namespace Qx::Bridge::Client::SDKs::DornSDK {

template <class T>
class DornEventArgs {
public:
    explicit DornEventArgs(T tData) : Data(std::move(tData)) {}
    T Data;
};

}  // namespace Qx::Bridge::Client::SDKs::DornSDK

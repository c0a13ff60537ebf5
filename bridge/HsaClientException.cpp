/*
 * Throws the exception with its inner one nested inside, or captures that same throw as a pointer.
 */
#include "bridge/HsaClientException.h"

namespace Qx::Bridge::Client::Exceptions {

void HsaClientException::Throw() const {
    // Without this exit, std::throw_with_nested would attach whatever unrelated exception the
    // caller happens to be handling.
    if (!inner_) throw *this;
    try {
        // Rethrowing makes the inner exception the current one, which is what
        // std::throw_with_nested captures.
        std::rethrow_exception(inner_);
    } catch (...) {
        std::throw_with_nested(HsaClientException(*this));
    }
}

std::exception_ptr HsaClientException::ToExceptionPtr() const noexcept {
    try {
        Throw();
    } catch (...) {
        return std::current_exception();
    }
}

}  // namespace Qx::Bridge::Client::Exceptions

#include "platform/winrt/Uri.h"

#include <utility>

namespace Velmo::Platform::WinRT {
namespace {

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsSchemeChar(char c) { return IsAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

}  // namespace

Uri::Uri(std::string text) : text_(std::move(text)) {
    const auto colon = text_.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text_.size() || !IsAlpha(text_[0]))
        throw UriFormatError();
    for (std::size_t i = 1; i < colon; ++i)
        if (!IsSchemeChar(text_[i])) throw UriFormatError();
}

}  // namespace Velmo::Platform::WinRT

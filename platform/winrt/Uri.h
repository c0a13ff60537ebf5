#pragma once
// An absolute URI: a scheme (a letter, then letters, digits, "+", "-" or "."), ":" and at least one more
// character. Other texts fail with UriFormatError.
#include <stdexcept>
#include <string>
#include <string_view>

namespace Velmo::Platform::WinRT {

class UriFormatError : public std::invalid_argument {
public:
    UriFormatError() : std::invalid_argument("Invalid URI: the text is not an absolute URI.") {}
};

class Uri {
public:
    explicit Uri(std::string text);

    const std::string& AbsoluteUri() const { return text_; }
    const std::string& ToString() const { return text_; }
    std::string_view SchemeName() const { return std::string_view(text_).substr(0, text_.find(':')); }

    bool operator==(const Uri&) const = default;

private:
    std::string text_;
};

}  // namespace Velmo::Platform::WinRT

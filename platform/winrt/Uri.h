#pragma once
// An absolute URI ("scheme:rest"), as the platform's URI type accepts it. A relative or malformed text is
// refused with UriFormatError ("Invalid URI: the text is not an absolute URI."); nothing is resolved or
// fetched here.
#include <stdexcept>
#include <string>
#include <string_view>

namespace Velmo::Platform::WinRT {

class UriFormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class Uri {
public:
    explicit Uri(std::string_view text);

    const std::string& AbsoluteUri() const { return text_; }
    const std::string& SchemeName() const { return scheme_; }  // lower case
    const std::string& Host() const { return host_; }          // the authority after "//", if any
    const std::string& Path() const { return path_; }          // what follows the authority
    bool operator==(const Uri& other) const { return text_ == other.text_; }

private:
    std::string text_;
    std::string scheme_;
    std::string host_;
    std::string path_;
};

}  // namespace Velmo::Platform::WinRT

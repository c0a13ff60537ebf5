/*
 * Loads SVG text into an SvgImageSource and records how the load went. An address is sorted by its
 * scheme; only ms-appx reaches the disk, and what is read there passes through SetSource, which
 * accepts or rejects it by its root element.
 */
#include "platform/xaml/Media.h"

#include <pugixml.hpp>

#include <fstream>
#include <sstream>

#include "platform/xaml/Markup.h"

namespace Velmo::Platform::Xaml {

void SvgImageSource::UriSource(WinRT::Uri uri) {
    uri_ = std::move(uri);
    // The old text goes before the scheme is looked at, so a refused or failed address does not
    // leave the previous image's text behind.
    text_.clear();
    const auto& scheme = uri_->SchemeName();
    if (scheme == "http" || scheme == "https") {
        status_ = SvgImageSourceLoadStatus::NetworkError;  // nothing is fetched from the network here
        return;
    }
    if (scheme != "ms-appx") {
        status_ = SvgImageSourceLoadStatus::Other;
        return;
    }
    try {
        std::ifstream in(XamlReader::PackageFilePath(uri_->AbsoluteUri()), std::ios::binary);
        if (!in) {
            status_ = SvgImageSourceLoadStatus::Other;
            return;
        }
        std::ostringstream text;
        text << in.rdbuf();
        SetSource(text.str());
    } catch (const std::exception&) {
        status_ = SvgImageSourceLoadStatus::Other;
    }
}

SvgImageSourceLoadStatus SvgImageSource::SetSource(const std::string& svgText) {
    pugi::xml_document doc;
    auto root = doc.load_buffer(svgText.data(), svgText.size()) ? doc.document_element() : pugi::xml_node();
    std::string_view name = root ? root.name() : "";
    // A namespace prefix is dropped before the comparison: "svg:svg" has its colon at index 3, so
    // four characters go and "svg" is left.
    if (auto colon = name.find(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
    if (name == "svg") {
        text_ = svgText;
        status_ = SvgImageSourceLoadStatus::Success;
    } else {
        text_.clear();
        status_ = SvgImageSourceLoadStatus::InvalidFormat;
    }
    return *status_;
}

}  // namespace Velmo::Platform::Xaml

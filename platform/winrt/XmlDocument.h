#pragma once
// The XML document that toast payloads are composed in. It keeps exactly one parsed document; loading a text
// that is not well-formed XML fails and leaves the document as it was.
#include <stdexcept>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace Velmo::Platform::WinRT {

class XmlLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class XmlDocument {
public:
    XmlDocument() = default;
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Throws XmlLoadError when the text is not one well-formed XML document (exactly one root element).
    // Entity references other than the predefined ones are not expanded.
    void LoadXml(std::string_view xml);
    // The document as compact XML text, without a declaration.
    std::string GetXml() const;
    // The root element's name, empty before a successful load.
    std::string DocumentElementName() const;

    const pugi::xml_document& Document() const { return doc_; }

private:
    pugi::xml_document doc_;
};

}  // namespace Velmo::Platform::WinRT

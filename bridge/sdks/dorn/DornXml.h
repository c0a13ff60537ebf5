#pragma once
// The SDK's XML: the output documents its decoders return, and what its XML readers share.
//
// An output document is the declaration, a root named after the output in the namespace
// "schemas-qx-com.dorn" (the default namespace), "Output" > "Data" in no namespace (so "Output" carries
// xmlns=""), and one element per field under "Data"; it is written as one line with no white space between
// nodes. A field with empty text is written with a start and an end tag, one with no content as "<Name />":
//   <?xml version="1.0" encoding="UTF-8"?><GetPrivacyPanelStateOutput xmlns="schemas-qx-com.dorn"><Output
//   xmlns=""><Data><State>On</State><Visibility>1</Visibility></Data></Output></GetPrivacyPanelStateOutput>
#include <pugixml.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Qx::Bridge::Client::SDKs::DornSDK::Helper {

class OutputDocument {
public:
    static constexpr std::string_view Namespace = "schemas-qx-com.dorn";

    explicit OutputDocument(std::string_view rootName);
    OutputDocument(const OutputDocument&) = delete;
    OutputDocument& operator=(const OutputDocument&) = delete;

    pugi::xml_node Data() const { return data_; }
    // Appends an element with the text (escaped when written) and returns it.
    static pugi::xml_node AddText(pugi::xml_node parent, std::string_view name, std::string_view text);
    // Appends an element with no content.
    static pugi::xml_node AddEmpty(pugi::xml_node parent, std::string_view name);

    std::string Text() const;

private:
    pugi::xml_document document_;
    pugi::xml_node data_;
};

// Parses an XML input text (no entity expansion, no DTD); nothing when it is not well-formed.
bool LoadXml(pugi::xml_document& document, std::string_view text);
// A node's text content: the text of all its descendants, in document order.
std::string TextContent(pugi::xml_node node);
// The text without white space around it.
std::string_view TrimWhiteSpace(std::string_view text);
// A decimal integer with optional white space around it and an optional sign, within 32 bits.
std::optional<std::int32_t> ParseInt32(std::string_view text);

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Helper

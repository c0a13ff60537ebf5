/*
 * Builds an output document as a pugixml tree and writes it as one line of text, and reads XML and
 * integer texts back. The constructor lays down the fixed frame and keeps its innermost node,
 * callers append fields below that node, and Text serialises the whole tree through OneLine. The
 * reading helpers are independent of the class and keep no state.
 */
#include "bridge/sdks/dorn/DornXml.h"

#include <sstream>

#include "bridge/JsonUtils.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Helper {

namespace {

pugi::xml_node AddElement(pugi::xml_node parent, std::string_view name) {
    return parent.append_child(std::string(name).c_str());
}

// Writes the tree as one line; pugixml's one-line form closes an empty element as "<X/>", the platform's
// serialiser as "<X />". Text and attribute values never hold "/>" (">" is escaped in text, and the only
// attributes are the namespace declarations), so every "/>" is an element's end.
std::string OneLine(const pugi::xml_document& document) {
    std::ostringstream out;
    document.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    std::string raw = out.str();
    std::string text;
    text.reserve(raw.size() + 16);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // The slash of an end tag is followed by a name, not by ">", so end tags pass through
        // unchanged.
        if (raw[i] == '/' && i + 1 < raw.size() && raw[i + 1] == '>') text.push_back(' ');
        text.push_back(raw[i]);
    }
    return text;
}

}  // namespace

OutputDocument::OutputDocument(std::string_view rootName) {
    auto declaration = document_.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    auto root = AddElement(document_, rootName);
    root.append_attribute("xmlns") = std::string(Namespace).c_str();
    auto output = root.append_child("Output");
    // pugixml treats xmlns as an ordinary attribute; without this empty one a namespace-aware
    // reader would put Output and Data into the root's namespace.
    output.append_attribute("xmlns") = "";
    data_ = output.append_child("Data");
}

pugi::xml_node OutputDocument::AddText(pugi::xml_node parent, std::string_view name, std::string_view text) {
    auto element = AddElement(parent, name);
    // The text node is added even for an empty text: having a child is what makes the writer emit
    // a start and an end tag, where AddEmpty's childless element takes the short form.
    element.append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
    return element;
}

pugi::xml_node OutputDocument::AddEmpty(pugi::xml_node parent, std::string_view name) {
    return AddElement(parent, name);
}

std::string OutputDocument::Text() const { return OneLine(document_); }

bool LoadXml(pugi::xml_document& document, std::string_view text) {
    // load_buffer works on its own copy, so the view needs no terminator and may end before the
    // document does.
    return static_cast<bool>(document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8));
}

// Only children are visited, so a null node, or a text node passed directly, gives an empty
// string.
std::string TextContent(pugi::xml_node node) {
    std::string text;
    for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            text += n.value();
        else if (n.type() == pugi::node_element)
            text += TextContent(n);
    }
    return text;
}

std::string_view TrimWhiteSpace(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\v\f\r";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    // For " 12 " first is 1 and the last non-blank is 2, so the length is 2 - 1 + 1 = 2. The
    // result points into the caller's text.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::optional<std::int32_t> ParseInt32(std::string_view text) {
    try {
        return Utils::ConvertResultValue(::Velmo::Platform::Json(std::string(text)), Utils::ResultKind::Int32)
            .get<std::int32_t>();
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Helper

#include "platform/winrt/XmlDocument.h"

#include <cstring>
#include <sstream>

#include <fmt/format.h>

namespace Velmo::Platform::WinRT {

void XmlDocument::LoadXml(std::string_view xml) {
    pugi::xml_document parsed;
    // As a fragment, so that text outside the root element is kept and can be refused below.
    auto result =
        parsed.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_fragment, pugi::encoding_utf8);
    if (!result)
        throw XmlLoadError(
            fmt::format("The text is not well-formed XML: {} (at offset {}).", result.description(), result.offset));
    int elements = 0;
    for (auto node : parsed.children()) {
        switch (node.type()) {
            case pugi::node_element:
                ++elements;
                break;
            case pugi::node_pcdata:
            case pugi::node_cdata:
                throw XmlLoadError("The text is not well-formed XML: text outside the root element.");
            default:
                break;  // declaration, comment, processing instruction, document type
        }
    }
    if (elements != 1)
        throw XmlLoadError(elements == 0 ? "The text is not well-formed XML: no root element."
                                         : "The text is not well-formed XML: more than one root element.");
    struct DuplicateAttributes : pugi::xml_tree_walker {
        bool found = false;
        bool for_each(pugi::xml_node& node) override {
            for (auto a = node.first_attribute(); a; a = a.next_attribute())
                for (auto b = a.next_attribute(); b; b = b.next_attribute())
                    if (std::strcmp(a.name(), b.name()) == 0) return !(found = true);
            return true;
        }
    } walker;
    parsed.traverse(walker);
    if (walker.found) throw XmlLoadError("The text is not well-formed XML: an attribute is repeated.");
    doc_.reset(parsed);
}

std::string XmlDocument::GetXml() const {
    std::ostringstream out;
    doc_.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

std::string XmlDocument::DocumentElementName() const { return doc_.document_element().name(); }

}  // namespace Velmo::Platform::WinRT

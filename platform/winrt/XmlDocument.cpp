#include "platform/winrt/XmlDocument.h"

#include <bit>
#include <functional>
#include <sstream>
#include <string_view>
#include <vector>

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
    // Linear in the attributes: a few are compared pairwise, more through a table of the names seen (open
    // addressing, at most half full, made anew for each element so one large element costs others nothing).
    struct DuplicateAttributes : pugi::xml_tree_walker {
        bool found = false;
        static bool Repeats(const pugi::xml_node& node) {
            std::size_t count = 0;
            for (auto a = node.first_attribute(); a; a = a.next_attribute()) ++count;
            if (count <= 16) {
                for (auto a = node.first_attribute(); a; a = a.next_attribute())
                    for (auto b = a.next_attribute(); b; b = b.next_attribute())
                        if (std::string_view(a.name()) == b.name()) return true;
                return false;
            }
            std::size_t mask = std::bit_ceil(2 * count) - 1;
            std::vector<const char*> slots(mask + 1, nullptr);
            for (auto a = node.first_attribute(); a; a = a.next_attribute()) {
                std::string_view name = a.name();
                for (std::size_t i = std::hash<std::string_view>{}(name)&mask;; i = (i + 1) & mask) {
                    if (!slots[i]) {
                        slots[i] = a.name();
                        break;
                    }
                    if (name == slots[i]) return true;
                }
            }
            return false;
        }
        bool for_each(pugi::xml_node& node) override { return !(found = Repeats(node)); }
    } walker;
    parsed.traverse(walker);
    if (walker.found) throw XmlLoadError("The text is not well-formed XML: an attribute is repeated.");
    doc_ = std::move(parsed);  // no copy of the tree
}

std::string XmlDocument::GetXml() const {
    std::ostringstream out;
    doc_.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

std::string XmlDocument::DocumentElementName() const { return doc_.document_element().name(); }

}  // namespace Velmo::Platform::WinRT

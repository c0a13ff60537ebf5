/*
 * Turns a condition text into a tree once and then evaluates that tree against JSON objects. The
 * parser is a recursive descent over one cursor: Or asks And for its operands, And asks Condition,
 * and Condition goes back to Or inside parentheses, so precedence follows from the call order.
 * Names and texts of the condition are case-folded while parsing, those of the instance while
 * comparing, so both sides must keep using the same FoldCase. The finished tree is const, and
 * copies of a filter share it.
 */
#include "tools/services/WqlFilter.h"

#include <cctype>
#include <string>
#include <vector>

#include "tools/services/ServiceSupport.h"

namespace Velmo::Tools::Services {

using ::Velmo::Platform::Json;

// And and Or nodes use only children and hold at least two, since Joined hands a lone operand back
// unwrapped. Comparison nodes use only property and value.
struct WqlFilter::Node {
    enum Kind { And, Or, Equal, NotEqual, Like } kind;
    std::vector<Node> children;  // And, Or
    std::string property;        // comparisons
    Json value;
};

namespace {

constexpr int kMaxDepth = 32;

bool LikeMatch(std::string_view text, std::string_view pattern) {
    // Iterative wildcard match: '%' any run, '_' one character.
    std::size_t t = 0, p = 0, star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '_' || pattern[p] == text[t])) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '%') {
            star = p++;
            mark = t;
        } else if (star != std::string_view::npos) {
            // The last '%' takes one more character and matching resumes right behind it. With
            // "abcbc" against "a%bc", the first "bc" fits but leaves text over, so mark moves from
            // 1 to 2, then 3, where "bc" ends the text.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '%') ++p;
    // Pattern left over here means that the text was too short; a trailing '%' was skipped because
    // it may stand for nothing.
    return p == pattern.size();
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::optional<WqlFilter::Node> Whole() {
        auto node = Or(0);
        Blanks();
        // A valid condition followed by anything but blanks is refused, such as the stray ')' in
        // "Name = 'x')".
        if (!node || pos_ != text_.size()) return std::nullopt;
        return node;
    }

private:
    using Node = WqlFilter::Node;

    std::optional<Node> Or(int depth) {
        return Joined(depth, "OR", Node::Or, [this](int d) { return And(d); });
    }
    std::optional<Node> And(int depth) {
        return Joined(depth, "AND", Node::And, [this](int d) { return Condition(d); });
    }
    // Parses operands of the next tighter level for as long as the keyword follows. Once the
    // keyword is read, a missing operand fails the whole text; there is no way back to the shorter
    // condition.
    template <class F>
    std::optional<Node> Joined(int depth, std::string_view word, Node::Kind kind, F next) {
        auto first = next(depth);
        if (!first) return std::nullopt;
        if (!Word(word)) return first;
        Node joined{kind, {std::move(*first)}, {}, {}};
        do {
            auto more = next(depth);
            if (!more) return std::nullopt;
            joined.children.push_back(std::move(*more));
        } while (Word(word));
        return joined;
    }
    std::optional<Node> Condition(int depth) {
        Blanks();
        if (Take('(')) {
            // The outermost parenthesis arrives with depth 0, so 32 nested groups pass and the
            // 33rd fails. This bounds the recursion here and later in Evaluate.
            if (depth >= kMaxDepth) return std::nullopt;
            auto inner = Or(depth + 1);
            Blanks();
            if (!inner || !Take(')')) return std::nullopt;
            return inner;
        }
        std::string property = Identifier();
        if (property.empty()) return std::nullopt;
        Blanks();
        Node node{Node::Equal, {}, FoldCase(property), {}};
        if (Take('='))
            node.kind = Node::Equal;
        else if (Take('<') && Take('>'))
            node.kind = Node::NotEqual;
        else if (Take('!') && Take('='))
            node.kind = Node::NotEqual;
        else if (Word("LIKE"))
            node.kind = Node::Like;
        else
            return std::nullopt;
        auto value = Literal();
        // Compare reads a LIKE pattern as a string without checking its type, so other literals
        // must stop here.
        if (!value || (node.kind == Node::Like && !value->is_string())) return std::nullopt;
        node.value = std::move(*value);
        return node;
    }
    std::optional<Json> Literal() {
        Blanks();
        if (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '"')) {
            char quote = text_[pos_++];
            std::string s;
            while (pos_ < text_.size() && text_[pos_] != quote) {
                // The character after a backslash is taken as it is, which lets a text contain its
                // own quote character.
                if (text_[pos_] == '\\' && pos_ + 1 < text_.size()) ++pos_;
                s.push_back(text_[pos_++]);
            }
            if (!Take(quote)) return std::nullopt;
            return Json(FoldCase(s));
        }
        if (Word("TRUE")) return Json(true);
        if (Word("FALSE")) return Json(false);
        std::size_t start = pos_;
        if (pos_ < text_.size() && (text_[pos_] == '-' || text_[pos_] == '+')) ++pos_;
        while (pos_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.'))
            ++pos_;
        // The loop only collects digits and dots; the JSON parser decides whether they form a
        // number, so "1.2.3" is refused.
        auto number = ::Velmo::Platform::TryParseJson(text_.substr(start, pos_ - start));
        if (!number || !number->is_number()) return std::nullopt;
        return number;
    }
    std::string Identifier() {
        std::size_t start = pos_;
        while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
            ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }
    // The keyword, whole and without case.
    bool Word(std::string_view word) {
        Blanks();
        if (text_.size() - pos_ < word.size() || !SameName(text_.substr(pos_, word.size()), word)) return false;
        std::size_t end = pos_ + word.size();
        // Without this check the start of "ORDER" would be read as OR.
        if (end < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[end])) || text_[end] == '_'))
            return false;
        pos_ = end;
        return true;
    }
    bool Take(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    void Blanks() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }

    std::string_view text_;
    // Never passes text_.size(), which keeps the subtraction in Word from wrapping around.
    std::size_t pos_ = 0;
};

bool Compare(const WqlFilter::Node& node, const Json& instance) {
    const Json* value = nullptr;
    // If two names differ only in case, the one visited last is used.
    for (const auto& [name, v] : instance.items())
        if (FoldCase(name) == node.property) value = &v;
    if (!value) return false;
    if (node.kind == WqlFilter::Node::Like)
        return value->is_string() &&
               LikeMatch(FoldCase(value->get_ref<const std::string&>()), node.value.get_ref<const std::string&>());
    // A value of another type is unequal, not an error: with Id 7, Id = '7' fails and Id <> '7'
    // matches. Numbers compare as doubles.
    bool equal = false;
    if (node.value.is_string())
        equal = value->is_string() &&
                FoldCase(value->get_ref<const std::string&>()) == node.value.get_ref<const std::string&>();
    else if (node.value.is_boolean())
        equal = value->is_boolean() && *value == node.value;
    else
        equal = value->is_number() && value->get<double>() == node.value.get<double>();
    return node.kind == WqlFilter::Node::Equal ? equal : !equal;
}

bool Evaluate(const WqlFilter::Node& node, const Json& instance) {
    switch (node.kind) {
        case WqlFilter::Node::And:
            for (const auto& c : node.children)
                if (!Evaluate(c, instance)) return false;
            return true;
        case WqlFilter::Node::Or:
            for (const auto& c : node.children)
                if (Evaluate(c, instance)) return true;
            return false;
        default:
            return Compare(node, instance);
    }
}

}  // namespace

std::optional<WqlFilter> WqlFilter::Parse(std::string_view text) {
    auto root = Parser(text).Whole();
    if (!root) return std::nullopt;
    return WqlFilter(std::make_shared<const Node>(std::move(*root)));
}

bool WqlFilter::Matches(const Json& instance) const { return Evaluate(*root_, instance); }

}  // namespace Velmo::Tools::Services

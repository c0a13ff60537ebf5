#pragma once
// The condition of a WMI query as the simulated WMI service understands it: comparisons of a property
// with a text ('...' or "...", backslash escapes), a number, TRUE or FALSE by =, <>, != or LIKE (% and _),
// joined by AND and OR (AND first), grouped in parentheses up to a depth of 32. Property names and texts
// compare without case; an instance without the property matches no comparison.
#include <memory>
#include <optional>
#include <string_view>

#include "platform/json/Json.h"

namespace Velmo::Tools::Services {

class WqlFilter {
public:
    // Nothing when the text is not such a condition.
    static std::optional<WqlFilter> Parse(std::string_view text);
    bool Matches(const ::Velmo::Platform::Json& instance) const;

    struct Node;

private:
    explicit WqlFilter(std::shared_ptr<const Node> root) : root_(std::move(root)) {}
    std::shared_ptr<const Node> root_;
};

}  // namespace Velmo::Tools::Services

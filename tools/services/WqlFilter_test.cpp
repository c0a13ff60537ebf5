/*
 * Checks the filter from both ends: conditions that must parse and give a known result on one
 * sample instance, and texts that Parse must refuse. The nesting limit is tested on either side of
 * its boundary.
 */
#include "tools/services/WqlFilter.h"

#include <gtest/gtest.h>

namespace Velmo::Tools::Services {
namespace {

using ::Velmo::Platform::Json;
using ::Velmo::Platform::ParseJson;

TEST(WqlFilter, ConditionsOnAnInstance) {
    // After JSON unescaping, InstanceName holds single backslashes. The filter text for it holds
    // doubled ones, which the filter's own escape rule reduces again.
    const Json instance = ParseJson(R"({"Name": "WakeOnLAN", "CurrentSetting": "Disable", "Id": 7, "Active": true,
                                        "InstanceName": "ACPI\\PNP0C14\\0_0"})");
    struct Case {
        const char* filter;
        bool matches;
    };
    const Case cases[] = {
        {"Name='WakeOnLAN'", true},
        {"name = \"wakeonlan\"", true},
        {"Name <> 'WakeOnLAN'", false},
        {"Name != 'Other'", true},
        {"Id = 7 AND Active = TRUE", true},
        {"Id = 8 OR CurrentSetting LIKE 'dis%'", true},
        {"Name LIKE 'Wake_nLAN'", true},
        {"Name LIKE '%LAN%' AND (Id = 1 OR Id = 7)", true},
        {"Missing = 'x'", false},
        {"Missing <> 'x'", false},
        {"InstanceName = 'ACPI\\\\PNP0C14\\\\0_0'", true},
        {"Id = -7", false},
    };
    for (const auto& c : cases) {
        auto filter = WqlFilter::Parse(c.filter);
        // A fatal check, because the next line dereferences the filter.
        ASSERT_TRUE(filter) << c.filter;
        EXPECT_EQ(filter->Matches(instance), c.matches) << c.filter;
    }
}

TEST(WqlFilter, TextsThatAreNoConditionAreRefused) {
    for (std::string text : {"", "Name", "Name = ", "Name = 'open", "= 'x'", "Name = 'x' AND", "Name == 'x'",
                             "Name LIKE 5", "(Name = 'x'", "Name = 'x') ", "Id = 1.2.3", "Name = x"})
        EXPECT_FALSE(WqlFilter::Parse(text)) << text;
    // One group more than the parser allows; the 32 groups below are the deepest that pass.
    std::string deep(33, '(');
    deep += "Id = 1" + std::string(33, ')');
    EXPECT_FALSE(WqlFilter::Parse(deep));
    std::string allowed(32, '(');
    allowed += "Id = 1" + std::string(32, ')');
    EXPECT_TRUE(WqlFilter::Parse(allowed));
    // Must fail at the depth limit instead of recursing once per parenthesis.
    EXPECT_FALSE(WqlFilter::Parse(std::string(100000, '(')));
}

}  // namespace
}  // namespace Velmo::Tools::Services

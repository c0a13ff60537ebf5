// The rows hold the properties the lookup and the battery test rely on, each figure recomputed from the
// compiled arrays; and the lookup reads them in its order.
#include "bridge/sdks/battery-table/BatteryCalibrationTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Text.h"

namespace Qx::Bridge::Client::SDKs::DornSDK::Helper {
namespace {

using namespace BatteryCalibrationTable;
using ::Velmo::Platform::Text::AsciiLower;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool HasUpper(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}
bool HasLower(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}
bool HasDash(std::string_view s) { return s.find('-') != std::string_view::npos; }
// Lower-case digits are refused: "22A7" passes and "22a7" does not.
bool IsHexId(std::string_view s) {
    return s.size() == 4 &&
           std::all_of(s.begin(), s.end(), [](char c) { return IsDigit(c) || (c >= 'A' && c <= 'F'); });
}
// Digits at 0 and 1 and a dash at 2, or digits at 0 to 2 and a dash at 3.
bool IsLongOrShortForm(std::string_view s) {
    // The size tests come before the indexing they protect. "12-" passes with three characters,
    // while "123-" needs the fourth to be looked at.
    return s.size() >= 3 && IsDigit(s[0]) && IsDigit(s[1]) &&
           (s[2] == '-' || (s.size() >= 4 && IsDigit(s[2]) && s[3] == '-'));
}
std::string WithoutBlanks(std::string_view s) {
    std::string out(s);
    out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
    return out;
}
std::map<std::uint16_t, int> TypeCounts(std::span<const SYSDIAGBATTERIESTYPE> rows) {
    std::map<std::uint16_t, int> counts;
    // A missing key starts at 0, and a type without rows gets no entry. Comparing the whole map
    // therefore also proves that no other type occurs.
    for (const auto& row : rows) ++counts[row.Type];
    return counts;
}

TEST(BatteryCalibrationTable, TheCodeOnlyRowsHaveTheirShape) {
    const auto rows = SysDiagsManufacturerOnlyType;
    // Fatal, so a table of the wrong size stops the test here.
    ASSERT_EQ(rows.size(), 93u);
    std::set<std::string_view> codes;
    // The minimum starts above the expected lengths and the maximum at zero, so the first row sets
    // both.
    std::size_t shortest = 100, longest = 0;
    int withoutDash = 0, mixedCase = 0;
    std::vector<std::string_view> zeroFirst, digitFirst;
    for (const auto& row : rows) {
        EXPECT_EQ(row.SystemID, DontCare);
        codes.insert(row.ManufacturerName);
        shortest = std::min(shortest, row.ManufacturerName.size());
        longest = std::max(longest, row.ManufacturerName.size());
        // The bool adds 0 or 1, which makes the sum a count of rows.
        withoutDash += !HasDash(row.ManufacturerName);
        mixedCase += HasUpper(row.ManufacturerName) && HasLower(row.ManufacturerName);
        if (row.ManufacturerName[0] == '0') zeroFirst.push_back(row.ManufacturerName);
        if (IsDigit(row.ManufacturerName[0]) && row.ManufacturerName[0] != '0')
            digitFirst.push_back(row.ManufacturerName);
    }
    // As many distinct codes as rows means that no code is repeated in the same spelling.
    EXPECT_EQ(codes.size(), 93u);
    EXPECT_EQ(shortest, 3u);
    EXPECT_EQ(longest, 11u);
    EXPECT_EQ(withoutDash, 6);
    EXPECT_EQ(mixedCase, 1);
    // The three counts add up to the 93 rows: 25 + 29 + 39.
    EXPECT_EQ(TypeCounts(rows), (std::map<std::uint16_t, int>{{1, 25}, {2, 29}, {3, 39}}));
    // Fatal because the next line reads element 0.
    ASSERT_EQ(zeroFirst.size(), 1u);
    EXPECT_FALSE(IsLongOrShortForm(zeroFirst[0]));
    EXPECT_EQ(digitFirst.size(), 1u);
}

TEST(BatteryCalibrationTable, TheSystemRowsHaveTheirShape) {
    const auto rows = SysDiagsBatteriesType;
    ASSERT_EQ(rows.size(), 2706u);
    EXPECT_EQ(rows[0].SystemID, DontCare);
    EXPECT_EQ(rows[0].Type, 1);

    std::set<std::string_view> ids, codes;
    std::map<std::string_view, int> runs;  // runs per code
    std::vector<std::size_t> runLengths;
    std::map<std::string_view, std::set<std::uint16_t>> typesOfCode;
    std::map<std::pair<std::string_view, std::string_view>, std::vector<std::uint16_t>> pairs;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        // Row 0 is the wildcard. Its identifier is not hexadecimal, so it is kept out of both the
        // form check and the set of identifiers.
        if (i > 0) {
            EXPECT_TRUE(IsHexId(row.SystemID)) << i;
            ids.insert(row.SystemID);
        }
        EXPECT_FALSE(HasLower(row.ManufacturerName)) << i;
        codes.insert(row.ManufacturerName);
        // A run is a stretch of neighbouring rows with the same code. The test for i == 0 comes
        // first so that rows[i - 1] is never read before the start.
        if (i == 0 || rows[i - 1].ManufacturerName != row.ManufacturerName) {
            ++runs[row.ManufacturerName];
            // Starts at zero because the increment below also counts the row that opens the run.
            runLengths.push_back(0);
        }
        ++runLengths.back();
        typesOfCode[row.ManufacturerName].insert(row.Type);
        // Types are appended in row order, so the front of each list is the one a lookup of that
        // pair would reach first within this array.
        pairs[{row.ManufacturerName, row.SystemID}].push_back(row.Type);
    }
    EXPECT_EQ(ids.size(), 199u);
    EXPECT_EQ(codes.size(), 44u);
    // One run per code means that all rows of a code stand together.
    EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](const auto& r) { return r.second == 1; }));
    EXPECT_EQ(*std::min_element(runLengths.begin(), runLengths.end()), 1u);
    EXPECT_EQ(*std::max_element(runLengths.begin(), runLengths.end()), 324u);
    // Nearly all of the 44 codes have rows of more than one type, so for them the code alone can't
    // settle the answer.
    EXPECT_EQ(std::count_if(typesOfCode.begin(), typesOfCode.end(), [](const auto& c) { return c.second.size() > 1; }),
              41);
    // 940 + 354 + 1412 gives the 2706 rows.
    EXPECT_EQ(TypeCounts(rows), (std::map<std::uint16_t, int>{{1, 940}, {2, 354}, {3, 1412}}));

    int repeatedPairs = 0, excessRows = 0, differingPairs = 0;
    for (const auto& [pair, types] : pairs) {
        if (types.size() < 2) continue;
        ++repeatedPairs;
        // Counts the rows beyond the first: a pair held by three rows adds 2.
        excessRows += static_cast<int>(types.size()) - 1;
        // The set drops equal types, so only pairs whose rows disagree are counted.
        differingPairs += std::set<std::uint16_t>(types.begin(), types.end()).size() > 1;
    }
    EXPECT_EQ(repeatedPairs, 415);
    EXPECT_EQ(excessRows, 573);
    // For these 28 pairs the row order decides the result, so sorting or regrouping the rows could
    // change what the lookup returns.
    EXPECT_EQ(differingPairs, 28);

    int sameWithoutBlanks = 0, withoutDash = 0;
    for (auto a = codes.begin(); a != codes.end(); ++a) {
        withoutDash += !HasDash(*a);
        // Starting b after a compares each two codes once and no code with itself.
        for (auto b = std::next(a); b != codes.end(); ++b) sameWithoutBlanks += WithoutBlanks(*a) == WithoutBlanks(*b);
    }
    EXPECT_EQ(sameWithoutBlanks, 1);
    EXPECT_EQ(withoutDash, 2);
}

TEST(BatteryCalibrationTable, OnlyTheWildcardRowsCodeIsInBothArraysEvenIgnoringCase) {
    std::set<std::string> codeOnly;
    // Lower-cased on both sides, so codes that differ only in case would count as shared.
    for (const auto& row : SysDiagsManufacturerOnlyType) codeOnly.insert(AsciiLower(row.ManufacturerName));
    std::set<std::string_view> shared;
    for (const auto& row : SysDiagsBatteriesType)
        if (codeOnly.count(AsciiLower(row.ManufacturerName))) shared.insert(row.ManufacturerName);
    // The set keeps the spelling of the system rows, so it can be compared directly with row 0's
    // code.
    EXPECT_EQ(shared, std::set<std::string_view>{SysDiagsBatteriesType[0].ManufacturerName});
    EXPECT_EQ(SysDiagsBatteriesType[0].ManufacturerName[0], '0');
}

TEST(BatteryCalibrationTable, TheCodeOnlyRowsAnswerFirstIgnoringCase) {
    EXPECT_EQ(FindType("SNY", "22A7"), 2);
    // The same row must answer in either case.
    EXPECT_EQ(FindType("sny", "22A7"), 2);
    EXPECT_EQ(FindType("dYN-rX40", "22A7"), 3);  // the mixed-case row
    // A trailing blank is part of the code and is not trimmed.
    EXPECT_EQ(FindType("SNY ", "22A7"), TypeNotFound);
    // The wildcard row's code is in both arrays; the code-only row (type 2) answers, not the wildcard (1).
    EXPECT_EQ(FindType("0SM-LX2", "0000"), 2);
}

TEST(BatteryCalibrationTable, TheSystemRowsAnswerByCodeAndIdentifierFirstRowFirst) {
    EXPECT_EQ(FindType("GPW-SGK", "22A7"), 1);
    EXPECT_EQ(FindType("gpw-sgk", "22A7"), 1);
    EXPECT_EQ(FindType("GPW-SGK", "FFFF"), TypeNotFound);  // no row of that machine, no wildcard of that code
    // A pair with rows of differing types: the first row in row order answers.
    EXPECT_EQ(FindType("SDI-E7SX", "34DB"), 3);
    // The same code as above with another identifier gives another type.
    EXPECT_EQ(FindType("SDI-E7SX", "C6FD"), 1);
    // Codes that differ only by the blanks around the dash are two codes.
    EXPECT_EQ(FindType("DYN-HB30", "22A7"), 3);
    // Here the blank makes the lookup miss, although the spelling without it has a row for this
    // machine.
    EXPECT_EQ(FindType("DYN-HB 30", "22A7"), TypeNotFound);
    // No row has an empty code, so an empty one falls through both arrays.
    EXPECT_EQ(FindType("", "22A7"), TypeNotFound);
}

}  // namespace
}  // namespace Qx::Bridge::Client::SDKs::DornSDK::Helper

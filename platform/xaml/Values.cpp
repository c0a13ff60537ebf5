/*
 * Converts the plain values to and from their markup text. The parsers split or scan the text,
 * turn the pieces into numbers and pick a layout by how many there are; a count or character that
 * does not fit throws std::invalid_argument. The writers emit the longest of the accepted forms,
 * so a colour is written with its alpha and a thickness with four numbers.
 */
#include "platform/xaml/Values.h"

#include <cctype>
#include <charconv>
#include <vector>

#include "platform/json/Json.h"

namespace Velmo::Platform::Xaml {

namespace Detail {
bool AsciiEqualsIgnoreCase(std::string_view a, std::string_view b) {
    // Equal lengths are what keep b[i] in range below. The casts to unsigned char matter because
    // std::tolower is undefined for negative char values.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Gives the whole text as a number or nothing: " 13 " gives 13, while "13x", an empty text and a
// value too large for long long give nullopt.
std::optional<long long> ParseDecimal(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    // std::from_chars does not accept a leading plus sign, so it is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}
}  // namespace Detail

int Detail::HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

namespace {

// Commas and spaces both separate, and empty pieces are skipped, so "1, 2" gives two numbers
// although two separators stand between them. At least one number is required; how many are
// acceptable is left to the caller.
std::vector<double> ParseNumbers(std::string_view text, const char* what) {
    std::vector<double> out;
    std::size_t start = 0;
    for (;;) {
        auto comma = text.find_first_of(", ", start);
        auto item = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (!item.empty()) out.push_back(ParseMarkupDouble(item));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (out.empty()) throw std::invalid_argument(std::string("'") + std::string(text) + "' is not a " + what + ".");
    return out;
}

std::string Join(std::initializer_list<double> values) {
    std::string s;
    for (double v : values) {
        if (!s.empty()) s += ',';
        s += JsNumberText(v);
    }
    return s;
}
}  // namespace

double ParseMarkupDouble(std::string_view text) {
    std::string s(text);
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // strtod stops at the first character it cannot use, so the end must be the end of the text:
    // "12px" is refused instead of read as 12.
    if (s.empty() || end != s.c_str() + s.size()) throw std::invalid_argument("'" + s + "' is not a number.");
    return v;
}

std::string Color::ToString() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string s = "#";
    for (std::uint8_t byte : {A, R, G, B}) {
        // High half first, then low: 127 is 7 * 16 + 15 and gives "7F".
        s += digits[byte >> 4];
        s += digits[byte & 15];
    }
    return s;
}

Color Color::Parse(std::string_view text) {
    struct Named {
        std::string_view name;
        Color color;
    };
    static constexpr Named named[] = {
        {"Transparent", Colors::Transparent},
        {"Black", Colors::Black},
        {"White", Colors::White},
        {"Red", {255, 255, 0, 0}},
        {"Green", {255, 0, 128, 0}},
        {"Blue", {255, 0, 0, 255}},
        {"Gray", {255, 128, 128, 128}},
        {"LightGray", {255, 211, 211, 211}},
    };
    // Names are tried first and need no '#'; letter case does not matter.
    for (const auto& n : named)
        if (Detail::AsciiEqualsIgnoreCase(n.name, text)) return n.color;
    auto fail = [&] { return std::invalid_argument("'" + std::string(text) + "' is not a colour."); };
    if (text.size() < 2 || text[0] != '#') throw fail();
    std::string_view digits = text.substr(1);
    // The digits are all checked before the count picks a layout, so byte and nibble only index
    // digits that exist.
    std::vector<int> d;
    for (char c : digits) {
        int v = Detail::HexDigitValue(c);
        if (v < 0) throw fail();
        d.push_back(v);
    }
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(d[i] * 16 + d[i + 1]); };
    // Multiplying by 17 doubles the digit: A is 10, and 10 * 17 = 170 = 0xAA. So "#F00" equals
    // "#FF0000".
    auto nibble = [&](std::size_t i) { return static_cast<std::uint8_t>(d[i] * 17); };
    switch (d.size()) {
        case 8:
            return {byte(0), byte(2), byte(4), byte(6)};
        case 6:
            // Without alpha digits the colour is opaque.
            return {255, byte(0), byte(2), byte(4)};
        case 4:
            return {nibble(0), nibble(1), nibble(2), nibble(3)};
        case 3:
            return {255, nibble(0), nibble(1), nibble(2)};
        default:
            throw fail();
    }
}

std::string Thickness::ToString() const { return Join({Left, Top, Right, Bottom}); }

Thickness Thickness::Parse(std::string_view text) {
    auto n = ParseNumbers(text, "thickness");
    if (n.size() == 1) return Uniform(n[0]);
    // Two numbers are horizontal then vertical: "1,2" gives left 1, top 2, right 1, bottom 2.
    // Three match no form and throw.
    if (n.size() == 2) return {n[0], n[1], n[0], n[1]};
    if (n.size() == 4) return {n[0], n[1], n[2], n[3]};
    throw std::invalid_argument("'" + std::string(text) + "' is not a thickness.");
}

void CornerRadius::Validate() const {
    for (double v : {TopLeft, TopRight, BottomRight, BottomLeft})
        if (std::isnan(v) || v < 0)
            throw std::invalid_argument("A corner radius must be a number that is not negative. (Parameter 'value')");
}

std::string CornerRadius::ToString() const { return Join({TopLeft, TopRight, BottomRight, BottomLeft}); }

CornerRadius CornerRadius::Parse(std::string_view text) {
    // Takes one or four numbers; the two-number form of a thickness has no meaning for corners and
    // is refused.
    auto n = ParseNumbers(text, "corner radius");
    if (n.size() == 1) return Uniform(n[0]);
    if (n.size() == 4) return {n[0], n[1], n[2], n[3]};
    throw std::invalid_argument("'" + std::string(text) + "' is not a corner radius.");
}

}  // namespace Velmo::Platform::Xaml

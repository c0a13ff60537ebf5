/*
 * Parses and writes JSON and converts between the text forms around it: JavaScript number text,
 * Base64, hex, UTF-8 and UTF-16. Both parsers scan the nesting depth first and only then hand the
 * text to the library; one throws JsonParseError, the other returns nothing. DumpJs walks a value
 * recursively and writes strings and floating-point numbers by its own rules, leaving other
 * scalars to the library. The Unicode functions share one decoder, which turns invalid bytes into
 * U+FFFD, so they agree on how a damaged text is read. No function here keeps state between calls.
 */
#include "platform/json/Json.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Velmo::Platform {

namespace {
// Outside input may nest arrays and objects without end; the parser and every copy of its value recurse,
// so a text nested deeper than any reply or message of the system is refused before it is parsed.
constexpr std::size_t kMaxDepth = 512;

// The byte at which the nesting first exceeds the limit, if it does.
std::optional<std::size_t> TooDeepAt(std::string_view text) {
    // Brackets inside strings do not count, so quotes and backslash escapes are tracked: in "a\"["
    // the escaped quote does not end the string and the bracket is skipped.
    std::size_t depth = 0;
    bool inString = false, escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A stray closing bracket at depth 0 is passed over, which keeps the unsigned depth
            // from wrapping; the parser rejects such text later.
            --depth;
        }
    }
    return std::nullopt;
}
}  // namespace

Json ParseJson(std::string_view text) {
    if (auto at = TooDeepAt(text)) throw JsonParseError(*at);
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        throw JsonParseError(e.byte);
    } catch (const Json::out_of_range&) {
        // A number beyond a double's range ("1e500"): the library reports it apart, quoting the number and
        // without its position.
        throw JsonParseError(0);
    }
}

// Returns null both for a missing key and for a value that is not an object. The pointer refers
// into the object, so it is valid only while the object lives and the member is not removed or
// moved.
const Json* FindMember(const Json& object, std::string_view key) noexcept {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<Json> TryParseJson(std::string_view text) noexcept {
    if (TooDeepAt(text)) return std::nullopt;
    try {
        // The last argument turns off exceptions for syntax errors, which come back as a discarded
        // value instead; the catch below handles whatever is still thrown.
        Json j = Json::parse(text.begin(), text.end(), nullptr, false);
        if (j.is_discarded()) return std::nullopt;
        return j;
    } catch (...) {
        return std::nullopt;
    }
}

std::string JsNumberText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Negative zero compares equal to 0 too, so it loses its sign here.
    if (value == 0) return "0";
    char buf[64];
    // Without a precision, to_chars gives the fewest digits that read back as the same double: 150
    // becomes "1.5e+02", which splits into the digits "15" and the exponent 2.
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, r.ptr);
    auto epos = sci.find('e');
    std::string mant = sci.substr(0, epos);
    int exp = std::stoi(sci.substr(epos + 1));
    std::string sign;
    if (mant[0] == '-') {
        sign = "-";
        mant.erase(0, 1);
    }
    std::string digits;
    for (char c : mant)
        if (c != '.') digits += c;
    const int k = static_cast<int>(digits.size());
    const int n = exp + 1;  // value = 0.digits * 10^n
    std::string out;
    // The four layouts depend on the digit count k and the point's place n. 150 has k=2, n=3 and
    // gets one zero appended; 12.5 has n=2 and is split after "12"; 0.00125 has n=-2 and gets two
    // zeros after "0."; 1e21 has n=22 and stays "1e+21".
    if (k <= n && n <= 21) {
        out = digits + std::string(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out = digits.substr(0, static_cast<std::size_t>(n)) + "." + digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out = "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
    } else {
        out = digits.substr(0, 1);
        if (k > 1) out += "." + digits.substr(1);
        out += (n - 1) < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(n - 1));
    }
    return sign + out;
}

namespace {
// A text as JSON writes it. Plain ASCII, the common case, is escaped here in one pass, block by block into
// room made for the worst case (every byte as \u00XX); any other text goes through the library, which also
// replaces invalid UTF-8.
void DumpText(const std::string& text, std::string& out) {
    static constexpr char Hex[] = "0123456789abcdef";
    constexpr std::size_t Block = 1024, Widest = 6;
    const std::size_t begin = out.size();
    std::size_t used = begin;
    // The condition admits at == 0 for an empty text, so the opening quote is still written; the
    // break at the end stops a text whose length is an exact multiple of the block.
    for (std::size_t at = 0; at <= text.size(); at += Block) {
        const std::size_t end = std::min(text.size(), at + Block);
        out.resize(used + 2 + (end - at) * Widest);  // with both quotes
        // Taken anew for each block, because the resize above may have moved the buffer.
        char* const start = out.data();
        char* p = start + used;
        if (at == 0) *p++ = '"';
        for (std::size_t i = at; i < end; ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c >= 0x80) {
                // Drops everything written for this text, opening quote included, since the
                // library writes the whole string again.
                out.resize(begin);
                out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
                return;
            }
            if (c >= 0x20 && c != '"' && c != '\\') {
                *p++ = static_cast<char>(c);
                continue;
            }
            *p++ = '\\';
            switch (c) {
                case '"':
                case '\\':
                    *p++ = static_cast<char>(c);
                    break;
                case '\b':
                    *p++ = 'b';
                    break;
                case '\f':
                    *p++ = 'f';
                    break;
                case '\n':
                    *p++ = 'n';
                    break;
                case '\r':
                    *p++ = 'r';
                    break;
                case '\t':
                    *p++ = 't';
                    break;
                default:
                    *p++ = 'u';
                    *p++ = '0';
                    *p++ = '0';
                    *p++ = Hex[c >> 4];
                    *p++ = Hex[c & 0xF];
            }
        }
        used = static_cast<std::size_t>(p - start);
        if (end == text.size()) break;
    }
    // Cuts off the unused worst-case room and leaves one byte for the closing quote.
    out.resize(used + 1);
    out[used] = '"';
}

void Dump(const Json& j, std::string& out) {
    switch (j.type()) {
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (!first) out += ',';
                first = false;
                DumpText(it.key(), out);
                out += ':';
                Dump(it.value(), out);
            }
            out += '}';
            break;
        }
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& v : j) {
                if (!first) out += ',';
                first = false;
                Dump(v, out);
            }
            out += ']';
            break;
        }
        // Whole values lose their fraction here: 1.0 is written as 1, where the library would
        // write 1.0. NaN and the infinities have no JSON form and become null.
        case Json::value_t::number_float: {
            double d = j.get<double>();
            out += std::isfinite(d) ? JsNumberText(d) : "null";
            break;
        }
        case Json::value_t::binary:
            out += "null";
            break;
        case Json::value_t::string:
            DumpText(j.get_ref<const std::string&>(), out);
            break;
        // Integers, booleans and null take the library's own text.
        default:
            out += j.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}
}  // namespace

std::string DumpJs(const Json& j) {
    std::string out;
    Dump(j, out);
    return out;
}

static constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace {
unsigned Byte(char c) { return static_cast<unsigned char>(c); }
}  // namespace

// Each three bytes form a 24-bit number that is cut into four 6-bit indexes; a remainder of one or
// two bytes is filled with zero bits and padded with "=". The single byte "M" (0x4D) gives the
// indexes 19 and 16, so "TQ==".
std::string Base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap for texts shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (Byte(bytes[i]) << 16) | (Byte(bytes[i + 1]) << 8) | Byte(bytes[i + 2]);
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += kB64[v & 63];
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = Byte(bytes[i]) << 16;
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (Byte(bytes[i]) << 16) | (Byte(bytes[i + 1]) << 8);
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Blanks and line breaks are ignored, and what remains must come in groups of four. An empty text
// decodes to an empty string, which differs from the nullopt of a malformed one.
std::optional<std::string> Base64Decode(std::string_view text) noexcept {
    auto val = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string clean;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') clean += c;
    if (clean.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(clean.size() / 4 * 3);
    for (std::size_t i = 0; i < clean.size(); i += 4) {
        int a = val(clean[i]), b = val(clean[i + 1]);
        if (a < 0 || b < 0) return std::nullopt;
        bool last = i + 4 == clean.size();
        // -2 marks padding and -1 a bad character. Padding counts only in the last group, and a
        // padded third place requires a padded fourth: "TQ==" gives "M", while "TQ=x" is refused.
        int c = clean[i + 2] == '=' && last ? -2 : val(clean[i + 2]);
        int d = clean[i + 3] == '=' && last ? -2 : val(clean[i + 3]);
        if (c == -1 || d == -1 || (c == -2 && d != -2)) return std::nullopt;
        const unsigned v = static_cast<unsigned>((a << 18) | (b << 12) | ((c < 0 ? 0 : c) << 6) | (d < 0 ? 0 : d));
        out += static_cast<char>((v >> 16) & 0xFF);
        if (c >= 0) out += static_cast<char>((v >> 8) & 0xFF);
        if (d >= 0) out += static_cast<char>(v & 0xFF);
    }
    return out;
}

// Pairs hex digits of either case into bytes and skips spaces and commas wherever they stand, so
// "4D,5a" gives "MZ". A character of another kind or an odd number of digits gives nullopt.
std::optional<std::string> HexDecode(std::string_view text) noexcept {
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    // Holds the first digit of a pair until the second arrives; -1 means that no digit is waiting.
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == ',') continue;
        int v = val(c);
        if (v < 0) return std::nullopt;
        if (high < 0) {
            high = v;
        } else {
            out += static_cast<char>((high << 4) | v);
            high = -1;
        }
    }
    if (high >= 0) return std::nullopt;
    return out;
}

namespace {
// Decodes one code point from UTF-8 at i; invalid sequences yield U+FFFD and consume one byte.
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
    // The caller must pass i below the size of s. Each path moves i forward by at least one byte,
    // so the loops that call this end.
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    std::size_t len = 0;
    char32_t cp = 0, min = 0;
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    // The sequence is cut off by the end of the text; checking first keeps the loop below inside
    // it.
    if (i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (std::size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Refuses values written with more bytes than they need, such as C0 80 for 0, along with
    // surrogates and values past the Unicode range.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

// The lead byte carries the length and the top bits, and each following byte six more: U+20AC
// becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // Enough room for any input, as no sequence gives more UTF-16 units than it has bytes.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = DecodeUtf8(text, i);
        if (cp >= 0x10000) {
            // Code points past 0xFFFF become a surrogate pair: U+1F600 leaves 0xF600, whose upper
            // bits give D83D and whose low ten bits give DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate joins with a low one directly after it, and the extra ++i skips that
        // second half; a surrogate without its partner becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// Gives the length Utf8ToUtf16 would produce without building the text; each invalid byte that the
// decoder replaces counts as one unit.
std::size_t Utf16Length(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size();) n += DecodeUtf8(text, i) >= 0x10000 ? 2u : 1u;
    return n;
}

// Valid text comes back unchanged. The result can be longer than the input, because one invalid
// byte becomes the three bytes of U+FFFD.
std::string SanitizeUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) AppendUtf8(out, DecodeUtf8(text, i));
    return out;
}

}  // namespace Velmo::Platform

/*
 * Serves whole-file text reads, writes, appends and existence checks to the JavaScript, confined
 * to the local folder. Each file call first passes its name through InLocalFolder, which rejects
 * unusable names by way of PathInFolder and pairs the folder with a "/"-separated name; the
 * ConfinedFolder then does the work and the promise is resolved last. Failures are thrown, and
 * reach the caller as rejections under the prefixes given in Register. Reads also pass through
 * DecodeText, so the JavaScript gets UTF-8 whatever the file's byte-order mark says.
 */
#include "framework/settings/RNFileSystemModule.h"

#include <stdexcept>

#include <fmt/format.h>

#include "platform/core/ConfinedFolder.h"
#include "platform/json/Json.h"
#include "platform/winrt/ApplicationData.h"

namespace QX::AppFramework::RNFileSystem {

namespace WinRT = ::Velmo::Platform::WinRT;

namespace {

constexpr const char* Prefix = "QX.AppFramework.RNFileSystem.RNFileSystemModule";

std::filesystem::path LocalFolder() { return WinRT::ApplicationData::Current()->LocalFolder().Path(); }

// The local folder and the JavaScript's file name in it, with "/" between its parts. Every file call goes
// through ConfinedFolder, so no link, FIFO or device in the local folder leads anywhere else or blocks.
struct LocalName {
    ::Velmo::Platform::ConfinedFolder folder;
    std::string name;
};
// PathInFolder is called for its checks alone and its result is dropped. It must run before folder
// is moved into the ConfinedFolder. "sub\b.txt" comes out as the name "sub/b.txt".
LocalName InLocalFolder(std::string_view fileName) {
    auto folder = LocalFolder();
    RNFileSystemModule::PathInFolder(folder, fileName);  // refuses names that leave the folder
    std::string name(fileName);
    for (auto& c : name)
        if (c == '\\') c = '/';
    return {::Velmo::Platform::ConfinedFolder(std::move(folder)), std::move(name)};
}

// Values beyond U+10FFFF and surrogate values become U+FFFD, so a damaged UTF-32 unit cannot leave
// half a pair in the text.
void AppendCodePoint(std::u16string& out, std::uint32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // U+1F600 leaves 0xF600: the upper bits give 0xD83D and the lower ten bits 0xDE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

}  // namespace

// Judges the name as text, without looking at the disk; links are left to ConfinedFolder.
std::filesystem::path RNFileSystemModule::PathInFolder(const std::filesystem::path& folder, std::string_view fileName) {
    // A C path ends at the first NUL, so "a\0b" would otherwise open "a".
    if (fileName.find('\0') != std::string_view::npos) throw std::invalid_argument("Illegal characters in path.");
    std::string name(fileName);
    for (auto& c : name)
        if (c == '\\') c = '/';
    // Joining a rooted path with "/" discards the folder on its left, so it has to be refused
    // before the join. A drive prefix is checked by hand, since POSIX takes "C:/x.txt" for a
    // relative name.
    const bool rooted = !name.empty() && name[0] == '/';
    const bool driveQualified = name.size() >= 2 && name[1] == ':';
    if (rooted || driveQualified)
        throw std::invalid_argument(fmt::format(
            "The file name '{}' is not allowed: it must be relative to the local folder.", std::string(fileName)));
    std::filesystem::path rel(name);
    // Whole parts are compared: "a..b" passes, while "sub/../x" is refused even though it would
    // end inside the folder.
    for (const auto& part : rel)
        if (part == "..")
            throw std::invalid_argument(fmt::format(
                "The file name '{}' is not allowed: it must not leave the local folder.", std::string(fileName)));
    // Joining an empty path would add a trailing separator, so the folder is returned as it is.
    return name.empty() ? folder : folder / rel;
}

std::string RNFileSystemModule::DecodeText(std::string_view b) {
    // The step through uint8_t matters where char is signed: 0xFF would otherwise widen to
    // 0xFFFFFFFF.
    auto u8 = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[i])); };
    auto starts = [&](std::initializer_list<std::uint8_t> bom) {
        if (b.size() < bom.size()) return false;
        std::size_t i = 0;
        for (auto x : bom)
            if (u8(i++) != x) return false;
        return true;
    };
    std::u16string text;
    // UTF-32 must be tried before UTF-16, because the mark FF FE 00 00 also starts with the UTF-16
    // mark FF FE.
    if (starts({0xFF, 0xFE, 0x00, 0x00}) || starts({0x00, 0x00, 0xFE, 0xFF})) {
        const bool little = u8(0) == 0xFF;
        std::size_t i = 4;
        for (; i + 4 <= b.size(); i += 4) {
            std::uint32_t cp =
                little ? (u8(i) | u8(i + 1) << 8 | u8(i + 2) << 16 | static_cast<std::uint32_t>(u8(i + 3)) << 24)
                       : (static_cast<std::uint32_t>(u8(i)) << 24 | u8(i + 1) << 16 | u8(i + 2) << 8 | u8(i + 3));
            AppendCodePoint(text, cp);
        }
        // One to three bytes left over make a single U+FFFD.
        if (i < b.size()) text.push_back(u'\uFFFD');
        return ::Velmo::Platform::Utf16ToUtf8(text);
    }
    if (starts({0xFF, 0xFE}) || starts({0xFE, 0xFF})) {
        const bool little = u8(0) == 0xFF;
        std::size_t i = 2;
        // Units are copied unchecked, surrogates included; pairs are joined, and lone halves
        // replaced, in the conversion to UTF-8.
        for (; i + 2 <= b.size(); i += 2)
            text.push_back(static_cast<char16_t>(little ? (u8(i) | u8(i + 1) << 8) : (u8(i) << 8 | u8(i + 1))));
        if (i < b.size()) text.push_back(u'\uFFFD');
        return ::Velmo::Platform::Utf16ToUtf8(text);
    }
    if (starts({0xEF, 0xBB, 0xBF})) b.remove_prefix(3);
    return ::Velmo::Platform::SanitizeUtf8(b);
}

// The constant's path is taken once here, whereas file calls ask for the local folder each time.
RNFileSystemModule::RNFileSystemModule() : documentDirectoryPath_(LocalFolder().string()) {}

void RNFileSystemModule::Register(Common::ModuleBuilder<RNFileSystemModule>& m) {
    m.Initializer(&RNFileSystemModule::Initialize);
    m.Constants([module = m.ModulePtr()](React::ConstantWriter& w) {
        w.Write("DocumentDirectoryPath", module->DocumentDirectoryPath());
    });
    m.Promise("readFile", &RNFileSystemModule::ReadFile, fmt::format("{} ReadFile error", Prefix));
    m.Promise("writeFile", &RNFileSystemModule::WriteFile, fmt::format("{} WriteFile error", Prefix));
    m.Promise("appendFile", &RNFileSystemModule::AppendFile, fmt::format("{} AppendFile error", Prefix));
    m.Promise("exists", &RNFileSystemModule::Exists, fmt::format("{} Exists error", Prefix));
}

void RNFileSystemModule::Initialize(const React::ReactContext& context) { _reactContext = context; }

void RNFileSystemModule::ReadFile(std::string fileName, React::ReactPromise<std::string> promise) {
    auto local = InLocalFolder(fileName);
    promise.Resolve(DecodeText(local.folder.ReadFile(local.name)));
}

void RNFileSystemModule::WriteFile(std::string fileName, std::string content, React::ReactPromise<void> promise) {
    // Replaced whole through a temporary file and a rename: a failure never leaves it truncated or half written.
    auto local = InLocalFolder(fileName);
    local.folder.WriteFile(local.name, content);
    promise.Resolve();
}

void RNFileSystemModule::AppendFile(std::string fileName, std::string content, React::ReactPromise<void> promise) {
    auto local = InLocalFolder(fileName);
    local.folder.AppendFile(local.name, content);
    promise.Resolve();
}

void RNFileSystemModule::Exists(std::string fileName, React::ReactPromise<bool> promise) {
    // A folder, a path that cannot be inspected or nothing at all: false, without failing. A link or a
    // special file is refused.
    auto local = InLocalFolder(fileName);
    promise.Resolve(local.folder.IsFile(local.name));
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return Common::ProviderOf<RNFileSystemModule>("QX.AppFramework.RNFileSystem.ReactPackageProvider");
}

}  // namespace QX::AppFramework::RNFileSystem

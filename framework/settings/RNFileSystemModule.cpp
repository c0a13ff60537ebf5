#include "framework/settings/RNFileSystemModule.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include "platform/core/AtomicFile.h"
#include "platform/json/Json.h"
#include "platform/winrt/ApplicationData.h"

namespace QX::AppFramework::RNFileSystem {

namespace WinRT = ::Velmo::Platform::WinRT;

namespace {

constexpr const char* Prefix = "QX.AppFramework.RNFileSystem.RNFileSystemModule";

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The platform's messages for the failures a file call meets.
[[noreturn]] void ThrowFileError(int err, const std::filesystem::path& path, bool missingMeansFolder = false) {
    switch (err) {
        case ENOENT:
            if (missingMeansFolder)
                throw FileError(fmt::format("Could not find a part of the path '{}'.", path.string()));
            throw FileError(fmt::format("Could not find file '{}'.", path.string()));
        case ENOTDIR:
            throw FileError(fmt::format("Could not find a part of the path '{}'.", path.string()));
        case EACCES:
        case EPERM:
        case EISDIR:
            throw FileError(fmt::format("Access to the path '{}' is denied.", path.string()));
        case ENAMETOOLONG:
            throw FileError(fmt::format("The path '{}' is too long.", path.string()));
        default:
            throw FileError(fmt::format("{}: '{}'", std::system_category().message(err), path.string()));
    }
}

std::filesystem::path LocalFolder() { return WinRT::ApplicationData::Current()->LocalFolder().Path(); }

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

void WriteAll(int fd, std::string_view data, const std::filesystem::path& path) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ThrowFileError(errno, path);
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

void AppendCodePoint(std::u16string& out, std::uint32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

}  // namespace

std::filesystem::path RNFileSystemModule::PathInFolder(const std::filesystem::path& folder, std::string_view fileName) {
    if (fileName.find('\0') != std::string_view::npos) throw std::invalid_argument("Illegal characters in path.");
    std::string name(fileName);
    for (auto& c : name)
        if (c == '\\') c = '/';
    const bool rooted = !name.empty() && name[0] == '/';
    const bool driveQualified = name.size() >= 2 && name[1] == ':';
    if (rooted || driveQualified)
        throw std::invalid_argument(fmt::format(
            "The file name '{}' is not allowed: it must be relative to the local folder.", std::string(fileName)));
    std::filesystem::path rel(name);
    for (const auto& part : rel)
        if (part == "..")
            throw std::invalid_argument(fmt::format(
                "The file name '{}' is not allowed: it must not leave the local folder.", std::string(fileName)));
    return name.empty() ? folder : folder / rel;
}

std::string RNFileSystemModule::DecodeText(std::string_view b) {
    auto u8 = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[i])); };
    auto starts = [&](std::initializer_list<std::uint8_t> bom) {
        if (b.size() < bom.size()) return false;
        std::size_t i = 0;
        for (auto x : bom)
            if (u8(i++) != x) return false;
        return true;
    };
    std::u16string text;
    if (starts({0xFF, 0xFE, 0x00, 0x00}) || starts({0x00, 0x00, 0xFE, 0xFF})) {
        const bool little = u8(0) == 0xFF;
        std::size_t i = 4;
        for (; i + 4 <= b.size(); i += 4) {
            std::uint32_t cp =
                little ? (u8(i) | u8(i + 1) << 8 | u8(i + 2) << 16 | static_cast<std::uint32_t>(u8(i + 3)) << 24)
                       : (static_cast<std::uint32_t>(u8(i)) << 24 | u8(i + 1) << 16 | u8(i + 2) << 8 | u8(i + 3));
            AppendCodePoint(text, cp);
        }
        if (i < b.size()) text.push_back(u'\uFFFD');
        return ::Velmo::Platform::Utf16ToUtf8(text);
    }
    if (starts({0xFF, 0xFE}) || starts({0xFE, 0xFF})) {
        const bool little = u8(0) == 0xFF;
        std::size_t i = 2;
        for (; i + 2 <= b.size(); i += 2)
            text.push_back(static_cast<char16_t>(little ? (u8(i) | u8(i + 1) << 8) : (u8(i) << 8 | u8(i + 1))));
        if (i < b.size()) text.push_back(u'\uFFFD');
        return ::Velmo::Platform::Utf16ToUtf8(text);
    }
    if (starts({0xEF, 0xBB, 0xBF})) b.remove_prefix(3);
    return ::Velmo::Platform::SanitizeUtf8(b);
}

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
    auto path = PathInFolder(LocalFolder(), fileName);
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) ThrowFileError(errno, path);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) ThrowFileError(errno, path);
    if (S_ISDIR(st.st_mode)) ThrowFileError(EISDIR, path);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ThrowFileError(errno, path);
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    promise.Resolve(DecodeText(bytes));
}

void RNFileSystemModule::WriteFile(std::string fileName, std::string content, React::ReactPromise<void> promise) {
    auto path = PathInFolder(LocalFolder(), fileName);
    // A failure never leaves the target truncated or half written.
    try {
        ::Velmo::Platform::WriteFileAtomically(path, content);
    } catch (const ::Velmo::Platform::AtomicFileError& e) {
        const int err = e.code().value();
        switch (e.FailedStep()) {
            case ::Velmo::Platform::AtomicFileError::Step::Create:
                ThrowFileError(err, path, true);
            case ::Velmo::Platform::AtomicFileError::Step::Write:
                ThrowFileError(err, path);
            case ::Velmo::Platform::AtomicFileError::Step::Commit:
                ThrowFileError(err == ENOTDIR ? EISDIR : err, path);
        }
        throw;
    }
    promise.Resolve();
}

void RNFileSystemModule::AppendFile(std::string fileName, std::string content, React::ReactPromise<void> promise) {
    auto path = PathInFolder(LocalFolder(), fileName);
    Fd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (fd.get() < 0) ThrowFileError(errno, path, true);
    WriteAll(fd.get(), content, path);
    if (::close(fd.release()) != 0) ThrowFileError(errno, path);
    promise.Resolve();
}

void RNFileSystemModule::Exists(std::string fileName, React::ReactPromise<bool> promise) {
    auto path = PathInFolder(LocalFolder(), fileName);
    struct stat st {};
    // A folder, a path that cannot be inspected or nothing at all: false, without failing.
    promise.Resolve(::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode));
}

std::shared_ptr<React::IReactPackageProvider> MakeReactPackageProvider() {
    return Common::ProviderOf<RNFileSystemModule>("QX.AppFramework.RNFileSystem.ReactPackageProvider");
}

}  // namespace QX::AppFramework::RNFileSystem

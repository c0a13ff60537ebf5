/*
 * Answers file commands that carry Windows paths by working on a real folder tree, in which each
 * drive is a one-letter folder under the profile's root. Handle parses a request, takes the lock,
 * turns the path into a local one with Resolve, lets a status from the profile override the
 * outcome, and then runs the operation. Operations reply with either a result or an error status.
 * The handlers registered by Install share ownership of the object, so it has to be created
 * through a shared_ptr.
 */
#include "tools/services/SimulatedFileSystem.h"

#include <sys/stat.h>

#include <fcntl.h>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "bridge/RpcClient.h"
#include "bridge/sdks/filesystem/FileSystemEnums.h"

namespace Velmo::Tools::Services {

namespace fs = std::filesystem;

namespace {

using Errors = Qx::Bridge::Client::SDKs::FileSystemSDK::Enums::FileSystemServiceErrors;
using Commands = Qx::Bridge::Client::SDKs::FileSystemSDK::Enums::FileSystemCommands;
using Encoding = Qx::Bridge::Client::SDKs::FileSystemSDK::Enums::TextEncodings;
using Mode = Qx::Bridge::Client::SDKs::FileSystemSDK::Enums::WriteMode;

constexpr std::size_t kMaxPath = 260;  // MAX_PATH, terminator included

// The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be negative
// and count as control characters. Slashes are not listed because Resolve has already split at
// them; a colon after the drive's own is refused.
bool ForbiddenInName(char c) {
    return static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos;
}

// Compares whole components, so /data/root2 is not inside /data/root, as a string prefix test
// would claim. The root itself counts as inside.
bool Within(const fs::path& path, const fs::path& root) {
    // Passing both ends keeps the comparison in bounds when the path is shorter than the root.
    auto [r, p] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return r == root.end();
}

// The entry of `folder` named `name` without regard to case; `name` itself when there is none.
fs::path EntryOf(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    // An exact match wins over one that differs in case. The link itself is examined, not its
    // target, so a dangling link still counts as an entry.
    if (fs::exists(fs::symlink_status(folder / name, ec))) return folder / name;
    // A folder that is missing or unreadable just ends the search. Where several entries differ
    // only in case, the first one the system lists is taken.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (SameName(it->path().filename().string(), name)) return it->path();
    // The name as typed, so a file or folder about to be created gets the caller's spelling.
    return folder / name;
}

// Each byte is its own code point: 0xE9 becomes U+00E9. Without the unsigned cast a signed char
// would widen it to 0xFFE9.
std::string Latin1ToUtf8(std::string_view bytes) {
    std::u16string text;
    for (char b : bytes) text.push_back(static_cast<char16_t>(static_cast<unsigned char>(b)));
    return ::Velmo::Platform::Utf16ToUtf8(text);
}

// Tries the byte-order marks first, then valid UTF-8, and falls back to Latin-1, which accepts any
// bytes. The order matters, since Latin-1 tried earlier would swallow the rest.
std::string DecodeText(const std::string& bytes) {
    auto starts = [&](std::string_view bom) { return bytes.compare(0, bom.size(), bom) == 0; };
    auto utf16 = [&](bool bigEndian) {
        std::u16string text;
        // Starts behind the two-byte mark; an odd byte at the end is dropped.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            // For 41 00 in little-endian order the high byte is the second one, giving 0x0041;
            // big-endian text holds the same letter as 00 41.
            auto hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
            auto lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
            text.push_back(static_cast<char16_t>((hi << 8) | lo));
        }
        return ::Velmo::Platform::Utf16ToUtf8(text);
    };
    if (starts("\xEF\xBB\xBF")) return bytes.substr(3);
    if (starts("\xFF\xFE")) return utf16(false);
    if (starts("\xFE\xFF")) return utf16(true);
    // Bytes that sanitizing leaves unchanged are valid UTF-8 already; this includes an empty file.
    if (::Velmo::Platform::SanitizeUtf8(bytes) == bytes) return bytes;
    return Latin1ToUtf8(bytes);
}

// The bytes of the text in the encoding; a UTF-16 file that starts here gets its byte-order mark.
std::string EncodeText(const std::string& text, Encoding encoding, bool atStart) {
    std::string out;
    switch (encoding) {
        case Encoding::ANSI:
            // Works on UTF-16 units, so a character outside the basic plane becomes two question
            // marks.
            for (char16_t c : ::Velmo::Platform::Utf8ToUtf16(text))
                out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
            return out;
        case Encoding::UTF8:
            return text;
        case Encoding::UTF16:
        case Encoding::UTF16BE: {
            bool big = encoding == Encoding::UTF16BE;
            std::u16string units = ::Velmo::Platform::Utf8ToUtf16(text);
            // Added as an ordinary unit before the split into bytes, so it comes out as FF FE or
            // FE FF in step with the text.
            if (atStart) units.insert(units.begin(), u'\uFEFF');
            for (char16_t c : units) {
                char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
                out.push_back(big ? hi : lo);
                out.push_back(big ? lo : hi);
            }
            return out;
        }
    }
    return out;
}

std::string UtcText(std::chrono::system_clock::time_point t) {
    // Rounds down to whole seconds, so the text carries no fraction.
    return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", std::chrono::floor<std::chrono::seconds>(t));
}

std::chrono::system_clock::time_point FromTimespec(const struct statx_timestamp& ts) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(ts.tv_sec));
}

// Builds the reply for one folder. With listChildren off the node has no "foundSubItems" at all,
// which tells a folder that was not opened from an empty one, whose list is present but empty.
Json DirectoryNode(const fs::path& local, const std::string& display, bool recursive, bool listChildren) {
    Json node{{"path", display}, {"isDirectory", true}};
    if (!listChildren) return node;
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(local, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    // The system lists entries in no fixed order; sorting without regard to case makes replies
    // repeatable.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return FoldCase(a.path().filename().string()) < FoldCase(b.path().filename().string());
    });
    Json items = Json::array();
    for (const auto& entry : entries) {
        std::string childDisplay = display + (display.back() == '\\' ? "" : "\\") + entry.path().filename().string();
        // A link to a folder is listed as a non-folder and not entered, so a link pointing back up
        // the tree cannot cause endless recursion.
        if (entry.is_directory(ec) && !entry.is_symlink(ec))
            items.push_back(DirectoryNode(entry.path(), childDisplay, recursive, recursive));
        else
            items.push_back(Json{{"path", childDisplay}, {"isDirectory", false}});
    }
    node["foundSubItems"] = std::move(items);
    return node;
}

}  // namespace

SimulatedFileSystem::SimulatedFileSystem(const Json& data, const fs::path& profileFolder) {
    const Json* root = ::Velmo::Platform::FindMember(data, "root");
    // The lines below use root without another check, so they rely on BadProfile not returning.
    if (!root || !root->is_string()) BadProfile(Module, "names no \"root\" folder");
    std::error_code ec;
    // Made canonical because Resolve compares it with paths whose links are already resolved. It
    // must be set before the "objects" loop, which calls Resolve.
    root_ = fs::canonical(profileFolder / root->get<std::string>(), ec);
    if (ec || !fs::is_directory(root_)) BadProfile(Module, "\"root\" is not a folder");
    // Stays an empty object when the profile has no "objects", so later lookups work without a
    // special case.
    objects_ = Json::object();
    if (auto objects = data.find("objects"); objects != data.end()) {
        if (!objects->is_object()) BadProfile(Module, "\"objects\" is not an object of paths");
        for (const auto& [path, entry] : objects->items()) {
            auto resolved = Resolve(path);
            if (!std::holds_alternative<Resolved>(resolved) || !entry.is_object())
                BadProfile(Module, "\"objects\" names a path it cannot serve: " + path);
            // The result is dropped here; the call runs at load, and Handle and Copy read the
            // status again for each request.
            ProfileStatus(entry);
            // Keyed by the resolved, case-folded path, so c:/Temp/../A.txt and C:\a.txt find the
            // same entry.
            objects_[std::get<Resolved>(resolved).folded] = entry;
        }
    }
}

std::variant<std::int32_t, SimulatedFileSystem::Resolved> SimulatedFileSystem::Resolve(
    const std::optional<std::string>& windowsPath) const {
    if (!windowsPath || windowsPath->empty()) return Errors::PathNullError;
    const std::string& text = *windowsPath;
    // Counted in UTF-16 units: 259 pass, 260 do not.
    if (::Velmo::Platform::Utf16Length(text) >= kMaxPath) return Errors::MaxPathError;
    // C: alone is accepted, but C:name without a separator is not, nor are network or relative
    // paths.
    bool drive = text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
                 (text.size() == 2 || text[2] == '\\' || text[2] == '/');
    if (!drive) return Errors::PathNotAllowedError;
    std::vector<std::string> parts;
    std::size_t start = 2;
    // An end at the text's length moves start one past it, which ends the loop; a bare C: makes
    // one pass with an empty part.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\\/", start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        start = end + 1;
        // Repeated and trailing separators vanish here.
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // Going up from the drive root stays at the drive root.
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        if (std::any_of(part.begin(), part.end(), ForbiddenInName)) return Errors::PathNotAllowedError;
        parts.push_back(std::move(part));
    }
    Resolved out;
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    out.display = std::string(1, letter) + ":\\";
    out.local = root_ / std::string(1, letter);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The display path keeps the caller's spelling while the local one follows the names found
        // on disk.
        out.display += (i ? "\\" : "") + parts[i];
        out.local = EntryOf(out.local, parts[i]);
    }
    out.folded = FoldCase(out.display);
    std::error_code ec;
    // Resolves links in the part that exists and keeps the rest, so a file yet to be created
    // passes while a link leading out of the root is refused. The unresolved local path is what
    // callers get, so Delete can still act on a link itself.
    fs::path real = fs::weakly_canonical(out.local, ec);
    if (ec || !Within(real, root_)) return Errors::PathNotAllowedError;
    return out;
}

ServiceReply SimulatedFileSystem::CheckPathExists(const Resolved& path) {
    std::error_code ec;
    // A missing path is a successful reply of false here, not an error status as in the other
    // operations.
    return ResultReply(fs::exists(path.local, ec));
}

ServiceReply SimulatedFileSystem::ReadTextFile(const Resolved& path) {
    std::error_code ec;
    if (!fs::exists(path.local, ec)) return StatusReply(Errors::PathNotFoundError);
    if (!fs::is_regular_file(path.local, ec)) return StatusReply(Errors::NotAFileError);
    std::ifstream in(path.local, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // Catches a file that could not be opened. An empty file marks only the string stream as
    // failed, so it still reads as empty text.
    if (!in.good() && !in.eof()) return StatusReply(Errors::FileReadError);
    return ResultReply(DecodeText(bytes.str()));
}

ServiceReply SimulatedFileSystem::WriteTextFile(const Resolved& path, const Json& request) {
    auto contents = TextMember(request, "writeContents");
    if (!contents) return StatusReply(Errors::WriteContentsEmptyError);
    auto encoding = IntMember(request, "encoding");
    // Checked as a number before the cast below, so EncodeText is not handed a value outside these
    // four.
    if (!encoding || (*encoding != 0 && *encoding != 2 && *encoding != 4 && *encoding != 8))
        return StatusReply(Errors::TextEncodingNullError);
    auto mode = IntMember(request, "writeMode");
    if (!mode || (*mode != 0 && *mode != 2)) return StatusReply(Errors::WriteModeNullError);
    std::error_code ec;
    // Missing parent folders are reported, not created.
    if (!fs::is_directory(path.local.parent_path(), ec)) return StatusReply(Errors::ParentPathNotFoundError);
    if (fs::is_directory(path.local, ec)) return StatusReply(Errors::NotAFileError);
    bool append = static_cast<Mode>(*mode) == Mode::Append;
    // Has to be worked out before the file is opened, because opening creates or empties it.
    // Appending to a missing or empty file counts as the start and gets a byte-order mark;
    // appending to existing text does not, or a mark would land in its middle.
    bool atStart = !append || !fs::exists(path.local, ec) || fs::file_size(path.local, ec) == 0;
    std::ofstream out(path.local, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    out << EncodeText(*contents, static_cast<Encoding>(*encoding), atStart);
    // Closing flushes the buffer, so a failure that appears only then is seen by the check below.
    out.close();
    if (!out) return StatusReply(Errors::FileWriteError);
    return ResultReply(true);
}

ServiceReply SimulatedFileSystem::EnumerateDirectory(const Resolved& path, const Json& request) {
    std::error_code ec;
    if (!fs::exists(path.local, ec)) return StatusReply(Errors::PathNotFoundError);
    if (!fs::is_directory(path.local, ec)) return StatusReply(Errors::NotADirectoryError);
    bool recursive = request.value("doRecursiveSearch", false);
    return ResultReply(DirectoryNode(path.local, path.display, recursive, true));
}

// Handle has already resolved the source and applied its profile status; the destination goes
// through the same two steps here. Handle's lock is still held.
ServiceReply SimulatedFileSystem::Copy(const Resolved& source, const Json& request, bool directory) {
    auto target = Resolve(TextMember(request, "dstpath"));
    if (auto* status = std::get_if<std::int32_t>(&target)) return StatusReply(*status);
    const Resolved& dst = std::get<Resolved>(target);
    if (auto it = objects_.find(dst.folded); it != objects_.end())
        if (auto status = ProfileStatus(*it)) return StatusReply(*status);
    std::error_code ec;
    if (!fs::exists(source.local, ec)) return StatusReply(Errors::PathNotFoundError);
    if (directory && !fs::is_directory(source.local, ec)) return StatusReply(Errors::NotADirectoryError);
    if (!directory && !fs::is_regular_file(source.local, ec)) return StatusReply(Errors::NotAFileError);
    if (!fs::is_directory(dst.local.parent_path(), ec)) return StatusReply(Errors::ParentPathNotFoundError);
    if (directory) {
        // The added backslash keeps siblings apart: copying C:\A to C:\AB is allowed, copying it
        // to C:\A\B is refused.
        if (dst.folded == source.folded || dst.folded.rfind(source.folded + "\\", 0) == 0)
            return StatusReply(Errors::PathNotAllowedError);  // into itself
        // An existing destination folder is merged into: files of the same name are overwritten
        // and others stay. Links are copied as links.
        fs::copy(source.local, dst.local,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks,
                 ec);
    } else {
        // The destination must name the new file itself; a folder is not taken as a place to put
        // it in.
        if (fs::is_directory(dst.local, ec)) return StatusReply(Errors::NotAFileError);
        fs::copy_file(source.local, dst.local, fs::copy_options::overwrite_existing, ec);
    }
    if (ec) return StatusReply(Errors::InternalError);
    return ResultReply(true);
}

ServiceReply SimulatedFileSystem::GetFileSystemObject(const Resolved& path) {
    std::error_code ec;
    if (!fs::exists(path.local, ec)) return StatusReply(Errors::PathNotFoundError);
    if (!fs::is_regular_file(path.local, ec)) return StatusReply(Errors::NotAFileError);
    struct statx st {};
    // Called directly because std::filesystem offers no creation time.
    if (::statx(AT_FDCWD, path.local.c_str(), 0, STATX_BTIME | STATX_MTIME | STATX_SIZE, &st) != 0)
        return StatusReply(Errors::FileReadError);
    auto modified = FromTimespec(st.stx_mtime);
    // Not all file systems record a creation time; the mask tells whether it was filled in, and
    // otherwise the modification time stands in.
    auto created = (st.stx_mask & STATX_BTIME) ? FromTimespec(st.stx_btime) : modified;
    // Version and certificate subject come from the profile, not from the file, and are empty when
    // it has no entry for the path.
    Json known = objects_.value(path.folded, Json::object());
    return ResultReply(Json{{"fileVersion", known.value("fileVersion", "")},
                            {"fileSize", std::to_string(st.stx_size)},
                            {"creationDate", UtcText(created)},
                            {"modifiedDate", UtcText(modified)},
                            {"certSubject", known.value("certSubject", "")}});
}

ServiceReply SimulatedFileSystem::CreateFolder(const Resolved& path) {
    std::error_code ec;
    // Creating a folder that exists succeeds, so the call can be repeated.
    if (fs::is_directory(path.local, ec)) return ResultReply(true);
    if (fs::exists(path.local, ec)) return StatusReply(Errors::NotADirectoryError);
    if (!fs::is_directory(path.local.parent_path(), ec)) return StatusReply(Errors::ParentPathNotFoundError);
    if (!fs::create_directory(path.local, ec)) return StatusReply(Errors::InternalError);
    return ResultReply(true);
}

ServiceReply SimulatedFileSystem::Delete(const Resolved& path, const Json& request) {
    std::error_code ec;
    // Looks at the link, not its target, so a dangling link can be deleted, and a link to a folder
    // is removed below without touching what the folder holds.
    if (!fs::exists(fs::symlink_status(path.local, ec))) return StatusReply(Errors::PathNotFoundError);
    if (!fs::is_directory(fs::symlink_status(path.local, ec))) {
        fs::remove(path.local, ec);
    } else if (request.value("deleteParentObject", false)) {
        // The display path of a bare drive, such as C:\, is the only one with three characters.
        if (path.display.size() == 3) return StatusReply(Errors::PathNotAllowedError);  // a drive stays
        fs::remove_all(path.local, ec);
    } else {  // the folder stays, what it holds goes
        for (fs::directory_iterator it(path.local, ec), end; !ec && it != end; it.increment(ec))
            fs::remove_all(it->path(), ec);
    }
    if (ec) return StatusReply(Errors::InternalError);
    return ResultReply(true);
}

ServiceReply SimulatedFileSystem::Handle(std::uint32_t command, const std::string& message) {
    auto request = ParseRequest(message);
    if (!request) return StatusReply(Errors::InternalError);
    // Held until the reply is built, so checks and the disk changes that depend on them are not
    // interleaved with another command on this object.
    std::lock_guard lock(mutex_);
    // The path is checked before the command number, so a bad path is reported even for a command
    // that is not known.
    auto resolved = Resolve(TextMember(*request, "path"));
    if (auto* status = std::get_if<std::int32_t>(&resolved)) return StatusReply(*status);
    const Resolved& path = std::get<Resolved>(resolved);
    // A status set in the profile ends the request before the disk is touched, which lets a
    // profile force a failure for a path that would otherwise work.
    if (auto it = objects_.find(path.folded); it != objects_.end())
        if (auto status = ProfileStatus(*it)) return StatusReply(*status);
    switch (static_cast<Commands>(command)) {
        case Commands::CheckPathExist:
            return CheckPathExists(path);
        case Commands::ReadTextFile:
            return ReadTextFile(path);
        case Commands::WriteTextFile:
            return WriteTextFile(path, *request);
        case Commands::EnumerateDirectory:
            return EnumerateDirectory(path, *request);
        case Commands::CopyDirectory:
            return Copy(path, *request, true);
        case Commands::GetFileSystemObject:
            return GetFileSystemObject(path);
        case Commands::CreateFolder:
            return CreateFolder(path);
        case Commands::DeleteFileSystemObject:
            return Delete(path, *request);
        case Commands::Copyfile:
            return Copy(path, *request, false);
    }
    return StatusReply(Errors::FunctionNotFoundError);
}

// Registers one handler for each command; a command added to the switch in Handle needs an entry
// here too, or this method registers no handler for it.
void SimulatedFileSystem::Install(NativeRpc::ServiceHost& host) {
    for (Commands command : {Commands::CheckPathExist, Commands::ReadTextFile, Commands::WriteTextFile,
                             Commands::EnumerateDirectory, Commands::CopyDirectory, Commands::GetFileSystemObject,
                             Commands::CreateFolder, Commands::DeleteFileSystemObject, Commands::Copyfile}) {
        auto id = static_cast<std::uint32_t>(command);
        host.On(std::string(Module), id,
                [self = shared_from_this(), id](const std::string& message, const NativeRpc::ProgressSink&) {
                    return self->Handle(id, message);
                });
    }
}

namespace {
void InstallFileSystem(const ServiceContext& context) {
    std::make_shared<SimulatedFileSystem>(context.Data, context.ProfileFolder)->Install(context.Host);
}
}  // namespace

// Ties the service name to its endpoint and to the function that builds and installs it from a
// profile.
VELMO_SIMULATED_SERVICE("FileSystemService", Qx::Bridge::Client::RpcClient::SysInfoEndpoint, &InstallFileSystem);

}  // namespace Velmo::Tools::Services

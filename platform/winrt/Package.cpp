/*
 * Works out which package the process belongs to by validating the Identity element of a manifest,
 * and derives the publisher id and family name from it. Current and HasIdentity share one
 * mutex-guarded state: the first call loads it through DefaultFolder and FromFolder, and later
 * calls reuse the stored package or the stored reason for its absence. FromFolder itself touches
 * no shared state and can be called on any folder. The test hooks overwrite or clear the shared
 * state under the same mutex.
 */
#include "platform/winrt/Package.h"

#include <nettle/sha2.h>
#include <pugixml.hpp>

#include <charconv>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/json/Json.h"

namespace Velmo::Platform::WinRT {
namespace {

constexpr std::string_view ManifestFileName = "AppxManifest.xml";

std::string_view LocalName(const char* qualified) {
    std::string_view name(qualified);
    // Drops a namespace prefix, so both "Identity" and "x:Identity" give "Identity"; the namespace
    // itself is not compared.
    if (auto colon = name.find(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
    return name;
}

pugi::xml_node ChildByLocalName(pugi::xml_node parent, std::string_view name) {
    for (auto child : parent.children())
        if (child.type() == pugi::node_element && LocalName(child.name()) == name) return child;
    return {};
}

// Package names: 3 to 50 of A-Z, a-z, 0-9, '.' and '-'. This also keeps the family name safe as a folder name.
bool IsValidName(std::string_view name) {
    if (name.size() < 3 || name.size() > 50) return false;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// "Major.Minor.Build.Revision", each a decimal number up to 65535.
std::optional<PackageVersion> ParseVersion(std::string_view text) {
    std::uint16_t parts[4]{};
    for (int i = 0; i < 4; ++i) {
        // The first three parts must end at a dot and the fourth takes all the rest. "1.2.3" fails
        // because no dot follows the 3, and "1.2.3.4.5" fails because the last part is "4.5",
        // whose dot is not a digit.
        auto end = i < 3 ? text.find('.') : text.size();
        if (end == std::string_view::npos || end == 0) return std::nullopt;
        auto part = text.substr(0, end);
        for (char c : part)
            if (c < '0' || c > '9') return std::nullopt;
        // The target is 16 bits wide, so from_chars reports 65536 as out of range instead of
        // wrapping it to 0.
        auto r = std::from_chars(part.data(), part.data() + part.size(), parts[i]);
        if (r.ec != std::errc{} || r.ptr != part.data() + part.size()) return std::nullopt;
        text.remove_prefix(i < 3 ? end + 1 : end);
    }
    return PackageVersion{parts[0], parts[1], parts[2], parts[3]};
}

std::optional<ProcessorArchitecture> ParseArchitecture(std::string_view text) {
    // pugixml gives an empty string for a missing attribute, so a manifest without an architecture
    // counts as neutral.
    if (text.empty() || text == "neutral") return ProcessorArchitecture::Neutral;
    if (text == "x86") return ProcessorArchitecture::X86;
    if (text == "x64") return ProcessorArchitecture::X64;
    if (text == "arm") return ProcessorArchitecture::Arm;
    if (text == "arm64") return ProcessorArchitecture::Arm64;
    if (text == "x86a64") return ProcessorArchitecture::X86OnArm64;
    return std::nullopt;
}

struct CurrentState {
    std::mutex mutex;
    bool loaded = false;
    std::optional<Package> package;
    std::string reason;
};

// Created once and never destroyed, so it outlives every caller at exit.
CurrentState& State() {
    static CurrentState* state = new CurrentState;
    return *state;
}

// The caller must hold the state's mutex. Only NoPackageIdentityError is kept as an answer; any
// other exception leaves loaded false, so the next call tries again.
void LoadLocked(CurrentState& s) {
    if (s.loaded) return;
    try {
        s.package = Package::FromFolder(Package::DefaultFolder());
    } catch (const NoPackageIdentityError& e) {
        s.package.reset();
        s.reason = e.Reason();
    }
    s.loaded = true;
}

}  // namespace

// Members are initialized in the order the class declares them, and that order matters: the
// publisher id is computed from publisher_, since the parameter has already been moved from, and
// the family name needs both name_ and publisherId_.
PackageId::PackageId(std::string name, std::string publisher, PackageVersion version,
                     ProcessorArchitecture architecture)
    : name_(std::move(name)),
      publisher_(std::move(publisher)),
      publisherId_(PublisherIdOf(publisher_)),
      familyName_(name_ + "_" + publisherId_),
      version_(version),
      architecture_(architecture) {}

std::string PackageId::PublisherIdOf(std::string_view publisher) {
    std::u16string utf16 = Utf8ToUtf16(publisher);
    std::string bytes;
    bytes.reserve(utf16.size() * 2);
    for (char16_t unit : utf16) {
        // Low byte first, whatever the machine's own byte order: 'C' (U+0043) becomes 43 00.
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    sha256_ctx sha;
    sha256_init(&sha);
    sha256_update(&sha, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&sha, sizeof digest, digest);
    std::uint64_t v = 0;
    // The first digest byte ends up in the top 8 bits, which the encoding below reads first.
    for (int i = 0; i < 8; ++i) v = (v << 8) | digest[i];
    static constexpr char Alphabet[] = "0123456789abcdefghjkmnpqrstvwxyz";
    std::string id(13, '0');
    // 65 bits: the 64 of v followed by one zero bit, five bits per character from the top.
    for (std::size_t i = 0; i < 12; ++i) id[i] = Alphabet[(v >> (59 - 5 * i)) & 31];
    // The twelve characters before this one use shifts 59 down to 4, which leaves the low 4 bits.
    // Doubling them appends the zero bit: 0xF becomes index 30, the letter 'y'.
    id[12] = Alphabet[(v & 0xF) << 1];
    return id;
}

NoPackageIdentityError::NoPackageIdentityError(const std::string& reason)
    : std::runtime_error("The process has no package identity: " + reason), reason_(reason) {}

Package::Package(PackageId id, std::filesystem::path installedLocation)
    : id_(std::move(id)), installedLocation_(std::move(installedLocation)) {}

std::filesystem::path Package::DefaultFolder() {
    // A variable that is set but empty counts as unset.
    if (const char* dir = std::getenv("VELMO_PACKAGE_DIR"); dir && *dir) return dir;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path();
}

Package Package::FromFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::path location = folder;
    if (!folder.empty()) {
        auto absolute = std::filesystem::absolute(folder, ec);
        if (!ec) {
            // Resolves links and dots while accepting a path whose tail does not exist. If that
            // fails the absolute path is used, and if even that cannot be formed, the folder as
            // given.
            auto canonical = std::filesystem::weakly_canonical(absolute, ec);
            location = ec ? absolute : canonical;
        }
    }
    auto manifest = location / ManifestFileName;
    std::string where = std::string(ManifestFileName) + " in " + location.string();
    // With an error code the check returns false instead of throwing, so a folder that cannot be
    // searched is reported as having no manifest.
    if (!std::filesystem::is_regular_file(manifest, ec)) throw NoPackageIdentityError("no " + where);

    pugi::xml_document doc;
    auto parsed = doc.load_file(manifest.c_str());
    if (!parsed) throw NoPackageIdentityError(where + " is not valid XML (" + parsed.description() + ")");
    auto root = doc.document_element();
    // An XML document without a root element gives a null node with an empty name, which fails
    // here as well.
    if (LocalName(root.name()) != "Package") throw NoPackageIdentityError(where + " has no Package element");
    auto identity = ChildByLocalName(root, "Identity");
    if (!identity) throw NoPackageIdentityError(where + " has no Identity element");

    // Missing attributes read as empty strings, so the checks below cover absent and malformed
    // values alike.
    std::string name = identity.attribute("Name").value();
    std::string publisher = identity.attribute("Publisher").value();
    if (!IsValidName(name)) throw NoPackageIdentityError(where + " has no valid Identity Name");
    if (publisher.empty()) throw NoPackageIdentityError(where + " has no Identity Publisher");
    auto version = ParseVersion(identity.attribute("Version").value());
    if (!version) throw NoPackageIdentityError(where + " has no valid Identity Version");
    auto architecture = ParseArchitecture(identity.attribute("ProcessorArchitecture").value());
    if (!architecture) throw NoPackageIdentityError(where + " has no valid Identity ProcessorArchitecture");

    return Package(PackageId(std::move(name), std::move(publisher), *version, *architecture), location);
}

Package Package::Current() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    LoadLocked(s);
    // The exception is built anew for each caller from the stored reason, while a success hands
    // out a copy that a later reset cannot change.
    if (!s.package) throw NoPackageIdentityError(s.reason);
    return *s.package;
}

bool Package::HasIdentity() noexcept {
    try {
        auto& s = State();
        std::lock_guard lock(s.mutex);
        LoadLocked(s);
        return s.package.has_value();
    } catch (...) {
        // Failures other than a missing identity, such as running out of memory, also answer false
        // here, but they are not stored.
        return false;
    }
}

void Package::ResetForTesting() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.loaded = false;
    s.package.reset();
    s.reason.clear();
}

void Package::SetCurrentForTesting(std::optional<Package> package) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Marking the state as loaded keeps the next call from reading the manifest over the
    // replacement, including when the replacement is "no identity".
    s.loaded = true;
    s.package = std::move(package);
    s.reason = s.package ? "" : "identity removed by a test";
}

}  // namespace Velmo::Platform::WinRT

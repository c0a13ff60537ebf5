/*
 * Launches the full-trust program named in the package's AppxManifest.xml, or the in-process
 * companion when the manifest has no such extension. DeclaredProgram searches the manifest and
 * turns the name into a path below the package folder; StartDetached then forks twice and executes
 * it. The grandchild reports a failed start through a pipe, which lets the parent tell a
 * successful exec from an error and throw the reason.
 */
#include "platform/winrt/FullTrustProcessLauncher.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include <pugixml.hpp>

#include "platform/winrt/FullTrustCompanion.h"
#include "platform/winrt/Package.h"

namespace Velmo::Platform::WinRT {

namespace {

// Drops the namespace prefix, which a manifest may choose freely: "desktop:Extension" and
// "Extension" both give "Extension".
std::string_view LocalName(std::string_view qualified) {
    auto colon = qualified.rfind(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// Depth-first search in document order, so the first matching extension wins; an empty node, which
// tests false, means none was found.
pugi::xml_node FindFullTrustExtension(pugi::xml_node node) {
    for (auto child : node.children()) {
        if (LocalName(child.name()) == "Extension" &&
            std::string_view(child.attribute("Category").as_string()) == "windows.fullTrustProcess")
            return child;
        if (auto found = FindFullTrustExtension(child)) return found;
    }
    return {};
}

// A package-relative path written with either separator; it must stay inside the package.
std::filesystem::path PackageRelative(const std::filesystem::path& folder, std::string text) {
    for (auto& c : text)
        if (c == '\\') c = '/';
    std::filesystem::path rel(text);
    // The slashes are unified by now, so is_absolute catches both "/x" and "\x". The colon test is
    // needed for "C:\x", which a POSIX path takes for a relative name.
    if (text.empty() || rel.is_absolute() || (text.size() > 1 && text[1] == ':'))
        throw std::runtime_error("The package's full-trust program must be named relative to the package folder.");
    // Compares whole components, so "a/../b.exe" is refused even though it would end up inside,
    // while a file named "..b.exe" passes.
    for (const auto& part : rel)
        if (part == "..")
            throw std::runtime_error("The package's full-trust program must be inside the package folder.");
    return folder / rel;
}

void WriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // A write may take only part of the data, so the loop advances by what was written and
        // repeats a call that a signal interrupted.
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

}  // namespace

std::optional<std::filesystem::path> FullTrustProcessLauncher::DeclaredProgram(
    const std::filesystem::path& packageFolder) {
    auto manifest = packageFolder / "AppxManifest.xml";
    pugi::xml_document doc;
    auto result = doc.load_file(manifest.c_str());
    if (!result) throw std::runtime_error("The package manifest cannot be read: " + std::string(result.description()));
    auto extension = FindFullTrustExtension(doc);
    if (!extension) return std::nullopt;
    std::string executable = extension.attribute("Executable").as_string();
    if (executable.empty()) {
        // The extension may leave the program to its application element.
        for (auto app = extension.parent(); app; app = app.parent())
            if (LocalName(app.name()) == "Application") {
                executable = app.attribute("Executable").as_string();
                break;
            }
    }
    // An extension that names no program is an error, unlike a manifest without the extension,
    // which returns nullopt and leads to the companion.
    if (executable.empty()) throw std::runtime_error("The package's full-trust extension names no program.");
    return PackageRelative(packageFolder, executable);
}

void FullTrustProcessLauncher::StartDetached(const std::filesystem::path& program) {
    // Everything the child needs is made before fork: after it only async-signal-safe calls are allowed.
    const std::string path = program.string();
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (devnull < 0) throw std::system_error(errno, std::system_category(), "Cannot open /dev/null");
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        // Saved first, because close may overwrite errno.
        int e = errno;
        ::close(devnull);
        throw std::system_error(e, std::system_category(), "Cannot start the full-trust program");
    }
    pid_t child = ::fork();
    if (child < 0) {
        int e = errno;
        ::close(devnull);
        ::close(report[0]);
        ::close(report[1]);
        throw std::system_error(e, std::system_category(), "Cannot start the full-trust program");
    }
    if (child == 0) {
        // The intermediate child starts the program and leaves at once, so the program is nobody's zombie.
        ::setsid();
        // The program is forked from the session leader and so is not one itself; it cannot gain a
        // controlling terminal just by opening one.
        pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::dup2(devnull, 0);
            ::dup2(2, 1);
            ::execv(argv[0], argv);
            int e = errno;
            WriteAll(report[1], &e, sizeof e);
            ::_exit(127);
        }
        // A failed second fork is reported through the same pipe, since the intermediate child
        // exits with 0 either way.
        if (grandchild < 0) {
            int e = errno;
            WriteAll(report[1], &e, sizeof e);
        }
        ::_exit(0);
    }
    ::close(devnull);
    ::close(report[1]);
    // Our write end had to be closed before this point: the read below sees the end of the pipe
    // only when no process holds a write end any more. The wait is short, as it reaps the
    // intermediate child and not the program.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    // The pipe closes on a successful exec (close-on-exec); a failure sends its errno first.
    int err = 0;
    ssize_t n;
    while ((n = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {}
    ::close(report[0]);
    // A read of 0 bytes means the exec succeeded. A full int is the child's errno, for example
    // ENOENT when the program file does not exist.
    if (n == static_cast<ssize_t>(sizeof err))
        throw std::system_error(err, std::system_category(), "Cannot start the full-trust program " + path);
}

std::shared_ptr<AsyncAction> FullTrustProcessLauncher::LaunchFullTrustProcessForCurrentAppAsync() {
    return AsyncAction::Run([] {
        auto folder = Package::Current().InstalledLocation().Path();
        if (auto program = DeclaredProgram(folder))
            StartDetached(*program);
        else
            FullTrustCompanion::Start();
    });
}

}  // namespace Velmo::Platform::WinRT

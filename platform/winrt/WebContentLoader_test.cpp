/*
 * Exercises the default loader against a temporary web folder, then swaps in a loader that gives a
 * fixed answer. Both tests go through Get, which waits for the operation and turns a
 * WebContentError into text, so success and failure compare as plain strings. The installed loader
 * is process-wide, hence the second test removes its own at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/winrt/WebContentLoader.h"
#include "testing/TestSupport.h"

using namespace Velmo::Platform::WinRT;

namespace {
// The body, or "error: <message>".
std::string Get(const std::string& address) {
    auto op = WebContentLoader::Current()->GetStringAsync(Uri(address));
    // Waiting first means GetResults is asked only once the outcome is there. Exceptions other
    // than WebContentError pass through and fail the test.
    op->Future().wait();
    try {
        return op->GetResults();
    } catch (const WebContentError& e) {
        return std::string("error: ") + e.what();
    }
}
}  // namespace

TEST(WebContentLoader, TheDefaultServesTheWebFolderAndReachesNoOtherHost) {
    Velmo::Testing::TempDir web;
    std::filesystem::create_directories(web.Path() / "cdn.example.com" / "icons");
    std::ofstream(web.Path() / "cdn.example.com" / "icons" / "a.svg") << "<svg/>";
    // The link's target lies within the same host folder, so a refusal below is due to the link
    // itself.
    std::filesystem::create_symlink(web.Path() / "cdn.example.com" / "icons" / "a.svg",
                                    web.Path() / "cdn.example.com" / "link.svg");
    Velmo::Testing::EnvVar dir("VELMO_WEB_DIR", web.Str());

    // Upper case, the port, the query and the fragment must all drop out to reach the file.
    EXPECT_EQ(Get("https://CDN.example.com:443/icons/a.svg?v=2#top"), "<svg/>");
    EXPECT_EQ(Get("http://user@cdn.example.com/icons/a.svg"), "<svg/>");
    EXPECT_EQ(Get("https://cdn.example.com/icons/b.svg"),
              "error: https://cdn.example.com/icons/b.svg answered 404 (Not Found).");
    // A folder exists at this path, yet it is answered like a missing file.
    EXPECT_EQ(Get("https://cdn.example.com/icons"), "error: https://cdn.example.com/icons answered 404 (Not Found).");
    EXPECT_EQ(Get("https://other.example.com/icons/a.svg"),
              "error: The host of https://other.example.com/icons/a.svg could not be reached.");
    // Nothing outside the host's folder: no way up, no links.
    EXPECT_EQ(Get("https://cdn.example.com/../cdn.example.com/icons/a.svg").rfind("error: ", 0), 0u);
    // Here the host itself is "..", which is refused before any folder is opened.
    EXPECT_EQ(Get("https://../cdn.example.com/icons/a.svg").rfind("error: ", 0), 0u);
    EXPECT_EQ(Get("https://cdn.example.com/link.svg").rfind("error: ", 0), 0u);
    // The scheme alone decides this one; the host and file do exist.
    EXPECT_EQ(Get("ftp://cdn.example.com/icons/a.svg").rfind("error: ", 0), 0u);

    Velmo::Testing::EnvVar unset("VELMO_WEB_DIR", std::nullopt);
    EXPECT_EQ(Get("https://cdn.example.com/icons/a.svg"),
              "error: The host of https://cdn.example.com/icons/a.svg could not be reached.");
}

TEST(WebContentLoader, AnInstalledLoaderServesUntilRemoved) {
    struct Fixed final : WebContentLoader {
        std::shared_ptr<AsyncOperation<std::string>> GetStringAsync(const Uri& uri) override {
            auto op = AsyncOperation<std::string>::Create();
            op->SetResult("fixed " + uri.AbsoluteUri());
            op->SetResult("second");  // the first result wins
            return op;
        }
    };
    WebContentLoader::SetCurrent(std::make_shared<Fixed>());
    EXPECT_EQ(Get("https://a.example/x"), "fixed https://a.example/x");
    WebContentLoader::SetCurrent(nullptr);
    // Only the difference is checked, so the outcome does not hinge on what VELMO_WEB_DIR holds.
    EXPECT_NE(Get("https://a.example/x"), "fixed https://a.example/x");
}

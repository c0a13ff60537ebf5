// The credential locker, the web authentication broker, Windows Hello availability, the SMBIOS serial
// number and URIs.
#include <sqlite3.h>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <iterator>
#include <regex>
#include <thread>

#include "platform/json/MachineProfile.h"
#include "platform/winrt/KeyCredentialManager.h"
#include "platform/winrt/PackageTestScope.h"
#include "platform/winrt/PasswordVault.h"
#include "platform/winrt/PlatformErrors.h"
#include "platform/winrt/SmbiosInformation.h"
#include "platform/winrt/WebAuthenticationBroker.h"
#include "platform/winrt/testhelper/ProbeProcess.h"
#include "platform/winrt/testhelper/TestEnvironment.h"

namespace Velmo::Platform::WinRT {
namespace {

using Testing::Probe;
using Testing::ScopedEnv;
using Testing::TempFolder;

// Binary mode keeps the bytes as stored, which the search for a password needs. A file that cannot
// be opened reads as an empty string.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Keeps only the nine permission bits, without the file type. EXPECT is used because ASSERT cannot
// return from a function with a result; if stat fails, the zeroed structure yields 0.
unsigned ModeOf(const std::filesystem::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
}

// A machine profile for the scope's life.
class ProfileScope {
public:
    // The initialiser of env_ reads folder_, so folder_ has to stay declared first. The file is
    // written in the body, after the variable already names it.
    explicit ProfileScope(const std::string& json)
        : env_(MachineProfileVariable, (folder_.Path() / "p.json").string()) {
        std::ofstream(folder_.Path() / "p.json") << json;
    }

private:
    TempFolder folder_;
    ScopedEnv env_;
};

// Gives each test a package with its own data folder and a separate temporary folder for keys, so
// vault and key file are found under different roots.
class PasswordVaultTest : public ::testing::Test {
protected:
    std::filesystem::path VaultFile() const { return package.DataFolder() / "Credentials" / "vault.db"; }
    std::filesystem::path KeyFile() const {
        return keys.Path() / "keys" / (Package::Current().Id().FamilyName() + ".vaultkey");
    }

    Testing::PackageTestScope package;
    TempFolder keys;
    // Must come after keys, whose path it reads while being constructed.
    ScopedEnv keyDir{"VELMO_KEY_DIR", (keys.Path() / "keys").string()};
};

// A credential is identified by resource and user name together, compared with case: adding
// "r"/"u" again replaces the password, "U" is a separate entry, and "R" finds nothing.
TEST_F(PasswordVaultTest, StoresReplacesRetrievesExactlyAndRemoves) {
    PasswordVault vault;
    vault.Add(PasswordCredential("r", "u", "first"));
    vault.Add(PasswordCredential("r", "u", "second"));
    vault.Add(PasswordCredential("r", "U", "other"));
    EXPECT_EQ(vault.Retrieve("r", "u").Password(), "second");
    EXPECT_EQ(vault.Retrieve("r", "U").Password(), "other");
    EXPECT_THROW(vault.Retrieve("R", "u"), ElementNotFoundError);
    vault.Remove(vault.Retrieve("r", "u"));
    EXPECT_THROW(vault.Retrieve("r", "u"), ElementNotFoundError);
    // Removing an absent credential is an error rather than a silent success, even though the
    // argument itself is well formed.
    EXPECT_THROW(vault.Remove(PasswordCredential("r", "u", "x")), ElementNotFoundError);
    EXPECT_EQ(vault.Retrieve("r", "U").Password(), "other");
}

TEST_F(PasswordVaultTest, EmptyTextsAreIncorrectParameters) {
    PasswordVault vault;
    // Caught by hand because the message matters here as well as the type; the later cases check
    // only the type.
    try {
        PasswordCredential("", "u", "p");
        FAIL();
    } catch (const InvalidParameterError& e) {
        EXPECT_STREQ(e.what(), "The parameter is incorrect.");
    }
    EXPECT_THROW(PasswordCredential("r", "", "p"), InvalidParameterError);
    EXPECT_THROW(PasswordCredential("r", "u", ""), InvalidParameterError);
    EXPECT_THROW(vault.Retrieve("", "u"), InvalidParameterError);
    EXPECT_THROW(vault.Retrieve("r", ""), InvalidParameterError);
}

TEST_F(PasswordVaultTest, NoFileHoldsThePasswordAndEachIsPrivate) {
    // Ends in a non-ASCII letter, so the search also covers text of more than one byte per
    // character.
    const std::string password = "s3cret-\u03a9";
    PasswordVault().Add(PasswordCredential("r", "u", password));
    std::vector<std::filesystem::path> files;
    // Walks both roots completely, so side files that the database or the key store leaves behind
    // are searched too.
    for (const auto& root : {package.DataFolder(), keys.Path()})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            if (entry.is_regular_file()) files.push_back(entry.path());
    // Without these two checks the search below would pass on an empty list.
    ASSERT_THAT(files, ::testing::Contains(VaultFile()));
    ASSERT_THAT(files, ::testing::Contains(KeyFile()));
    for (const auto& f : files) EXPECT_EQ(ReadAll(f).find(password), std::string::npos) << f;
    // Files are readable and writable by their owner alone; their folders add the owner's search
    // bit, hence 0700.
    EXPECT_EQ(ModeOf(VaultFile()), 0600u);
    EXPECT_EQ(ModeOf(KeyFile()), 0600u);
    EXPECT_EQ(ModeOf(VaultFile().parent_path()), 0700u);
    EXPECT_EQ(ModeOf(KeyFile().parent_path()), 0700u);
}

// A second process shares no memory with this one, so the password can come only from the two
// files it is given.
TEST_F(PasswordVaultTest, ANewProcessReadsTheCredentialBack) {
    PasswordVault().Add(PasswordCredential("r", "u", "s3cret-\u03a9"));
    Probe probe({"vault", VaultFile().string(), KeyFile().string(), "r", "u"});
    EXPECT_EQ(probe.ReadAll(), "s3cret-\u03a9");
    EXPECT_EQ(probe.Wait(), 0);
}

// Loosens one file at a time and restores it before the next step, so each refusal has a single
// cause; the successful read in the middle proves that restoring the modes is enough.
TEST_F(PasswordVaultTest, FilesOthersMayReadOrThatAreLinksAreRefused) {
    PasswordVault vault;
    vault.Add(PasswordCredential("r", "u", "p"));
    ::chmod(VaultFile().c_str(), 0644);
    EXPECT_THROW(vault.Retrieve("r", "u"), AccessDeniedError);
    EXPECT_THROW(vault.Add(PasswordCredential("r", "u", "p")), AccessDeniedError);
    ::chmod(VaultFile().c_str(), 0600);
    ::chmod(KeyFile().c_str(), 0640);
    EXPECT_THROW(vault.Retrieve("r", "u"), AccessDeniedError);
    ::chmod(KeyFile().c_str(), 0600);
    EXPECT_EQ(vault.Retrieve("r", "u").Password(), "p");

    // The link leads to the genuine key, whose mode the rename leaves at 0600, so the link itself
    // is the only thing left to refuse.
    auto real = KeyFile().string() + ".real";
    std::filesystem::rename(KeyFile(), real);
    std::filesystem::create_symlink(real, KeyFile());
    EXPECT_THROW(vault.Retrieve("r", "u"), AccessDeniedError);
}

TEST_F(PasswordVaultTest, ASealedPasswordOpensOnlyUnderItsOwnNames) {
    PasswordVault vault;
    vault.Add(PasswordCredential("bank", "alice", "p"));
    vault.Add(PasswordCredential("mail", "alice", "q"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(VaultFile().c_str(), &db), SQLITE_OK);
    // Nonce and sealed bytes are copied as a pair and still fit each other; only the resource name
    // of the row differs from the one they were sealed under.
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE credentials SET (nonce, sealed) = (SELECT nonce, sealed FROM credentials "
                           "WHERE resource = 'bank') WHERE resource = 'mail'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // Were the names not part of the sealing, this would return "p", the password stored for the
    // other resource.
    EXPECT_THROW(vault.Retrieve("mail", "alice"), std::runtime_error);
    EXPECT_EQ(vault.Retrieve("bank", "alice").Password(), "p");
}

class BrokerTest : public ::testing::Test {
protected:
    // A destructor body runs before the members are destroyed, so the broker is reset while the
    // test package is still in place.
    ~BrokerTest() override { WebAuthenticationBroker::ResetForTesting(); }

    // The sign-in's outcome, and whether it completed off the calling thread.
    std::pair<WebAuthenticationResult, bool> SignIn(const std::string& request, std::exception_ptr* error = nullptr) {
        // The callback refers to this local promise, which is sound because the function does not
        // return before the result arrives. The error is stored ahead of set_value, so it is
        // visible once get returns.
        std::promise<std::pair<WebAuthenticationResult, bool>> done;
        const auto caller = std::this_thread::get_id();
        WebAuthenticationBroker::AuthenticateAsync(
            WebAuthenticationOptions::SilentMode, Uri(request), Uri("https://cb/"),
            [&done, error, caller](std::exception_ptr e, const WebAuthenticationResult& r) {
                if (error) *error = e;
                done.set_value({r, std::this_thread::get_id() != caller});
            });
        return done.get_future().get();
    }

    Testing::PackageTestScope package;
};

TEST_F(BrokerTest, TheCallbackAddressIsStablePerPackage) {
    const std::string uri = WebAuthenticationBroker::GetCurrentApplicationCallbackUri().AbsoluteUri();
    // The fixed prefix is followed by seven numbers: six that end in a hyphen and a last one
    // without.
    EXPECT_TRUE(std::regex_match(uri, std::regex(R"(ms-app://s-1-15-2-(\d+-){6}\d+)"))) << uri;
    EXPECT_EQ(WebAuthenticationBroker::GetCurrentApplicationCallbackUri().AbsoluteUri(), uri);
    // The nested scope makes another package current, and the address changes with it.
    Testing::PackageTestScope other({1, 0, 0, 0}, "QX.Other");
    EXPECT_NE(WebAuthenticationBroker::GetCurrentApplicationCallbackUri().AbsoluteUri(), uri);
}

TEST_F(BrokerTest, TheFirstMatchingRuleDecidesOnThePoolAndNoRuleCancels) {
    ProfileScope profile(R"({"webAuthentication": [
        {"requestPrefix": "https://login/deny", "status": "ErrorHttp", "errorDetail": 403, "responseData": "no"},
        {"requestPrefix": "https://login/", "status": "Success", "responseData": "code=1"},
        {"requestPrefix": "https://login/never", "status": "ErrorHttp", "errorDetail": 500}]})");
    auto [ok, offThread] = SignIn("https://login/never");
    EXPECT_TRUE(offThread);
    EXPECT_EQ(ok.ResponseStatus, WebAuthenticationStatus::Success);
    EXPECT_EQ(ok.ResponseData, "code=1");
    auto denied = SignIn("https://login/deny?x").first;
    EXPECT_EQ(denied.ResponseStatus, WebAuthenticationStatus::ErrorHttp);
    EXPECT_EQ(denied.ResponseErrorDetail, 403u);
    EXPECT_EQ(denied.ResponseData, "no");
    // No prefix fits this address, so the sign-in ends as if the user had cancelled, with no
    // response data at all.
    auto none = SignIn("https://elsewhere/").first;
    EXPECT_EQ(none.ResponseStatus, WebAuthenticationStatus::UserCancel);
    EXPECT_FALSE(none.ResponseData);
}

// A queued result serves one call. The second call finds the queue empty and no profile rule, so
// it is cancelled, yet both calls are recorded in order.
TEST_F(BrokerTest, QueuedResultsAnswerFirstAndEveryCallIsRecorded) {
    WebAuthenticationBroker::QueueResultForTesting({"data", 0, WebAuthenticationStatus::Success});
    EXPECT_EQ(SignIn("https://a/").first.ResponseData, "data");
    EXPECT_EQ(SignIn("https://b/").first.ResponseStatus, WebAuthenticationStatus::UserCancel);
    auto calls = WebAuthenticationBroker::CallsForTesting();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].RequestUri, "https://a/");
    EXPECT_EQ(calls[1].CallbackUri, "https://cb/");
    EXPECT_EQ(calls[1].Options, WebAuthenticationOptions::SilentMode);
}

TEST_F(BrokerTest, MalformedRulesFailTheSignIn) {
    // The prefix matches the request, but "Maybe" is not a known status. The failure reaches the
    // callback as an exception pointer instead of being thrown at the caller.
    ProfileScope profile(R"({"webAuthentication": [{"requestPrefix": "https://", "status": "Maybe"}]})");
    std::exception_ptr error;
    SignIn("https://a/", &error);
    EXPECT_TRUE(error);
}

TEST(KeyCredentialManagerTest, WindowsHelloIsOffUnlessTheProfileOrATestTurnsItOn) {
    EXPECT_FALSE(KeyCredentialManager::IsSupportedAsync().get());
    {
        ProfileScope profile(R"({"windowsHello": true})");
        EXPECT_TRUE(KeyCredentialManager::IsSupported());
        // The test setting outranks the profile in both directions; nullopt removes it and lets
        // the profile decide again.
        KeyCredentialManager::SetSupportedForTesting(false);
        EXPECT_FALSE(KeyCredentialManager::IsSupported());
        KeyCredentialManager::SetSupportedForTesting(std::nullopt);
    }
    KeyCredentialManager::SetSupportedForTesting(true);
    EXPECT_TRUE(KeyCredentialManager::IsSupported());
    // The setting is not tied to a scope, so it has to be cleared here or later tests would see
    // it.
    KeyCredentialManager::SetSupportedForTesting(std::nullopt);
}

// SMBIOS refers to strings by number, counting from 1. The fourth data byte is 04, so the fourth
// string is the serial number; the bytes after it do not matter here.
TEST(SmbiosInformationTest, TheSerialNumberIsTheSystemStructuresString) {
    EXPECT_EQ(SmbiosInformation::SerialNumber(), "");
    {
        ProfileScope profile(R"({"services": {"SMBiosService": {"structures": {"1": [
            {"data": "01 02 03 04 00 11 22 33", "strings": ["QX", "KV14G2", "1.0", "QXSN0000SAMPLE"]}]}}}})");
        EXPECT_EQ(SmbiosInformation::SerialNumber(), "QXSN0000SAMPLE");
    }
    // With a single string listed, these are a reference of 0, which means none, a reference past
    // the list, data that ends before the fourth byte, and text that is not hexadecimal. Each
    // gives the same result as having no profile.
    for (const char* data : {"01 02 03 00", "01 02 03 09", "01 02", "zz"}) {
        ProfileScope profile(std::string(R"({"services": {"SMBiosService": {"structures": {"1": [{"data": ")") + data +
                             R"(", "strings": ["QX"]}]}}}})");
        EXPECT_EQ(SmbiosInformation::SerialNumber(), "") << data;
    }
}

}  // namespace
}  // namespace Velmo::Platform::WinRT

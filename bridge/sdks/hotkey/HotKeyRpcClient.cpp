/*
 * Converts UTF-8 arguments to UTF-16, calls the programmable-key library through a function table
 * and packs the native status and a text into one result. Reading commands go through ReadText,
 * which takes over and frees the library's reply; reporting commands go through Reported, which
 * derives the text from the status. Both work on a copy of the handle in connection_, so they need
 * a successful OpenConnection first. The Async forms run the same methods on the thread pool
 * through OnPool.
 */
#include "bridge/sdks/hotkey/HotKeyRpcClient.h"

#include <new>
#include <stdexcept>
#include <vector>

#include "platform/core/Text.h"
#include "platform/core/ThreadPool.h"
#include "platform/json/Json.h"
#include "platform/winrt/Package.h"

namespace Qx::HotKey::RpcClient {

using ::Velmo::Platform::Utf16ToUtf8;
using ::Velmo::Platform::Utf8ToUtf16;

namespace {

// A size argument: the text's length in UTF-16 code units plus the terminator.
std::int32_t SizeOf(const std::u16string& text) { return static_cast<std::int32_t>(text.size() + 1); }

RpcClientResult Reported(std::int32_t status) { return {status, status == 0 ? "true" : "false"}; }

}  // namespace

std::shared_ptr<RpcClient> RpcClient::GetClientForEndpoint(std::string_view rpcEndpoint) {
    if (rpcEndpoint.empty()) return nullptr;
    return std::make_shared<RpcClient>(std::string(rpcEndpoint));
}

RpcClient::RpcClient(std::string endpoint) : RpcClient(std::move(endpoint), NativeMethods::Default()) {}

RpcClient::RpcClient(std::string endpoint, std::shared_ptr<const NativeMethods> methods)
    : methods_(std::move(methods)),
      endpoint_(std::move(endpoint)),
      clientId_(::Velmo::Platform::WinRT::Package::Current().Id().FamilyName()) {
    // The family name is read before this check, so a missing package identity is reported ahead
    // of a null table. Throwing here skips the destructor, whose CloseConnection would dereference
    // methods_.
    if (!methods_) throw std::invalid_argument(::Velmo::Platform::Text::ArgumentNullText("methods"));
}

RpcClient::~RpcClient() { CloseConnection(); }

std::int32_t RpcClient::OpenConnection() {
    // The buffer's content is not used.
    std::vector<char16_t> serverInfo(ServerInfoMaxSize, u'\0');
    // Named locals keep both texts alive until Connect returns. The size passed must stay equal to
    // the length of serverInfo, as it tells the library how much it may write.
    std::u16string endpoint = Utf8ToUtf16(endpoint_);
    std::u16string clientId = Utf8ToUtf16(clientId_);
    auto status = connection_.Connect(*methods_, endpoint.c_str(), clientId.c_str(), ServerInfoMaxSize,
                                      serverInfo.data(), [](std::int32_t) {});
    // An empty result holds no native status to return, so it must not be dereferenced.
    if (!status) throw std::bad_alloc();
    return *status;
}

std::int32_t RpcClient::CloseConnection() { return connection_.Disconnect(*methods_); }

template <class Call>
RpcClientResult RpcClient::ReadText(Call&& call) {
    void* context = connection_.Context();
    // Starts null so that a call which leaves the cell alone yields no Message, as distinct from
    // an empty one.
    char16_t* out = nullptr;
    RpcClientResult result;
    result.Status = call(&context, &out);
    // The reply is taken whatever the status.
    if (out) {
        // The text is copied before the buffer goes back through the table's own free function,
        // which has to match the library's allocator.
        result.Message = Utf16ToUtf8(out);
        methods_->RpcUserFreeMem(out);
    }
    return result;
}

RpcClientResult RpcClient::RpcReadPKConfig(std::optional<std::string_view> UserId) {
    // Only a missing id throws. An empty one is passed on with size 1, the terminator alone,
    // whereas RpcSavePKConfig refuses it.
    if (!UserId) throw std::invalid_argument(::Velmo::Platform::Text::ArgumentNullText("UserId"));
    std::u16string id = Utf8ToUtf16(*UserId);
    const char16_t* idText = id.c_str();
    return ReadText([&](void** context, char16_t** out) {
        return methods_->RpcReadPKConfig(context, SizeOf(id), &idText, 0, out);
    });
}

RpcClientResult RpcClient::RpcSavePKConfig(std::optional<std::string_view> UserId,
                                           std::optional<std::string_view> ConfigData) {
    if (!UserId || UserId->empty() || !ConfigData || ConfigData->empty()) return {RefusedStatus, "false"};
    std::u16string id = Utf8ToUtf16(*UserId);
    std::u16string config = Utf8ToUtf16(*ConfigData);
    const char16_t* idText = id.c_str();
    const char16_t* configText = config.c_str();
    void* context = connection_.Context();
    return Reported(methods_->RpcSavePKConfig(&context, SizeOf(id), &idText, SizeOf(config), &configText));
}

// The table entry already takes the two cells ReadText supplies, so it is passed directly without
// a lambda.
RpcClientResult RpcClient::RpcReadPKState() { return ReadText(methods_->RpcReadPKState); }

RpcClientResult RpcClient::RpcReadSysInfo() { return ReadText(methods_->RpcReadSysInfo); }

RpcClientResult RpcClient::RpcReadUserAppInfo() { return ReadText(methods_->RpcReadUserAppInfo); }

RpcClientResult RpcClient::RpcSetUserAppIconPath(std::optional<std::string_view> FolderPath) {
    std::u16string path = Utf8ToUtf16(FolderPath && !FolderPath->empty() ? *FolderPath : DefaultIconFolder);
    const char16_t* pathText = path.c_str();
    void* context = connection_.Context();
    return Reported(methods_->RpcSetUserAppIconPath(&context, SizeOf(path), &pathText));
}

// For a client not held by a shared_ptr, lock() gives null and nothing extends its life, while
// body still uses the raw this. If self is the last owner, the destructor and its close run when
// the task is destroyed.
template <class F>
std::future<RpcClientResult> RpcClient::OnPool(F&& body) {
    // A shared client stays alive until its command returned.
    return ::Velmo::Platform::ThreadPool::Default().Run(
        [self = weak_from_this().lock(), body = std::forward<F>(body)]() mutable { return body(); });
}

std::future<RpcClientResult> RpcClient::RpcReadPKConfigAsync(std::optional<std::string> UserId) {
    // The task owns the string and makes the view only when it runs, since a view taken from the
    // caller could dangle by then. A missing id stays missing, so its exception arrives through
    // the future.
    return OnPool([this, UserId = std::move(UserId)] {
        return RpcReadPKConfig(UserId ? std::optional<std::string_view>(*UserId) : std::nullopt);
    });
}

std::future<RpcClientResult> RpcClient::RpcSavePKConfigAsync(std::optional<std::string> UserId,
                                                             std::optional<std::string> ConfigData) {
    return OnPool([this, UserId = std::move(UserId), ConfigData = std::move(ConfigData)] {
        return RpcSavePKConfig(UserId ? std::optional<std::string_view>(*UserId) : std::nullopt,
                               ConfigData ? std::optional<std::string_view>(*ConfigData) : std::nullopt);
    });
}

std::future<RpcClientResult> RpcClient::RpcReadPKStateAsync() {
    return OnPool([this] { return RpcReadPKState(); });
}

std::future<RpcClientResult> RpcClient::RpcReadSysInfoAsync() {
    return OnPool([this] { return RpcReadSysInfo(); });
}

std::future<RpcClientResult> RpcClient::RpcReadUserAppInfoAsync() {
    return OnPool([this] { return RpcReadUserAppInfo(); });
}

std::future<RpcClientResult> RpcClient::RpcSetUserAppIconPathAsync(std::optional<std::string> FolderPath) {
    // Missing and empty stay distinct up to here; the synchronous method replaces both with the
    // default folder.
    return OnPool([this, FolderPath = std::move(FolderPath)] {
        return RpcSetUserAppIconPath(FolderPath ? std::optional<std::string_view>(*FolderPath) : std::nullopt);
    });
}

}  // namespace Qx::HotKey::RpcClient

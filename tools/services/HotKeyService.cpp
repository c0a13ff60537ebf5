// "HotKeyService" on the programmable-key endpoint: the key configuration of each user, the keys' state,
// the system and user-application information, and the icon folder, from the profile:
//   "HotKeyService": {
//     "configs": { "user@example.com": "<configuration text>" },   saved configurations, by user id
//     "defaultConfig": "<configuration text>",   what a user without a saved one reads (else status 2)
//     "state": ..., "sysInfo": ..., "userAppInfo": ...,
//     "icons": { "arena.png": "<Base64 of the picture>" }   written into the icon folder it is told
//   }
// A text value is the reply as it stands; any other JSON value is sent as its compact text; {"$status": N}
// answers N. Saves are kept for the life of the simulator. RpcSetUserAppIconPath keeps the folder and writes
// the icons into it when it is a folder of the service's own user; never through a link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/nativerpc/hotkey/HotKeyProtocol.h"
#include "tools/ServiceSimulator.h"

namespace Velmo::Tools {
namespace {

namespace HotKey = ::Velmo::Platform::NativeRpc::HotKey;
using HotKey::HotKeyCommand;
using NativeRpc::ServiceReply;

constexpr std::int32_t InvalidParameter = 87;  // a request the service cannot read
constexpr std::int32_t FileNotFound = 2;       // no configuration saved for the user

std::invalid_argument ProfileError(const std::string& what) {
    return std::invalid_argument("the profile's \"HotKeyService\" " + what);
}

// The reply of a profile value: a text as it stands, any other value as its compact text.
ServiceReply TextReply(const std::optional<Json>& value) {
    if (!value) return {0, std::nullopt};
    if (auto status = ProfileStatus(*value)) return {*status, std::nullopt};
    return {0, value->is_string() ? value->get<std::string>() : value->dump()};
}

class KeyService {
public:
    explicit KeyService(const Json& data) {
        if (!data.is_object()) throw ProfileError("is not an object");
        const Json configs = data.value("configs", Json::object());
        if (!configs.is_object()) throw ProfileError("has \"configs\" that are not an object");
        for (const auto& [user, config] : configs.items()) {
            if (!config.is_string()) throw ProfileError("has a configuration that is not a text");
            configs_[user] = config.get<std::string>();
        }
        if (auto it = data.find("defaultConfig"); it != data.end() && !it->is_null()) {
            if (!it->is_string()) throw ProfileError("has a \"defaultConfig\" that is not a text");
            defaultConfig_ = it->get<std::string>();
        }
        const Json icons = data.value("icons", Json::object());
        if (!icons.is_object()) throw ProfileError("has \"icons\" that are not an object");
        for (const auto& [name, picture] : icons.items()) {
            auto bytes =
                picture.is_string() ? ::Velmo::Platform::Base64Decode(picture.get<std::string>()) : std::nullopt;
            const bool plain = !name.empty() && name != "." && name != ".." &&
                               name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
            if (!plain || !bytes) throw ProfileError("has an icon that is not a plain name with a Base64 picture");
            icons_[name] = *bytes;
        }
        for (const char* key : {"state", "sysInfo", "userAppInfo"}) {
            if (auto it = data.find(key); it != data.end() && !it->is_null()) {
                ProfileStatus(*it);  // a malformed status fails now
                texts_[key] = *it;
            }
        }
    }

    ServiceReply Answer(HotKeyCommand command, const std::string& message) {
        std::lock_guard lock(mutex_);
        switch (command) {
            case HotKeyCommand::ReadPKConfig: {
                auto user = Member(message, HotKey::UserIdMember);
                if (!user) return {InvalidParameter, std::nullopt};
                if (auto it = configs_.find(*user); it != configs_.end()) return {0, it->second};
                if (defaultConfig_) return {0, *defaultConfig_};
                return {FileNotFound, std::nullopt};
            }
            case HotKeyCommand::SavePKConfig: {
                auto user = Member(message, HotKey::UserIdMember);
                auto config = Member(message, HotKey::ConfigDataMember);
                if (!user || !config || user->empty() || config->empty()) return {InvalidParameter, std::nullopt};
                configs_[*user] = *config;
                return {0, std::nullopt};
            }
            case HotKeyCommand::ReadPKState:
                return Text("state");
            case HotKeyCommand::ReadSysInfo:
                return Text("sysInfo");
            case HotKeyCommand::ReadUserAppInfo:
                return Text("userAppInfo");
            case HotKeyCommand::SetUserAppIconPath: {
                auto folder = Member(message, HotKey::FolderPathMember);
                if (!folder) return {InvalidParameter, std::nullopt};
                iconFolder_ = *folder;
                WriteIcons();
                return {0, std::nullopt};
            }
        }
        return {InvalidParameter, std::nullopt};
    }

private:
    static std::optional<std::string> Member(const std::string& message, std::string_view name) {
        auto request = ::Velmo::Platform::TryParseJson(message);
        if (!request || !request->is_object()) return std::nullopt;
        auto it = request->find(std::string(name));
        if (it == request->end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    }

    // The icons go only into an existing folder of this user, and never through a link.
    void WriteIcons() const {
        if (icons_.empty()) return;
        int dir = ::open(iconFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir < 0) return;
        struct stat st {};
        if (::fstat(dir, &st) == 0 && st.st_uid == ::geteuid()) {
            for (const auto& [name, bytes] : icons_) {
                int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
                if (fd < 0) continue;
                std::string_view rest = bytes;
                while (!rest.empty()) {
                    ssize_t n = ::write(fd, rest.data(), rest.size());
                    if (n < 0 && errno == EINTR) continue;
                    if (n <= 0) break;
                    rest.remove_prefix(static_cast<std::size_t>(n));
                }
                ::close(fd);
            }
        }
        ::close(dir);
    }

    ServiceReply Text(const char* key) const {
        auto it = texts_.find(key);
        return TextReply(it == texts_.end() ? std::nullopt : std::optional<Json>(it->second));
    }

    std::mutex mutex_;
    std::map<std::string, std::string> configs_;
    std::optional<std::string> defaultConfig_;
    std::map<std::string, Json> texts_;
    std::string iconFolder_;
    std::map<std::string, std::string> icons_;  // name -> picture
};

void Install(const ServiceContext& context) {
    auto service = std::make_shared<KeyService>(context.Data);
    for (auto command : {HotKeyCommand::ReadPKConfig, HotKeyCommand::SavePKConfig, HotKeyCommand::ReadPKState,
                         HotKeyCommand::ReadSysInfo, HotKeyCommand::ReadUserAppInfo, HotKeyCommand::SetUserAppIconPath})
        context.Host.On(std::string(HotKey::ServiceModule), static_cast<std::uint32_t>(command),
                        [service, command](const std::string& message, const NativeRpc::ProgressSink&) {
                            return service->Answer(command, message);
                        });
}

}  // namespace

VELMO_SIMULATED_SERVICE("HotKeyService", ::Velmo::Platform::NativeRpc::HotKey::Endpoint, &Install);

}  // namespace Velmo::Tools

/*
 * Builds a service host from a JSON profile. Services enter a process-wide registry during static
 * initialisation, and the constructor looks up there the modules that the profile names. It checks
 * the profile's shape and collects endpoints and services first, then adds the endpoints to the
 * host, and last lets the services install their handlers. Nothing listens until Start, and a bad
 * profile ends construction with std::invalid_argument.
 */
#include "tools/ServiceSimulator.h"

#include <charconv>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace Velmo::Tools {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<SimulatedService> services;
};

// Created on first use, so services in other source files can register during static
// initialisation in whatever order those files run. It is not deleted, so it stays usable while
// other statics are being destroyed.
Registry& TheRegistry() {
    static Registry* r = new Registry;
    return *r;
}

constexpr const char* kDefaultServerInfo = "{\"Version\":\"1.0.0.0\"}";

}  // namespace

// The result exists so that the macro can initialise a static with this call. Duplicates are not
// refused; Find returns the one registered first.
bool SimulatedServices::Register(SimulatedService service) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.services.push_back(service);
    return true;
}

std::vector<SimulatedService> SimulatedServices::All() {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.services;
}

// The pointer leads into the registry's vector and outlives the lock, so it holds only until the
// next Register, which may move the elements.
const SimulatedService* SimulatedServices::Find(std::string_view module) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    for (const auto& s : r.services)
        if (s.Module == module) return &s;
    return nullptr;
}

std::optional<std::int32_t> ProfileStatus(const Json& value) {
    // An object with a second member beside "$status" counts as ordinary data.
    const Json* status = value.size() == 1 ? ::Velmo::Platform::FindMember(value, "$status") : nullptr;
    if (!status) return std::nullopt;
    const Json& s = *status;
    if (auto n = ::Velmo::Platform::ReadInteger<std::int32_t>(s)) return *n;
    // Reached by values above the signed range: 2684354562 keeps its bits (0xA0000002) and becomes
    // -1610612734.
    if (auto n = ::Velmo::Platform::ReadInteger<std::uint32_t>(s)) return static_cast<std::int32_t>(*n);
    if (s.is_string()) {
        const std::string& text = s.get_ref<const std::string&>();
        // Text is read as unsigned, so "-5" is refused although the number -5 is accepted. Text
        // without the 0x prefix is taken as decimal.
        std::uint32_t v = 0;
        std::string_view digits = text;
        int base = 10;
        if (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0) {
            digits.remove_prefix(2);
            base = 16;
        }
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
        if (!digits.empty() && ec == std::errc() && end == digits.data() + digits.size())
            return static_cast<std::int32_t>(v);
    }
    throw std::invalid_argument("a \"$status\" of the profile is not a 32-bit status");
}

NativeRpc::ServiceReply ResultReply(const Json& value) {
    // A "$status" of 0 also ends here: success without a reply.
    if (auto status = ProfileStatus(value)) return {*status, std::nullopt};
    Json reply = Json::object();
    reply["result"] = value;
    return {0, reply.dump()};
}

ServiceSimulator::ServiceSimulator(const Json& profile, std::filesystem::path profileFolder) {
    if (!profile.is_object()) throw std::invalid_argument("the profile is not a JSON object");
    // A missing member counts as an empty object, so the profile {} is valid and yields no
    // endpoints.
    const Json endpoints = profile.value("endpoints", Json::object());
    const Json services = profile.value("services", Json::object());
    if (!endpoints.is_object()) throw std::invalid_argument("the profile's \"endpoints\" is not an object");
    if (!services.is_object()) throw std::invalid_argument("the profile's \"services\" is not an object");

    std::map<std::string, std::string> serverInfo;  // endpoint -> its server information text
    std::vector<std::string> order;
    // The first mention of an endpoint fixes its place and its information; later ones are
    // ignored. The separate list keeps that order, which the map, sorted by name, would lose.
    auto addEndpoint = [&](const std::string& name) {
        if (serverInfo.count(name)) return;
        std::string info = kDefaultServerInfo;
        const Json* endpoint = ::Velmo::Platform::FindMember(endpoints, name);
        if (const Json* given = endpoint ? ::Velmo::Platform::FindMember(*endpoint, "serverInfo") : nullptr)
            info = given->is_string() ? given->get<std::string>() : given->dump();
        serverInfo[name] = info;
        order.push_back(name);
    };
    for (const auto& [name, entry] : endpoints.items()) {
        if (!entry.is_object())
            throw std::invalid_argument("the endpoint \"" + name + "\" of the profile is not an object");
        addEndpoint(name);
    }
    // The data pointers lead into the local copy of the services, which ends with this
    // constructor. A handler that needs its data later must copy it during Install.
    std::vector<std::pair<const SimulatedService*, const Json*>> installs;
    for (const auto& [module, data] : services.items()) {
        const SimulatedService* service = SimulatedServices::Find(module);
        if (!service) throw std::invalid_argument("the profile names a service the simulator does not have: " + module);
        addEndpoint(std::string(service->Endpoint));
        installs.emplace_back(service, &data);
        modules_.push_back(module);
    }
    for (const auto& name : order) {
        try {
            host_.AddEndpoint(name, serverInfo[name]);
        } catch (const std::invalid_argument&) {
            throw std::invalid_argument("the profile names an invalid endpoint: " + name);
        }
    }
    for (const auto& [service, data] : installs) service->Install(ServiceContext{host_, *data, profileFolder});
    endpoints_ = order;
}

// Checks syntax only; the constructor judges whether the parsed value is a usable profile.
Json ServiceSimulator::ReadProfile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::invalid_argument("cannot read the profile " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    auto json = ::Velmo::Platform::TryParseJson(text.str());
    if (!json) throw std::invalid_argument("the profile " + file.string() + " is not valid JSON");
    return std::move(*json);
}

void ServiceSimulator::Start() { host_.Start(); }
void ServiceSimulator::Stop() { host_.Stop(); }

}  // namespace Velmo::Tools

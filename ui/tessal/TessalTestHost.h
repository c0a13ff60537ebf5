#pragma once
// Test fixture of the library's views: an instance with the library's provider, its assets as the package
// folder, and short forms of the bridge's "ui" requests.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/etw/EventProvider.h"
#include "platform/winrt/ApiInformation.h"
#include "platform/winrt/Application.h"
#include "testing/HostHarness.h"
#include "testing/TestSupport.h"
#include "ui/tessal/ReactPackageProvider.h"

namespace QX::ReactNativeTessal::Testing {

using ::Velmo::Platform::Json;

class TessalHost {
public:
    TessalHost() : package_("VELMO_PACKAGE_DIR", VELMO_TESSAL_ASSETS), theme_("VELMO_APP_THEME", std::nullopt) {
        ::Velmo::Platform::WinRT::Application::ResetRequestedThemeForTesting();
        host_.emplace(
            std::vector<std::shared_ptr<::Velmo::Platform::React::IReactPackageProvider>>{MakeReactPackageProvider()});
    }
    ~TessalHost() { ::Velmo::Platform::WinRT::ApiInformation::ResetForTesting(); }

    ::Velmo::Testing::HostHarness& Harness() { return *host_; }

    // The error of a request, or "" when it succeeded.
    std::string Send(Json request) {
        auto a = host_->Request(std::move(request));
        return a.error.value_or("");
    }
    std::string Create(int tag, const std::string& view, Json props = Json::object()) {
        return Send({{"ui", "create"}, {"tag", tag}, {"view", view}, {"props", std::move(props)}});
    }
    // Creates the view and shows it under the root.
    std::string Show(int tag, const std::string& view, Json props = Json::object()) {
        auto error = Create(tag, view, std::move(props));
        auto added = Send({{"ui", "addChild"}, {"parent", 1}, {"tag", tag}});
        EXPECT_EQ(added, "");
        return error;
    }
    std::string Update(int tag, Json props) {
        return Send({{"ui", "update"}, {"tag", tag}, {"props", std::move(props)}});
    }
    std::string Input(int tag, const std::string& action, Json extra = Json::object()) {
        extra["ui"] = "input";
        extra["tag"] = tag;
        extra["action"] = action;
        return Send(std::move(extra));
    }
    std::string Add(int parent, int child) { return Send({{"ui", "addChild"}, {"parent", parent}, {"tag", child}}); }
    Json Tree(int tag) {
        auto a = host_->Request({{"ui", "tree"}, {"tag", tag}});
        if (!a.result) ADD_FAILURE() << "tree " << tag << ": " << a.error.value_or("");
        return a.result.value_or(Json());
    }
    // The events of that name so far, as [tag, payload] pairs.
    std::vector<std::pair<Json, Json>> Events(const std::string& name) {
        std::vector<std::pair<Json, Json>> out;
        for (const auto& e : host_->Events())
            if (e.name == name) out.emplace_back(e.tag, e.args);
        return out;
    }

private:
    ::Velmo::Testing::EnvVar package_;
    ::Velmo::Testing::EnvVar theme_;
    std::optional<::Velmo::Testing::HostHarness> host_;
};

// Lines the views wrote to the diagnostic console while it lives.
class ConsoleLines {
public:
    ConsoleLines() { session_.EnableProvider("Velmo-Platform-DiagnosticConsole"); }
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (const auto& e : session_.Events()) out.push_back(e.payload["message"].get<std::string>());
        return out;
    }

private:
    ::Velmo::Platform::Etw::TraceSession session_;
};

// The named element of a tree description (depth first through template, content, children, icon, flyout).
inline const Json* FindNamed(const Json& node, const std::string& name) {
    if (!node.is_object()) return nullptr;
    if (node.contains("name") && node["name"] == name) return &node;
    for (const char* key : {"template", "content", "icon", "flyout"})
        if (node.contains(key))
            if (auto* f = FindNamed(node[key], name)) return f;
    for (const char* key : {"children", "items"})
        if (node.contains(key))
            for (const auto& c : node[key])
                if (auto* f = FindNamed(c, name)) return f;
    return nullptr;
}

inline Json Part(const Json& node, const std::string& name, const std::string& prop) {
    auto* part = FindNamed(node, name);
    if (!part) return "no part " + name;
    return part->contains("props") && (*part)["props"].contains(prop) ? (*part)["props"][prop] : Json();
}

}  // namespace QX::ReactNativeTessal::Testing

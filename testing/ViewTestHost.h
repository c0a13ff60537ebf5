#pragma once
// Test fixture of native views: an instance with the given package providers, a package folder of assets,
// the light theme and the window's own width, and short forms of the bridge's "ui" requests.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/etw/EventProvider.h"
#include "platform/winrt/ApiInformation.h"
#include "platform/winrt/Application.h"
#include "platform/xaml/WindowBounds.h"
#include "testing/HostHarness.h"
#include "testing/TestSupport.h"

namespace Velmo::Testing {

class ViewHost {
public:
    ViewHost(std::vector<std::shared_ptr<::Velmo::Platform::React::IReactPackageProvider>> providers,
             const std::string& packageDir)
        : package_("VELMO_PACKAGE_DIR", packageDir),
          theme_("VELMO_APP_THEME", std::nullopt),
          width_("VELMO_WINDOW_WIDTH", std::nullopt) {
        ::Velmo::Platform::WinRT::Application::ResetRequestedThemeForTesting();
        ::Velmo::Platform::Xaml::WindowBounds::ResetForTesting();
        host_.emplace(std::move(providers));
    }
    ~ViewHost() {
        host_.reset();
        ::Velmo::Platform::WinRT::ApiInformation::ResetForTesting();
        ::Velmo::Platform::Xaml::WindowBounds::ResetForTesting();
    }

    HostHarness& Harness() { return *host_; }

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
    std::string Command(int tag, const std::string& command, Json args = Json::array()) {
        return Send({{"ui", "command"}, {"tag", tag}, {"command", command}, {"args", std::move(args)}});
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
    EnvVar package_;
    EnvVar theme_;
    EnvVar width_;
    std::optional<HostHarness> host_;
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

// The named element of a tree description (depth first through template, content, children, icon, flyout,
// a navigation view's menu items and pane footer).
inline const Json* FindNamed(const Json& node, const std::string& name) {
    if (!node.is_object()) return nullptr;
    if (node.contains("name") && node["name"] == name) return &node;
    for (const char* key : {"template", "content", "icon", "flyout", "paneFooter"})
        if (node.contains(key))
            if (auto* f = FindNamed(node[key], name)) return f;
    for (const char* key : {"children", "items", "menuItems"})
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

}  // namespace Velmo::Testing

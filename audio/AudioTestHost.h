#pragma once
// Test support of the audio module's tests: a host with "AudioControlModule" over a fresh simulated audio
// system, and a fresh process DTS client.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/AudioModule.h"
#include "platform/audio/SimulatedAudio.h"
#include "testing/AudioScope.h"
#include "testing/HostHarness.h"

namespace QX::AudioControl::Testing {

using ::Velmo::Platform::Json;
using ::Velmo::Platform::Audio::SimulatedAudio;

// Two render and two capture devices; the speakers and the microphone array are the defaults.
inline Json TwoByTwo() {
    return ::Velmo::Platform::ParseJson(R"({
      "platform": {"MasterVolume": 40.2},
      "render": [
        {"Name": "Speakers", "sEndpointId": "r-spk", "SwdMMDevApiId": "swd-spk", "Volume": 40, "IsPlugged": true,
         "IsIntSpk": true, "IsDefaultDevice": true, "IsDefaultCommunicationDevice": true, "dtsSupported": true,
         "RtkRenderEffect": {"GlobalEQUIVisible": true}},
        {"Name": "Headphones", "sEndpointId": "r-hp", "SwdMMDevApiId": "swd-hp", "Volume": 25}],
      "capture": [
        {"Name": "Microphone Array", "sEndpointId": "c-mic", "SwdMMDevApiId": "swd-mic", "Volume": 70,
         "IsDefaultDevice": true},
        {"Name": "Headset Microphone", "sEndpointId": "c-hs", "SwdMMDevApiId": "swd-hs", "Volume": 50}],
      "dts": {"modes": ["APO4_Music", "APO4_Movie", "APO4_Off"], "controls": {"74": 5}}
    })");
}

// A sound-effects engine for a section: API and RPC up, immersive audio offered, three content types.
inline Json WithEngine(Json section) {
    section["engine"] = ::Velmo::Platform::ParseJson(R"({
      "IsAPIInitialized": true, "IsRPCInitialized": true, "EngineName": {"SFX": "QXIMMA"},
      "ContentTypes": ["Music", "Movie", "Game"], "ContentType": "Music",
      "UserParams": [4.7, -4.7, 2], "EnableEQ": false, "EQ": [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]})");
    return section;
}

// The keys of an object, in order.
inline std::vector<std::string> Keys(const Json& object) {
    std::vector<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
    return out;
}

using ::Velmo::Platform::Audio::WriteRecord;
using WriteList = std::vector<WriteRecord>;

// The module's writes since the last call.
inline WriteList TakeWrites() {
    auto w = SimulatedAudio::Writes();
    SimulatedAudio::ClearWrites();
    return w;
}

class AudioHost {
public:
    explicit AudioHost(const std::optional<Json>& section,
                       std::vector<std::shared_ptr<::Velmo::Platform::React::IReactPackageProvider>> more = {})
        : audio_(section) {
        AudioModule::ResetDtsClientForTesting();
        more.insert(more.begin(), MakeReactPackageProvider());
        host_ = std::make_unique<::Velmo::Testing::HostHarness>(std::move(more));
    }
    ~AudioHost() {
        host_.reset();
        AudioModule::ResetDtsClientForTesting();
    }

    ::Velmo::Testing::Answer Call(const std::string& method, Json args = Json::array()) {
        return host_->Call("AudioControlModule", method, std::move(args));
    }
    Json Resolved(const std::string& method, Json args = Json::array()) {
        auto a = Call(method, args);
        EXPECT_TRUE(a.ok()) << method << ": " << a.error.value_or("");
        return a.result.value_or(Json());
    }
    std::string Rejected(const std::string& method, Json args = Json::array()) {
        auto a = Call(method, args);
        EXPECT_FALSE(a.ok()) << method;
        return a.error.value_or("");
    }
    // Every notification delivered and every event it raised written out: the handlers' work posted to the
    // UI thread is done, then the events queued to the JavaScript thread are written.
    void Settle() {
        SimulatedAudio::WaitIdle();
        host_->Instance().Settings().UIDispatcher->RunSync([] {});
        host_->Instance().Context().JSDispatcher().RunSync([] {});
    }
    // The events since the last call, as [name, payload]; each must carry exactly one argument.
    std::vector<std::pair<std::string, Json>> TakeEvents() {
        Settle();
        std::vector<std::pair<std::string, Json>> out;
        for (const auto& e : host_->Events()) {
            EXPECT_EQ(e.args.size(), 1u) << e.name;
            out.emplace_back(e.name, e.args.empty() ? Json() : e.args[0]);
        }
        host_->ClearEvents();
        return out;
    }
    ::Velmo::Testing::HostHarness& Host() { return *host_; }

private:
    ::Velmo::Testing::AudioScope audio_;
    std::unique_ptr<::Velmo::Testing::HostHarness> host_;
};

using Events = std::vector<std::pair<std::string, Json>>;

}  // namespace QX::AudioControl::Testing

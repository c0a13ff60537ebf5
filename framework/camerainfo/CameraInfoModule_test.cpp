#include <gtest/gtest.h>

#include "framework/camerainfo/CameraInfoModule.h"
#include "platform/winrt/VideoCaptureDevices.h"
#include "testing/HostHarness.h"

using namespace QX::AppFramework::CameraInfo;
using ::Velmo::Platform::Json;
using ::Velmo::Platform::WinRT::Panel;
using ::Velmo::Platform::WinRT::SimulatedCamera;
using ::Velmo::Platform::WinRT::VideoCaptureDevices;

namespace {
struct CameraInfoTest : ::testing::Test {
    ~CameraInfoTest() override { VideoCaptureDevices::Clear(); }
    Json Resolution() {
        auto answer = host.Call("CameraInfoModule", "getCameraMaxResolution");
        EXPECT_TRUE(answer.ok()) << *answer.error;
        return answer.result.value_or(Json());
    }
    static Json HW(int h, int w) { return Json({{"height", h}, {"width", w}}); }
    ::Velmo::Testing::HostHarness host{{MakeReactPackageProvider()}};
};
SimulatedCamera Camera(const char* id, std::optional<Panel> panel, std::vector<SimulatedCamera::Size> sizes) {
    return {id, id, panel, std::move(sizes), "", ""};
}
}  // namespace

TEST_F(CameraInfoTest, NoCameraGivesZeroByZero) { EXPECT_EQ(Resolution(), HW(0, 0)); }

TEST_F(CameraInfoTest, TheFrontCameraIsChosenElseTheFirst) {
    VideoCaptureDevices::Set(
        {Camera("back", Panel::Back, {{3840, 2160}}), Camera("front", Panel::Front, {{1280, 720}})});
    EXPECT_EQ(Resolution(), HW(720, 1280));
    VideoCaptureDevices::Set(
        {Camera("first", std::nullopt, {{640, 480}}), Camera("second", std::nullopt, {{1920, 1080}})});
    EXPECT_EQ(Resolution(), HW(480, 640));
}

TEST_F(CameraInfoTest, OnlyAFormatLargerInBothDimensionsRaisesTheResult) {
    struct Case {
        std::vector<SimulatedCamera::Size> sizes;
        Json expected;
    } cases[] = {
        {{{640, 480}, {1280, 720}, {1920, 1080}, {1440, 1440}}, HW(1080, 1920)},
        {{{1920, 1080}, {1280, 720}}, HW(1080, 1920)},
        {{{1920, 1080}, {1920, 1200}, {2000, 1080}}, HW(1080, 1920)},
        {{}, HW(0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.dump());
        VideoCaptureDevices::Set({Camera("cam", Panel::Front, c.sizes)});
        EXPECT_EQ(Resolution(), c.expected);
    }
    EXPECT_EQ(VideoCaptureDevices::LiveCaptureCount(), 0);
}

TEST_F(CameraInfoTest, FailuresRejectWithThePrefixAndReleaseTheCapture) {
    auto refused = Camera("cam", Panel::Front, {{640, 480}});
    refused.initializeError = "Access is denied.";
    auto broken = Camera("cam", Panel::Front, {{640, 480}});
    broken.streamPropertiesError = "The device does not respond.";
    for (const auto& [camera, message] :
         {std::pair{refused, "Access is denied."}, std::pair{broken, "The device does not respond."}}) {
        VideoCaptureDevices::Set({camera});
        auto answer = host.Call("CameraInfoModule", "getCameraMaxResolution");
        EXPECT_EQ(answer.error, std::string("CameraInfoModule.GetCameraMaxResolution: ") + message);
        EXPECT_EQ(VideoCaptureDevices::LiveCaptureCount(), 0);
    }
}

/*
 * Calls the example module through a host and compares its constant, its joined texts and its
 * argument error.
 */
#include <gtest/gtest.h>

#include "framework/notifications/NotificationsModule.h"
#include "testing/HostHarness.h"

using namespace QX::AppFramework::Notifications;
using ::Velmo::Platform::Json;

TEST(NotificationsModule, ExampleMethodJoinsItsTextsAndTheConstantIsHelloWorld) {
    ::Velmo::Testing::HostHarness host({MakeReactPackageProvider()});
    EXPECT_EQ(host.Constants("NotificationsModule"), Json({{"ExampleReactConstant", "HelloWorld"}}));
    EXPECT_EQ(*host.Call("NotificationsModule", "exampleReactMethod", {"Hello", "World"}).result, "HelloWorld");
    EXPECT_EQ(*host.Call("NotificationsModule", "exampleReactMethod", {"", ""}).result, "");
    EXPECT_EQ(*host.Call("NotificationsModule", "exampleReactMethod", {"Hello"}).result, "Hello");
    // A null in first place counts as missing and does not shift the second text.
    EXPECT_EQ(*host.Call("NotificationsModule", "exampleReactMethod", {nullptr, "x"}).result, "x");
    // A number is not converted to text. The rejection counts arguments from 0 and carries the
    // prefix given at registration, as the method itself never runs.
    EXPECT_EQ(*host.Call("NotificationsModule", "exampleReactMethod", {1, "x"}).error,
              "NotificationsModule.ExampleReactMethod error: Argument 0 must be a string.");
}

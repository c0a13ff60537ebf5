// The list cache in the local folder, trusted while its checksum in the local settings matches.
#include "featureswitch/FeatureSwitchCache.h"

#include <gtest/gtest.h>

#include <fstream>

#include "featureswitch/FeatureSwitchTestSupport.h"

namespace QX::AppFramework::FeatureSwitch::Testing {
namespace {

TEST(FeatureSwitchCache, AWrittenListIsReadBackWhileItsChecksumMatches) {
    FeatureSwitchTestScope scope;
    ::Velmo::Testing::HostHarness js({Logging::MakeReactPackageProvider()});
    FeatureSwitchCache cache(scope.LocalFolder() / "enabled_feature_list");
    EXPECT_EQ(cache.ReadFromCacheAsync().Wait(), std::nullopt) << "no file";

    auto list = FeatureSwitchModels::ReadFeatureList(ParseJson(R"({"a": {"enabled": true, "regKeys": ["K"]}})"));
    // Each operation is waited for, so the file and the setting are both in place before they are
    // inspected.
    cache.WriteAsync(*list).Wait();
    const std::string text = list->ToJson().dump();
    EXPECT_EQ(cache.ReadFromCacheAsync().Wait(), text);
    EXPECT_EQ(Wrappers::AppSettingWrapper().RetrieveAppSetting(FeatureSwitchCache::featureSwitchKeyName),
              FeatureSwitchCache::Checksum(text));
    EXPECT_EQ(cache.ReadAsync().Wait()->ToJson(), list->ToJson());

    // The added space leaves the JSON valid, so only the checksum can reject the text. The
    // temporary stream closes at the end of the statement, which puts the byte in the file before
    // the read.
    std::ofstream(cache.Path(), std::ios::app) << " ";
    EXPECT_EQ(cache.ReadFromCacheAsync().Wait(), std::nullopt) << "changed behind the checksum";
    // Writing again restores a matching pair, so the absent result after clearing comes from the
    // missing file and not from the earlier mismatch.
    cache.WriteAsync(*list).Wait();
    cache.ClearAsync().Wait();
    EXPECT_FALSE(std::filesystem::exists(cache.Path()));
    EXPECT_EQ(cache.ReadAsync().Wait(), std::nullopt);
    // The well-known SHA-256 test value for "abc" pins both the digest and the lower-case form.
    EXPECT_EQ(FeatureSwitchCache::Checksum("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace QX::AppFramework::FeatureSwitch::Testing

#include "engine/core/Resources.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "tests/support/ResourceFixture.h"

namespace {

struct Greeting : engine::Asset {
    static constexpr std::string_view kAssetType = "Greeting";
    std::string text;
    static std::shared_ptr<Greeting> FromJson(const nlohmann::json& json) {
        auto asset = std::make_shared<Greeting>();
        asset->text = json.at("text").get<std::string>();
        return asset;
    }
};

class ResourcesTest : public testing_support::ResourceFixture {};

TEST_F(ResourcesTest, CachedAssetLoadsOnceAndAgainAfterUnload) {
    Write("Hello", R"({"type": "Greeting", "text": "hi"})");
    engine::CachedAsset<Greeting> cache("Hello");
    const int before = engine::Resources::DiskReads();
    auto first = cache.Get();
    auto second = cache.Get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->text, "hi");
    EXPECT_EQ(first->AssetName(), "Hello");
    EXPECT_EQ(engine::Resources::DiskReads() - before, 1);

    first.reset();
    second.reset();
    engine::Resources::UnloadAll();
    EXPECT_NE(cache.Get(), nullptr);
    EXPECT_EQ(engine::Resources::DiskReads() - before, 2);
}

TEST_F(ResourcesTest, FailedLoadsAreRetried) {
    struct Case {
        const char* content;  // nullptr: no file at all
        const char* why;
    } cases[] = {
        {nullptr, "missing"},
        {R"({"type": "Farewell", "text": "bye"})", "another type"},
        {R"({"type": "Greeting", "text": 3})", "malformed field"},
        {"{ not json", "not JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::filesystem::remove(dir / "Thing.json");
        if (c.content) Write("Thing", c.content);
        engine::CachedAsset<Greeting> cache("Thing");
        const int before = engine::Resources::DiskReads();
        EXPECT_EQ(cache.Get(), nullptr);
        EXPECT_EQ(cache.Get(), nullptr);
        EXPECT_EQ(engine::Resources::DiskReads() - before, 2);
        EXPECT_FALSE(engine::Log::Messages(engine::LogLevel::Warning).empty());
    }
    Write("Thing", R"({"type": "Greeting", "text": "late"})");
    engine::CachedAsset<Greeting> cache("Thing");
    ASSERT_NE(cache.Get(), nullptr);
    EXPECT_EQ(cache.Get()->text, "late");
}

}  // namespace

/*
 * These tests load small JSON files written into the fixture's folder and check what comes back,
 * how many disk reads it cost and which warnings were logged. Successful and failed loads are both
 * remembered by name until UnloadAll, so a test that changes a file has to unload before the
 * change can be seen. DiskReads is compared as a difference from a value taken beforehand, which
 * keeps earlier loads out of the count.
 */
#include "engine/core/Resources.h"

#include <functional>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "tests/support/ResourceFixture.h"

namespace {

// A minimal asset type for the loader. The file's "type" has to equal kAssetType before the fields
// matter, and FromJson lets the JSON library throw when "text" is absent or not a string; the
// loader turns that into the "is malformed" warning.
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

    // The test lets go of its own references first, so that it does not keep the old asset alive
    // across the unload. The next Get then has to read the file again, bringing the difference to
    // 2.
    first.reset();
    second.reset();
    engine::Resources::UnloadAll();
    EXPECT_NE(cache.Get(), nullptr);
    EXPECT_EQ(engine::Resources::DiskReads() - before, 2);
}

// Every frame may ask for an asset; a broken one costs one read and one warning naming the file, however often it
// is asked for, until the engine unloads everything.
TEST_F(ResourcesTest, AFailedLoadIsReportedOnceNamingTheFileAndRememberedUntilUnloaded) {
    namespace fs = std::filesystem;
    const fs::path file = dir / "Thing.json";
    const std::string where = " (" + file.string() + ")";
    struct Case {
        const char* why;
        std::function<void()> make;
        std::string warning;
    };
    // Each entry puts something different at the same path and gives the whole warning expected
    // for it. The pipe matters because opening one for reading normally blocks until a writer
    // appears, so it must be refused before it is opened. The megabyte case shows that the warning
    // does not grow with the content. The malformed field is the one case whose message ends
    // without the path.
    const Case cases[] = {
        {"missing", [] {}, "No resource named Thing" + where},
        {"a folder", [&] { fs::create_directories(file); }, "Resource Thing is a folder, not a file" + where},
        {"a pipe", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); }, "Resource Thing is not a regular file" + where},
        {"not JSON", [&] { Write("Thing", "{ not json"); }, "Resource Thing is not valid JSON" + where},
        {"a megabyte of broken JSON", [&] { Write("Thing", "[" + std::string(1 << 20, '[') + "}"); },
         "Resource Thing is not valid JSON" + where},
        {"another type", [&] { Write("Thing", R"({"type": "Farewell", "text": "bye"})"); },
         R"(Resource Thing is not a Greeting: its type is "Farewell")" + where},
        {"an empty type", [&] { Write("Thing", R"({"type": "", "text": "bye"})"); },
         R"(Resource Thing is not a Greeting: its type is "")" + where},
        {"no type", [&] { Write("Thing", R"({"text": "bye"})"); },
         R"(Resource Thing is not a Greeting: it has no "type")" + where},
        {"a type that is no text", [&] { Write("Thing", R"({"type": 7, "text": "bye"})"); },
         "Resource Thing is not a Greeting: its type is 7, a JSON number" + where},
        {"an array", [&] { Write("Thing", R"([{"type": "Greeting"}])"); },
         "Resource Thing is not a Greeting: it holds a JSON array, not an object" + where},
        {"a malformed field", [&] { Write("Thing", R"({"type": "Greeting", "text": 3})"); },
         "Resource Thing is malformed: [json.exception.type_error.302] type must be string, but is number"},
    };
    // The order matters: unloading forgets the previous case's failure, which is stored under the
    // same name, and remove_all clears a file, pipe or folder alike before make builds the next
    // one. The log is cleared last so that it holds just what this case's load reports.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        engine::Resources::UnloadAll();
        fs::remove_all(file);
        c.make();
        engine::Log::ClearMemory();
        engine::CachedAsset<Greeting> cache("Thing");
        const int before = engine::Resources::DiskReads();
        for (int frame = 0; frame < 1000; ++frame) ASSERT_EQ(cache.Get(), nullptr);
        // Loading directly, past the CachedAsset, must meet the same remembered failure: the count
        // stays at one read and the log at one warning after 1001 requests.
        EXPECT_EQ(engine::Resources::Load<Greeting>("Thing"), nullptr);
        EXPECT_EQ(engine::Resources::DiskReads() - before, 1);
        EXPECT_EQ(engine::Log::Messages(), std::vector<std::string>{c.warning});
    }
    // A good file now replaces the broken one without an unload. The cache object is new, so the
    // nullptr it returns shows that the failure is remembered by Resources and not by the
    // CachedAsset.
    fs::remove_all(file);
    Write("Thing", R"({"type": "Greeting", "text": "late"})");
    engine::CachedAsset<Greeting> cache("Thing");
    EXPECT_EQ(cache.Get(), nullptr);  // still the remembered failure
    engine::Resources::UnloadAll();
    ASSERT_NE(cache.Get(), nullptr);
    EXPECT_EQ(cache.Get()->text, "late");
}

// The loading thread reads track files through ReadJson; a folder in a file's place is a warning, not an abort.
TEST_F(ResourcesTest, ReadJsonOfAFolderWarnsInsteadOfThrowing) {
    // The folder itself is named Loop.json, because ReadJson adds the extension to the name it is
    // given.
    std::filesystem::create_directories(dir / "tracks" / "Loop.json");
    EXPECT_EQ(engine::Resources::ReadJson("tracks/Loop"), std::nullopt);
    EXPECT_EQ(engine::Log::Messages(engine::LogLevel::Warning),
              std::vector<std::string>{"Resource tracks/Loop is a folder, not a file (" +
                                       (dir / "tracks" / "Loop.json").string() + ")"});
}

}  // namespace

#include "engine/core/Resources.h"

#include <atomic>
#include <fstream>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/RuntimeLocal.h"

namespace engine {
namespace {

constexpr std::string_view kTag = "resources";

std::filesystem::path DefaultRoot() {
    // An installed game keeps resources/ beside its executable; a build-tree run uses the source folder.
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const auto beside = exe.parent_path() / "resources";
        if (std::filesystem::is_directory(beside, error)) return beside;
    }
    return CS_SOURCE_RESOURCES;
}

/// One runtime's resources: where they are read from, what is loaded, how often the disk was read.
struct ResourceStore {
    std::filesystem::path root = DefaultRoot();
    std::map<std::string, std::shared_ptr<const Asset>> loaded;
    std::atomic<int> diskReads = 0;  // also counted by a loading thread
};
RuntimeLocal<ResourceStore> store;

std::filesystem::path& RootPath() { return store->root; }
std::atomic<int>& DiskReadCount() { return store->diskReads; }

}  // namespace

void Resources::SetRoot(std::filesystem::path root) { RootPath() = std::move(root); }
const std::filesystem::path& Resources::Root() { return RootPath(); }
int Resources::DiskReads() { return DiskReadCount().load(); }

std::map<std::string, std::shared_ptr<const Asset>>& Resources::Loaded() { return store->loaded; }

void Resources::UnloadAll() { Loaded().clear(); }

std::optional<nlohmann::json> Resources::ReadJson(std::string_view name) {
    const auto path = Root() / (std::string(name) + ".json");
    ++DiskReadCount();
    std::ifstream in(path);
    if (!in) {
        Log::Warning(kTag, "No resource named " + std::string(name) + " (" + path.string() + ")");
        return std::nullopt;
    }
    auto json = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
    if (json.is_discarded()) {
        Log::Warning(kTag, "Resource " + std::string(name) + " is not valid JSON (" + path.string() + ")");
        return std::nullopt;
    }
    return json;
}

std::shared_ptr<const Asset> Resources::LoadTyped(std::string_view name, std::string_view type, Builder build) {
    auto json = ReadJson(name);
    if (!json) return nullptr;
    const std::string actual = json->is_object() ? json->value("type", std::string()) : std::string();
    if (actual != type) {
        Log::Warning(kTag, "Resource " + std::string(name) + " is a \"" + actual + "\", not a " + std::string(type));
        return nullptr;
    }
    std::shared_ptr<Asset> asset;
    try {
        asset = build(*json);
    } catch (const std::exception& error) {
        Log::Warning(kTag, "Resource " + std::string(name) + " is malformed: " + error.what());
        return nullptr;
    }
    if (!asset) return nullptr;
    asset->assetName = std::string(name);
    Loaded()[std::string(name)] = asset;
    return asset;
}

}  // namespace engine

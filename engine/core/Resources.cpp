#include "engine/core/Resources.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

// What a resource file holds in place of the asked type, in words ("its type is \"Mesh\"", "it has no \"type\"");
// nothing when it is of that type. A type that is not a text is named as written, never read as one.
std::optional<std::string> TypeMismatch(const nlohmann::json& json, std::string_view type) {
    if (!json.is_object()) return std::string("it holds a JSON ") + json.type_name() + ", not an object";
    const auto found = json.find("type");
    if (found == json.end()) return std::string("it has no \"type\"");
    if (!found->is_string()) return "its type is " + found->dump() + ", a JSON " + found->type_name();
    const std::string& actual = found->get_ref<const std::string&>();
    if (actual == type) return std::nullopt;
    return "its type is \"" + actual + "\"";
}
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
    const auto refuse = [&](const std::string& problem) {
        Log::Warning(kTag, "Resource " + std::string(name) + " " + problem + " (" + path.string() + ")");
        return std::nullopt;
    };
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        Log::Warning(kTag, "No resource named " + std::string(name) + " (" + path.string() + ")");
        return std::nullopt;
    }
    if (error) return refuse("could not be read: " + error.message());
    if (status.type() == std::filesystem::file_type::directory) return refuse("is a folder, not a file");
    if (status.type() != std::filesystem::file_type::regular) return refuse("is not a regular file");

    // Plain C reads: a stream reading a file it cannot read throws from inside the parser, past every caller.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return refuse(std::string("could not be opened: ") + std::strerror(errno));
    std::string text;
    char buffer[1 << 16];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) text.append(buffer, got);
    if (std::ferror(file.get())) return refuse(std::string("could not be read: ") + std::strerror(errno));

    auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
    if (json.is_discarded()) return refuse("is not valid JSON");
    return json;
}

std::shared_ptr<const Asset> Resources::LoadTyped(std::string_view name, std::string_view type, Builder build) {
    std::shared_ptr<Asset> asset = Build(name, type, build);
    // A failure is remembered as an empty entry: the file is read and the reason logged once, not every frame.
    if (asset) asset->assetName = std::string(name);
    Loaded()[std::string(name)] = asset;
    return asset;
}

std::shared_ptr<Asset> Resources::Build(std::string_view name, std::string_view type, Builder build) {
    auto json = ReadJson(name);
    if (!json) return nullptr;
    if (const std::optional<std::string> found = TypeMismatch(*json, type)) {
        Log::Warning(kTag, "Resource " + std::string(name) + " is not a " + std::string(type) + ": " + *found + " (" +
                               (Root() / (std::string(name) + ".json")).string() + ")");
        return nullptr;
    }
    try {
        return build(*json);
    } catch (const std::exception& error) {
        Log::Warning(kTag, "Resource " + std::string(name) + " is malformed: " + error.what());
        return nullptr;
    }
}

}  // namespace engine

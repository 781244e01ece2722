#pragma once
// Named assets loaded from the resources folder: JSON files whose "type" says which asset class they are.
// Loaded assets live in the current runtime's registry until UnloadAll; callers hold shared pointers to
// read-only data. Each runtime has its own folder and registry.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/RuntimeLocal.h"

namespace engine {

/// Base of every loaded asset. A concrete asset declares `static constexpr std::string_view kAssetType`
/// and `static std::shared_ptr<T> FromJson(const nlohmann::json&)` (which may throw on malformed data).
class Asset {
public:
    virtual ~Asset() = default;
    const std::string& AssetName() const { return assetName; }

private:
    friend class Resources;
    std::string assetName;
};

class Resources {
public:
    /// Folder holding the assets; "<name>.json" inside it is the asset called name (name may hold '/').
    static void SetRoot(std::filesystem::path root);
    static const std::filesystem::path& Root();

    /// Reads and parses an asset's JSON. A file that is missing, not a regular file, unreadable or not JSON logs
    /// a warning naming the file and gives nothing. Safe on a loading thread.
    static std::optional<nlohmann::json> ReadJson(std::string_view name);

    /// The loaded asset of that name if it is a T; otherwise loads it. A file that is missing, malformed or of
    /// another type gives nullptr with one warning, and the failure is remembered: later calls give nullptr
    /// without reading the file again, until UnloadAll.
    template <class T>
    static std::shared_ptr<const T> Load(std::string_view name) {
        if (auto it = Loaded().find(std::string(name)); it != Loaded().end())
            return std::dynamic_pointer_cast<const T>(it->second);
        return std::dynamic_pointer_cast<const T>(LoadTyped(name, T::kAssetType, &BuildAs<T>));
    }

    /// Destroys every loaded asset (callers' shared pointers keep theirs alive) and forgets every failed load;
    /// the next Load reads again.
    static void UnloadAll();
    /// How many times an asset file was read from disk since start; lets tests see caching.
    static int DiskReads();

private:
    using Builder = std::shared_ptr<Asset> (*)(const nlohmann::json&);
    template <class T>
    static std::shared_ptr<Asset> BuildAs(const nlohmann::json& json) { return T::FromJson(json); }
    static std::shared_ptr<const Asset> LoadTyped(std::string_view name, std::string_view type, Builder build);
    static std::shared_ptr<Asset> Build(std::string_view name, std::string_view type, Builder build);
    /// Loaded assets by name; a failed load is held as nullptr.
    static std::map<std::string, std::shared_ptr<const Asset>>& Loaded();
};

/// The static `Instance` cache of a named asset class: loads on first access and again after the engine
/// unloaded the asset, never while the loaded object lives; a failed load stays failed until the engine unloads. Kept per runtime.
template <class T>
class CachedAsset {
public:
    explicit CachedAsset(std::string assetName) : name(std::move(assetName)) {}
    std::shared_ptr<const T> Get() {
        std::weak_ptr<const T>& cached = *cache;
        if (auto live = cached.lock()) return live;
        auto loaded = Resources::Load<T>(name);
        cached = loaded;
        return loaded;
    }

private:
    std::string name;
    RuntimeLocal<std::weak_ptr<const T>> cache;
};

}  // namespace engine

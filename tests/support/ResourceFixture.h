#pragma once
// A fresh runtime whose resources are read from a temp folder (or from the resources the game ships), with
// nothing loaded; writes and loads asset files in that folder.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace testing_support {

class ResourceFixture : public ::testing::Test {
protected:
    ResourceFixture() : ResourceFixture(std::filesystem::path()) {}
    /// Reads assets from `root`; an empty one means the temp folder `dir`.
    explicit ResourceFixture(const std::filesystem::path& root) {
        engine::Resources::SetRoot(root.empty() ? dir.Path() : root);
    }

    /// Writes the asset `name` ("<name>.json", name may hold '/') into `dir`.
    void Write(std::string_view name, std::string_view text) const {
        const auto path = dir / (std::string(name) + ".json");
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    /// Writes the asset and loads it as a T, with every asset loaded before forgotten.
    template <class T>
    std::shared_ptr<const T> LoadFresh(std::string_view name, std::string_view text) const {
        engine::Resources::UnloadAll();
        Write(name, text);
        return engine::Resources::Load<T>(name);
    }

    engine::Runtime runtime;  // the resources' owner
    TempDir dir;
    LogCapture log;
};

/// For the tests of one asset class; LoadFresh(text) writes it under its type name, as catalogues are stored.
template <class T>
class AssetFixture : public ResourceFixture {
protected:
    std::shared_ptr<const T> LoadFresh(std::string_view text) const { return LoadFresh(T::kAssetType, text); }
    std::shared_ptr<const T> LoadFresh(std::string_view name, std::string_view text) const {
        return ResourceFixture::LoadFresh<T>(name, text);
    }

    /// Loads the text expecting it to be refused with exactly one warning, and returns that warning.
    std::string RefusalWarning(std::string_view text) const { return RefusalWarning(T::kAssetType, text); }
    std::string RefusalWarning(std::string_view name, std::string_view text) const {
        engine::Log::ClearMemory();
        EXPECT_EQ(LoadFresh(name, text), nullptr);
        const auto warnings = engine::Log::Messages(engine::LogLevel::Warning);
        EXPECT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
        return warnings.size() == 1 ? warnings[0] : std::string();
    }
};

}  // namespace testing_support

// The static Instance of every catalogue asset: loaded once while it lives, nothing (remembered until the engine
// unloads) when the resource of its name is something else.

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "game/catalog/Achievements.h"
#include "game/catalog/PlayerCars.h"
#include "game/catalog/SelectableWheels.h"
#include "game/catalog/Settings.h"
#include "tests/support/ResourceFixture.h"

namespace {

template <class T>
class CatalogueInstanceTest : public testing_support::ResourceFixture {
protected:
    CatalogueInstanceTest() : ResourceFixture(CS_TEST_RESOURCES) {}
    // Asset names and type names of the catalogues are the same words.
    static std::string Name() { return std::string(T::kAssetType); }
};

using Catalogues = ::testing::Types<game::PlayerCars, game::SelectableWheels, game::Achievements, game::Settings>;
TYPED_TEST_SUITE(CatalogueInstanceTest, Catalogues);

TYPED_TEST(CatalogueInstanceTest, TwoAccessesInARowLoadOnce) {
    const int before = engine::Resources::DiskReads();
    const auto first = TypeParam::Instance();
    const auto second = TypeParam::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->AssetName(), this->Name());
    EXPECT_EQ(engine::Resources::DiskReads() - before, 1);
}

// Every frame asks for the catalogues; a broken one must cost one read and one warning, not one per frame.
TYPED_TEST(CatalogueInstanceTest, ResourceOfAnotherKindYieldsNothingOnceAndIsRememberedUntilUnloaded) {
    engine::Resources::SetRoot(this->dir.Path());
    // A sound car template under the catalogue's name: a real asset, just not this one.
    this->Write(this->Name(), R"({"type": "CarTemplate", "name": "Imposter"})");
    const int before = engine::Resources::DiskReads();
    for (int frame = 0; frame < 100; ++frame) EXPECT_EQ(TypeParam::Instance(), nullptr);
    EXPECT_EQ(engine::Resources::DiskReads() - before, 1);
    EXPECT_EQ(engine::Log::Messages(engine::LogLevel::Warning).size(), 1u);

    this->Write(this->Name(), R"({"type": ")" + this->Name() + R"("})");
    EXPECT_EQ(TypeParam::Instance(), nullptr);
    engine::Resources::UnloadAll();
    const auto fixed = TypeParam::Instance();
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(TypeParam::Instance(), fixed);
    EXPECT_EQ(engine::Resources::DiskReads() - before, 2);
}

}  // namespace

#pragma once
// The paint and wheel shop of the garage: opens its sub-panels from their tabs, applies a paint or a wheel set
// to the car on show (its active ModApplier) and makes the purchase of a paint or a wheel set.

#include <cstdint>
#include <string>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Instance.h"

namespace engine {
class Button;
class SceneObject;
}  // namespace engine

namespace game {

class ModHandler : public engine::Component {
public:
    /// The shop of the loaded scene, or nullptr.
    static ModHandler* Instance() { return instance.Get(); }

    engine::Handle<engine::SceneObject> colorClass, wheelClass, upgradesClass;  ///< paints, wheels, upgrades
    engine::Handle<engine::Button> bodyPaintButton, rimButton, upgradeButton;   ///< the tabs
    engine::Color orgButtonColor{1.0f, 1.0f, 1.0f, 1.0f};  ///< the tabs' normal colour, taken from the paint tab
    engine::Handle<engine::SceneObject> emptyHint;  ///< shown while no sub-panel is open (may be empty)

    /// Closes the three sub-panels, then opens `panel` when one is given.
    void ChooseClass(engine::SceneObject* panel);
    /// All tabs back to their colour, the pressed one green. A shown car (ChooseClass with nothing) turns them
    /// back too.
    void CheckButtonColors(engine::Button& tab);
    void ChangeChassisColor(const engine::Color& color);
    void ChangeWheels(std::int32_t wheelIndex);
    /// Stores the ownership key and pays; every paint and every wheel set of the catalogue owned unlocks
    /// achievement 1.
    /// Pays for a paint or wheel set and marks it owned, both or neither; false when the save refused them.
    bool BuyProperty(std::int32_t price, const std::string& key);

    static constexpr engine::Color kPressedTab{0.65f, 1.0f, 0.0f, 1.0f};

protected:
    void OnCreate() override;

private:
    static inline engine::InstanceCache<ModHandler> instance;
};

}  // namespace game

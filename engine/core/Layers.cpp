/*
 * Keeps the current runtime's table of layer names; looking up an unknown name claims the first
 * empty slot, so a lookup can change the table.
 */
#include "engine/core/Layers.h"

#include <array>

#include "engine/core/Log.h"
#include "engine/core/RuntimeLocal.h"

namespace engine {
namespace {

struct LayerNames {
    std::array<std::string, Layers::kMaxLayers> names{};
    // Slot 0 is taken from the start.
    LayerNames() { names[Layers::kDefault] = "Default"; }
};
RuntimeLocal<LayerNames> layerNames;

std::array<std::string, Layers::kMaxLayers>& Names() { return layerNames->names; }

}  // namespace

int Layers::Index(std::string_view name) {
    auto& names = Names();
    for (int i = 0; i < kMaxLayers; ++i)
        if (names[i] == name) return i;
    for (int i = 0; i < kMaxLayers; ++i) {
        if (names[i].empty()) {
            names[i] = std::string(name);
            return i;
        }
    }
    Log::Error("core", "No free layer for " + std::string(name));
    return -1;
}

// A number outside the table, such as the -1 from a failed Index, gives "".
std::string Layers::Name(int layer) { return layer >= 0 && layer < kMaxLayers ? Names()[layer] : std::string(); }

}  // namespace engine

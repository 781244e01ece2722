#pragma once
// Named layers of scene objects ("Default", "Road", "Prop", ...): up to 32 per runtime, numbered in the order
// the runtime first used them, so a run numbers them the same way every time.

#include <string>
#include <string_view>

namespace engine {

class Layers {
public:
    static constexpr int kMaxLayers = 32;
    static constexpr int kDefault = 0;
    /// The number of a layer name, registering it on first use; -1 when all 32 are taken.
    static int Index(std::string_view name);
    /// The name of a layer number, or "" when unused.
    static std::string Name(int layer);
};

}  // namespace engine

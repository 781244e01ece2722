#pragma once
// The UI's typeface (DejaVu Sans) baked into Dear ImGui's font atlas at a few pixel sizes. A label draws with
// the smallest baked size at least as big as it needs and scales it down, so text stays sharp from captions
// to the big race numbers without baking every size.

#include <filesystem>
#include <utility>
#include <vector>

struct ImFont;
struct ImFontAtlas;

namespace engine {

class UiFonts {
public:
    static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr float kBakedSizes[] = {16.0f, 32.0f, 64.0f, 128.0f};  ///< (pixels)

    /// Adds the sizes to the atlas (before its texture is built). A missing font file is logged and ImGui's
    /// built-in font stands in, scaled.
    void Load(ImFontAtlas& atlas, const std::filesystem::path& path = kDefaultPath);
    /// The font to draw text of that height (pixels) with; nullptr before Load.
    ImFont* ForPixelSize(float pixels) const;

private:
    std::vector<std::pair<float, ImFont*>> fonts;  // ascending size
};

}  // namespace engine

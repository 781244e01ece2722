/*
 * Fills the atlas with the UI font at several sizes and picks among them by text height. The list
 * must stay in ascending order for ForPixelSize, which takes the first match; it does because
 * kBakedSizes ascends.
 */
#include "engine/ui/UiFonts.h"

#include <imgui.h>

#include <system_error>

#include "engine/core/Log.h"

namespace engine {

void UiFonts::Load(ImFontAtlas& atlas, const std::filesystem::path& path) {
    fonts.clear();
    std::error_code error;
    // The error_code overload does not throw: a path that cannot be examined is handled like a
    // missing file.
    if (!std::filesystem::is_regular_file(path, error)) {
        Log::Warning("ui", "No UI font at " + path.string() + "; using the built-in one");
        fonts.emplace_back(13.0f, atlas.AddFontDefault());
        return;
    }
    for (float size : kBakedSizes) {
        ImFontConfig config;
        // Horizontal oversampling sharpens small text; big glyphs have the pixels already and would only
        // make the atlas texture four times larger.
        config.OversampleH = size <= 16.0f ? 3 : 1;
        config.OversampleV = 1;
        config.PixelSnapH = size <= 16.0f;
        // A size that fails to load is skipped, and the default font is added only if none loaded.
        if (ImFont* font = atlas.AddFontFromFileTTF(path.c_str(), size, &config)) fonts.emplace_back(size, font);
    }
    if (fonts.empty()) {
        Log::Warning("ui", "Cannot read the UI font " + path.string() + "; using the built-in one");
        fonts.emplace_back(13.0f, atlas.AddFontDefault());
    }
}

// 20 pixels selects the 32 font; 200 is above every baked size and falls back to the last, 128.
ImFont* UiFonts::ForPixelSize(float pixels) const {
    for (const auto& [size, font] : fonts)
        if (size >= pixels) return font;
    return fonts.empty() ? nullptr : fonts.back().second;
}

}  // namespace engine

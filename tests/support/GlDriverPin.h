#pragma once
// Keeps SDL's video subsystem and the GL library loaded for the whole test process. SDL unloads the GL
// driver when the last GL window closes; Mesa's driver then leaves its allocations behind in code that is no
// longer mapped, which makes LeakSanitizer's reports unreadable and impossible to suppress by library name.
// Loading once more here (and never unloading) keeps the driver mapped until the process exits.

#include <SDL2/SDL.h>

namespace render_test {

inline void PinGlDriver() {
    static const bool pinned = [] {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        return SDL_GL_LoadLibrary(nullptr) == 0;
    }();
    (void)pinned;
}

}  // namespace render_test

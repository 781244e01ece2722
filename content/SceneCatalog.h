#pragma once
// Registers every scene of the game with the engine under its build index: 0 loading, 1 main menu, 2+ tracks.

namespace content {

void RegisterScenes();

}  // namespace content

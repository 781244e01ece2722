#include "engine/input/Sensors.h"

#include <SDL2/SDL.h>

namespace engine {
namespace {

/// The first accelerometer, opened once and kept open for the whole run; nullptr without one.
SDL_Sensor* Accelerometer() {
    static SDL_Sensor* const sensor = [] () -> SDL_Sensor* {
        if (!SDL_WasInit(SDL_INIT_SENSOR) && SDL_InitSubSystem(SDL_INIT_SENSOR) != 0) return nullptr;
        for (int i = 0; i < SDL_NumSensors(); ++i)
            if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) return SDL_SensorOpen(i);
        return nullptr;
    }();
    return sensor;
}

}  // namespace

bool Sensors::HasAccelerometer() { return Accelerometer() != nullptr; }

Vec3 Sensors::Acceleration() {
    SDL_Sensor* sensor = Accelerometer();
    if (sensor == nullptr) return Vec3(0.0f);
    SDL_SensorUpdate();
    float values[3] = {0.0f, 0.0f, 0.0f};
    if (SDL_SensorGetData(sensor, values, 3) != 0) return Vec3(0.0f);
    return {values[0], values[1], values[2]};
}

}  // namespace engine

#include "kits/vehicle/InputSettings.h"

namespace vehicle {

InputSettings& InputSettings::Current() {
    static InputSettings settings;
    return settings;
}

}  // namespace vehicle

/*
 * Finds the active TrackInfo through the current runtime, or gives nullptr without one.
 */
#include "content/track/TrackInfo.h"

#include "engine/core/Runtime.h"

namespace content {

TrackInfo* TrackInfo::Find() {
    return engine::Runtime::HasCurrent() ? engine::Runtime::Current().FindActiveComponent<TrackInfo>() : nullptr;
}

}  // namespace content

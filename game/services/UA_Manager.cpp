#include "game/services/UA_Manager.h"

namespace game {

UA_Manager::UA_Manager() : AdManager(AdBinding{mobile::AdNetwork::Secondary, 3.0, false}) {}

bool UA_Manager::ClaimInstance() {
    if (UA_Manager* live = Instance(); live && live != this) return false;
    *instance = engine::Handle<UA_Manager>(this);
    return true;
}

}  // namespace game

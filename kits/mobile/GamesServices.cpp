/*
 * Holds the installed games-services backend, one per runtime, and turns status codes into log
 * names.
 */
#include "kits/mobile/GamesServices.h"
#include "engine/core/RuntimeLocal.h"

namespace mobile {
namespace {

engine::RuntimeLocal<std::unique_ptr<GamesServices>> backend;

std::unique_ptr<GamesServices>& Installed() { return *backend; }

}  // namespace

std::string StatusCodeName(int code) {
    switch (code) {
        case kSuccess: return "SUCCESS";
        case kServiceMissing: return "SERVICE_MISSING";
        case kSignInRequired: return "SIGN_IN_REQUIRED";
        case kInternalError: return "INTERNAL_ERROR";
        case kDeveloperError: return "DEVELOPER_ERROR";
        case kCanceled: return "CANCELED";
        // Codes outside the enum keep their number, so 7 gives "unknown status code: 7".
        default: return "unknown status code: " + std::to_string(code);
    }
}

GamesServices* GamesServices::Current() { return Installed().get(); }

// The parameter hides the file's `backend`, so the slot is reached through Installed(). The caller
// receives the old backend and owns it.
std::unique_ptr<GamesServices> GamesServices::Install(std::unique_ptr<GamesServices> backend) {
    std::swap(Installed(), backend);
    return backend;
}

}  // namespace mobile

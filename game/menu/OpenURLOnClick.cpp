#include "game/menu/OpenURLOnClick.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/RuntimeLocal.h"

// posix_spawnp takes the environment as an argument; this hands xdg-open the game's own.
extern char** environ;

#ifndef CS_PORTAL_HOME
// A definition given by the build wins; this value applies only when there is none, and the same
// goes for the two below.
#define CS_PORTAL_HOME "https://countersteer.example.org/"
#endif
#ifndef CS_PORTAL_APP_STORE
#define CS_PORTAL_APP_STORE "https://apps.apple.com/app/countersteer/id0000000000"
#endif
#ifndef CS_PORTAL_FOR_SITES
#define CS_PORTAL_FOR_SITES "https://countersteer.example.org/for-websites"
#endif

namespace game {
namespace {

constexpr std::string_view kTag = "menu";

// The desktop's opener, as its own process: no shell ever sees the address. Where no desktop is set up,
// xdg-open runs the browser itself and stays until the browser is closed, so the game never waits for it: the
// opener gets a session of its own (a Ctrl+C in the game's terminal does not reach the browser, nor does it
// read the game's input) and a thread of its own reaps it whenever it ends.
bool OpenWithXdgOpen(const std::string& address) {
    std::string program = "xdg-open";
    std::string argument = address;
    char* argv[] = {program.data(), argument.data(), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    const int failed = posix_spawnp(&child, "xdg-open", &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        engine::Log::Warning(kTag, "xdg-open could not be started to open " + address);
        return false;
    }
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

engine::RuntimeLocal<UrlOpener> openers;

}  // namespace

bool UrlOpener::System(const std::string& address) { return OpenWithXdgOpen(address); }

std::string PortalAddresses::Home() { return CS_PORTAL_HOME; }
std::string PortalAddresses::AppStore() { return CS_PORTAL_APP_STORE; }
std::string PortalAddresses::ForSites() { return CS_PORTAL_FOR_SITES; }

UrlOpener& UrlOpener::Current() {
    UrlOpener& opener = *openers;
    if (!opener.open) opener.open = System;
    return opener;
}

bool OpenURLOnClick::IsWebAddress(std::string_view address) {
    // Eight characters cover the longer scheme, and substr simply returns less for a shorter
    // address. Only this copy is lowered, so an upper-case scheme passes and the address is opened
    // as typed.
    std::string lower(address.substr(0, 8));
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::size_t hostAt = 0;
    if (lower.starts_with("https://"))
        hostAt = 8;
    else if (lower.starts_with("http://"))
        hostAt = 7;
    else
        return false;
    if (address.size() <= hostAt || address[hostAt] == '/') return false;  // no host
    // Printable characters only, none that quote or end a line: the address stays one argument, one string.
    return std::all_of(address.begin(), address.end(), [](unsigned char c) {
        // The range also drops spaces, control characters and every byte from 0x7f up, so an
        // address with accented letters must arrive already encoded.
        return c > 0x20 && c < 0x7f && c != '"' && c != '\'' && c != '\\' && c != '`' && c != '<' && c != '>';
    });
}

bool OpenURLOnClick::Open(const std::string& address) {
    if (!IsWebAddress(address)) {
        engine::Log::Warning(kTag, "Refused to open \"" + address + "\": only http and https addresses are opened");
        return false;
    }
    engine::Log::Info(kTag, "Opening " + address);
    return UrlOpener::Current().open(address);
}

void OpenURLOnClick::OnPointerDown(const engine::PointerEventData&) { Open(URL); }

void OpenURLOnClick::OpenURL1() { Open(PortalAddresses::Home()); }
void OpenURLOnClick::OpenURL2() { Open(PortalAddresses::AppStore()); }
void OpenURLOnClick::OpenURL3() { Open(PortalAddresses::ForSites()); }
void OpenURLOnClick::OpenURL4() { Open(PortalAddresses::ForSites()); }

}  // namespace game

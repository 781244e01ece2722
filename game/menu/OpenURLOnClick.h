#pragma once
// Opens a web address from a button or a logo: its own `URL` when pressed (not on release), or one of the
// game's fixed addresses from OpenURL1..4. Only http and https addresses are opened; anything else is refused
// with a log line. On the desktop the address goes to the system's opener (xdg-open, started detached and without
// a shell, the address one argument); a browser build hands it to the page's window.open as data.

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/ui/PointerListener.h"

namespace game {

/// The game's fixed addresses, settings of the build.
struct PortalAddresses {
    static std::string Home();       ///< the web-games portal's home page
    static std::string AppStore();   ///< the game's page in Apple's App Store
    static std::string ForSites();   ///< the portal's page that offers its games to other websites
};

/// How an address reaches the browser; each runtime has its own (tests replace it).
struct UrlOpener {
    /// Opens a checked address; false when the system's opener could not be started.
    std::function<bool(const std::string&)> open;
    static UrlOpener& Current();
    /// The desktop's opener, the one `open` starts as: returns once xdg-open is started, never waiting for it.
    static bool System(const std::string& address);
};

class OpenURLOnClick : public engine::Component, public engine::PointerListener {
public:
    std::string URL = "URL";

    void OnPointerDown(const engine::PointerEventData&) override;
    void OnPointerUp(const engine::PointerEventData&) override {}

    // The credits offer OpenURL2 and OpenURL3. OpenURL1 and OpenURL4 open the addresses the credits' OUR WEBSITE
    // and FOR WEBSITES already open; they wait for a browser build, whose page binds them to its own logos.
    void OpenURL1();
    void OpenURL2();
    void OpenURL3();
    void OpenURL4();
    void ClickedLogo_NewTab() {}

    /// An http or https address with a host, and nothing a shell or a script could take for more.
    static bool IsWebAddress(std::string_view address);
    /// Opens the address if it is a web address; false (and a log line) otherwise.
    static bool Open(const std::string& address);
};

}  // namespace game

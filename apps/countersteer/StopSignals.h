#pragma once
// SIGTERM and SIGINT as a request to stop that the frame loop reads between frames, so a game stopped from the
// shell ends as a quit from the menu does: the race in progress unscored and the save closed whole.

#include <csignal>

namespace app {

class StopSignals {
public:
    /// Installs the handlers; a second signal of the kind takes the default action, for a game that hangs.
    StopSignals();
    /// Puts back what was installed before.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    /// The signal that asked the game to stop, 0 while none has.
    int Received() const;
    /// What a shell expects of a program ended by `signal`: 128 and the signal's number (130 SIGINT, 143 SIGTERM).
    static int ExitCodeFor(int signal) { return 128 + signal; }
    /// "SIGTERM", "SIGINT".
    static const char* Name(int signal);

private:
    struct sigaction previous[2] {};  // SIGTERM's and SIGINT's, as they were
};

}  // namespace app

#pragma once
// Gives rendered tests an X display: the one in DISPLAY, or a private Xvfb server started on the first call
// and stopped when the test process exits. Tests skip when neither can be had.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace testing_support {

class XvfbDisplay {
public:
    /// True when DISPLAY names a display to use, starting Xvfb once per process if DISPLAY was unset.
    static bool Ensure() {
        static XvfbDisplay instance;
        return instance.available;
    }

    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

private:
    XvfbDisplay() {
        const char* display = std::getenv("DISPLAY");
        if (display != nullptr && display[0] != '\0') {
            available = true;
            return;
        }
        available = Start();
    }

    ~XvfbDisplay() {
        if (server > 0) {
            kill(server, SIGTERM);
            int status = 0;
            waitpid(server, &status, 0);
        }
    }

    bool Start() {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return false;
        const pid_t child = fork();
        if (child < 0) {
            close(pipeFds[0]);
            close(pipeFds[1]);
            return false;
        }
        if (child == 0) {
            // The server must not outlive a test that crashes.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(pipeFds[0]);
            const int devNull = open("/dev/null", O_WRONLY);
            if (devNull >= 0) {
                dup2(devNull, STDOUT_FILENO);
                dup2(devNull, STDERR_FILENO);
            }
            // -displayfd lets the server pick a free display number, so parallel test processes never collide.
            const std::string fd = std::to_string(pipeFds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeFds[1]);
        server = child;
        std::string number;
        pollfd waitFor{pipeFds[0], POLLIN, 0};
        // The server writes its display number and a newline once it accepts connections.
        while (number.find('\n') == std::string::npos && poll(&waitFor, 1, 10000) > 0) {
            char buffer[32];
            const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
            if (got <= 0) break;
            number.append(buffer, static_cast<std::size_t>(got));
        }
        close(pipeFds[0]);
        while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
        if (number.empty()) return false;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }

    bool available = false;
    pid_t server = -1;
};

}  // namespace testing_support

/*
 * Forks a child that sheds root, runs the body and pipes its text back to the parent, which then
 * reaps it.
 */
#include "tests/support/Unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {
namespace {
constexpr uid_t kNobody = 65534;
}

ChildOutcome RunUnprivileged(const std::function<std::string()>& body) {
    int ends[2];
    if (pipe(ends) != 0) return {};
    const pid_t child = fork();
    if (child < 0) return {};
    if (child == 0) {
        close(ends[0]);
        // Groups go first, since after setuid the process no longer has the right to change them.
        if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(90);
        const std::string output = body();
        for (std::size_t written = 0; written < output.size();) {
            const ssize_t n = write(ends[1], output.data() + written, output.size() - written);
            if (n <= 0) _exit(91);
            written += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    // An open write end here would keep read from ever reaching end of file.
    close(ends[1]);
    ChildOutcome outcome;
    char buffer[4096];
    // Drained before waitpid, as the child blocks once the pipe is full.
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) outcome.output.append(buffer, static_cast<std::size_t>(n));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

}  // namespace testing_support

#pragma once
// Runs part of a test in a child process without root's permission overrides, so that a read-only file or folder
// refuses for real when the tests run as root (as they do in CI containers).

#include <functional>
#include <string>

namespace testing_support {

struct ChildOutcome {
    int exitCode = -1;   ///< 0 when the body ran to its end; -1 when the child died
    std::string output;  ///< what the body returned
};

/// Forks; the child drops to the "nobody" user when it is root, runs `body` and hands back the text it returns.
/// Files the body touches must be reachable by that user.
ChildOutcome RunUnprivileged(const std::function<std::string()>& body);

}  // namespace testing_support

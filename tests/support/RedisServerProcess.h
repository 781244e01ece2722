#pragma once
// A real redis-server started by a test on loopback, on a free port, in a folder of the test's, syncing its
// append-only file before it answers, as the room servers need it; killed when the test lets go of it. It can be
// stopped, paused and started again on the same port with the same files.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kits/redisrooms/RedisLink.h"
#include "tests/support/TempDir.h"

namespace testing_support {

class RedisServerProcess {
public:
    /// The redis-server program on the PATH; empty when there is none.
    static std::string Program();

    RedisServerProcess();
    ~RedisServerProcess();
    RedisServerProcess(const RedisServerProcess&) = delete;
    RedisServerProcess& operator=(const RedisServerProcess&) = delete;

    /// "127.0.0.1:PORT", as --redis takes it.
    std::string Address() const { return "127.0.0.1:" + std::to_string(port); }
    /// Starts it (again) and waits up to 5 s for it to answer; false when it did not.
    bool Start();
    /// Ends it with the signal (SIGKILL: no chance to write anything more) and waits for it.
    void Stop(int signal);
    /// SIGSTOP and SIGCONT: it holds its connections but answers nothing meanwhile.
    void Pause();
    void Resume();
    /// One command's reply; nothing when it did not answer.
    std::optional<redisrooms::RedisReply> Command(const redisrooms::RedisCommand& command);
    /// What it logged, for a failure's message.
    std::string Log() const;

private:
    TempDir scratch;
    std::uint16_t port = 0;
    pid_t pid = -1;
};

}  // namespace testing_support

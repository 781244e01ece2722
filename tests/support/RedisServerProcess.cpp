/*
 * Spawns redis-server as a child process and talks to it over loopback. The port is chosen once,
 * at construction, so every later Start brings the server back at the same address and over the
 * same scratch folder. A positive pid means a child that has not been reaped yet: Start sets it,
 * Stop clears it, and both check it first. Start learns that the server is ready by sending PING
 * through Command.
 */
#include "tests/support/RedisServerProcess.h"

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testing_support {
namespace {

/// A TCP port nothing listens on now, as the kernel hands one out.
std::uint16_t FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    std::uint16_t port = 0;
    // Port 0 in the zeroed address asks the kernel to choose, and getsockname reads the choice
    // back. The result stays 0 if either call fails.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

}  // namespace

std::string RedisServerProcess::Program() {
    const char* path = std::getenv("PATH");
    // The system folders come last, so a PATH of "/opt/bin" tries /opt/bin, /usr/bin, then
    // /usr/sbin.
    std::stringstream folders(std::string(path ? path : "") + ":/usr/bin:/usr/sbin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = folder + "/redis-server";
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

RedisServerProcess::RedisServerProcess() : port(FreePort()) { Start(); }

RedisServerProcess::~RedisServerProcess() {
    if (pid > 0) {
        kill(pid, SIGCONT);
        Stop(SIGKILL);
    }
}

bool RedisServerProcess::Start() {
    const std::string program = Program();
    if (program.empty() || pid > 0) return false;
    const std::string portText = std::to_string(port), folder = scratch.Path().string();
    const std::string logFile = (scratch / "redis.log").string();
    // With "--daemonize no" the spawned process stays the server itself, so pid is the right
    // target for signals and waitpid. The empty "--save" turns snapshots off, leaving the
    // append-only file as the record a restart reads.
    const char* argv[] = {program.c_str(),
                          "--port",
                          portText.c_str(),
                          "--bind",
                          "127.0.0.1",
                          "--dir",
                          folder.c_str(),
                          "--appendonly",
                          "yes",
                          "--appendfsync",
                          "always",
                          "--save",
                          "",
                          "--logfile",
                          logFile.c_str(),
                          "--daemonize",
                          "no",
                          nullptr};
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        pid = -1;
        return false;
    }
    // On a timeout pid stays set, so the destructor still ends the child, and another Start
    // returns false until Stop has run.
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
        const auto pong = Command({"PING"});
        if (pong && pong->text == "PONG") return true;
    }
    return false;
}

void RedisServerProcess::Stop(int signal) {
    if (pid <= 0) return;
    kill(pid, signal);
    // Blocks until the child is gone. A paused server acts on SIGTERM only after Resume, while
    // SIGKILL ends it even when stopped.
    waitpid(pid, nullptr, 0);
    pid = -1;
}

void RedisServerProcess::Pause() { kill(pid, SIGSTOP); }
void RedisServerProcess::Resume() { kill(pid, SIGCONT); }

std::optional<redisrooms::RedisReply> RedisServerProcess::Command(const redisrooms::RedisCommand& command) {
    // A new connection for each call, so nothing stale is left over from before a restart.
    redisrooms::RedisLink link({"127.0.0.1", port, {}, 0});
    std::string error;
    if (!link.Connect(error)) return std::nullopt;
    auto replies = link.Run({command}, error);
    if (!replies) return std::nullopt;
    return std::move(replies->front());
}

std::string RedisServerProcess::Log() const {
    std::ifstream file(scratch / "redis.log");
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace testing_support

/*
 * Sends each log line to stderr, an optional file and a bounded in-memory list. All writing goes
 * through Write, and the readers return copies, so callers hold nothing that another thread can
 * change. The one state behind it is shared by the whole process.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace engine {
namespace {

// Background scene loads may log from their worker thread, so every access takes the lock.
struct LogState {
    // Not recursive: code that holds it must not call back into Log, or the thread would block on
    // itself.
    std::mutex mutex;
    std::deque<LogLine> lines;
    bool echo = true;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{nullptr, &std::fclose};
};

LogState& State() {
    // Built on first use, so logging also works while other statics are still being initialised.
    static LogState state;
    return state;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

void Log::Info(std::string_view tag, std::string_view message) { Write(LogLevel::Info, tag, message); }
void Log::Warning(std::string_view tag, std::string_view message) { Write(LogLevel::Warning, tag, message); }
void Log::Error(std::string_view tag, std::string_view message) { Write(LogLevel::Error, tag, message); }

void Log::Write(LogLevel level, std::string_view tag, std::string_view message) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    const auto format = [&](std::FILE* out) {
        // A string_view need not end in a zero byte, so the length is passed as the precision.
        std::fprintf(out, "[%s] %.*s: %.*s\n", LogLevelName(level), static_cast<int>(tag.size()), tag.data(),
                     static_cast<int>(message.size()), message.data());
    };
    if (state.echo) format(stderr);
    if (state.file) {
        format(state.file.get());
        // Flushing after each line keeps the file complete up to the last line if the process
        // aborts.
        std::fflush(state.file.get());
    }
    state.lines.push_back({level, std::string(tag), std::string(message)});
    if (state.lines.size() > kMemoryLines) state.lines.pop_front();
}

std::vector<LogLine> Log::Lines() {
    std::lock_guard lock(State().mutex);
    return {State().lines.begin(), State().lines.end()};
}

std::vector<std::string> Log::Messages() {
    std::lock_guard lock(State().mutex);
    std::vector<std::string> out;
    for (const LogLine& line : State().lines) out.push_back(line.message);
    return out;
}

std::vector<std::string> Log::Messages(LogLevel level) {
    std::lock_guard lock(State().mutex);
    std::vector<std::string> out;
    for (const LogLine& line : State().lines)
        if (line.level == level) out.push_back(line.message);
    return out;
}

bool Log::Contains(std::string_view message) {
    // Compares the whole message; a part of one does not match.
    std::lock_guard lock(State().mutex);
    for (const LogLine& line : State().lines)
        if (line.message == message) return true;
    return false;
}

void Log::ClearMemory() {
    std::lock_guard lock(State().mutex);
    State().lines.clear();
}

bool Log::OpenFile(const std::string& path) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // The old file closes before the new one opens, so a failed open leaves no file in use.
    state.file.reset();
    if (path.empty()) return true;
    state.file.reset(std::fopen(path.c_str(), "a"));
    return state.file != nullptr;
}

void Log::SetEchoToStderr(bool echo) {
    std::lock_guard lock(State().mutex);
    State().echo = echo;
}

}  // namespace engine

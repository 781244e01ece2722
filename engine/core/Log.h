#pragma once
// The development log: fixed lines at info, warning or error level, each tagged with its subsystem.
// Lines go to stderr, to an optional file beside the save, and stay in memory so tests can read them.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string tag;      ///< subsystem, e.g. "prefs"
    std::string message;  ///< the line as the game wrote it
};

class Log {
public:
    static void Info(std::string_view tag, std::string_view message);
    static void Warning(std::string_view tag, std::string_view message);
    static void Error(std::string_view tag, std::string_view message);
    static void Write(LogLevel level, std::string_view tag, std::string_view message);

    /// Lines kept in memory, oldest first (the last kMemoryLines only).
    static std::vector<LogLine> Lines();
    /// Messages only, optionally of one level; what most tests compare against.
    static std::vector<std::string> Messages();
    static std::vector<std::string> Messages(LogLevel level);
    static bool Contains(std::string_view message);
    static void ClearMemory();

    /// Also append every line to this file (empty path: stop writing a file). Returns false if it cannot open.
    static bool OpenFile(const std::string& path);
    /// Tests silence stderr so expected errors do not flood the output.
    static void SetEchoToStderr(bool echo);

    static constexpr std::size_t kMemoryLines = 10000;
};

const char* LogLevelName(LogLevel level);

}  // namespace engine

#include "apps/countersteer/StopSignals.h"

#include <atomic>
#include <cassert>
#include <csignal>

namespace app {
namespace {

// A handler reaches nothing but what the process holds statically; an atomic that needs no lock is all a
// handler may safely touch. It is written by the handler and read by the frame loop, and by nothing else.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> stopSignal{0};
std::atomic<bool> installed{false};

constexpr int kStopSignals[] = {SIGTERM, SIGINT};

extern "C" void AskToStop(int signal) { stopSignal.store(signal, std::memory_order_relaxed); }

}  // namespace

StopSignals::StopSignals() {
    [[maybe_unused]] const bool wasInstalled = installed.exchange(true);
    assert(!wasInstalled && "one StopSignals at a time");
    stopSignal.store(0);
    struct sigaction action {};
    action.sa_handler = &AskToStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    for (int i = 0; i < 2; ++i) sigaction(kStopSignals[i], &action, &previous[i]);
}

StopSignals::~StopSignals() {
    for (int i = 0; i < 2; ++i) sigaction(kStopSignals[i], &previous[i], nullptr);
    installed.store(false);
}

int StopSignals::Received() const { return stopSignal.load(std::memory_order_relaxed); }

const char* StopSignals::Name(int signal) {
    switch (signal) {
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
        default: return "a signal";
    }
}

}  // namespace app

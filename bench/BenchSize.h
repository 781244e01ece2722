#pragma once
// How much each benchmark does: its full figures by default, or one short pass when CS_BENCH_SMOKE is set, which
// the test suite uses to run every benchmark once and catch one that dies (no figure is checked then).

#include <cstdlib>

namespace bench {

/// Whether this run only checks that every benchmark still runs.
inline bool Smoke() {
    const char* smoke = std::getenv("CS_BENCH_SMOKE");
    return smoke != nullptr && smoke[0] != '\0' && smoke[0] != '0';
}

/// `full` normally, `smoke` in a smoke run: iterations, repetitions, frames, players, seconds.
template <class T>
T Sized(T full, T smoke) {
    return Smoke() ? smoke : full;
}

}  // namespace bench

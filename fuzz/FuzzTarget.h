#pragma once
// What every fuzz target shares: the entry point libFuzzer and the seeded driver both call, the runtime the
// inputs run in, and a check that stops the run loudly (so the driver or libFuzzer keeps the input) when a
// property of the code under test fails.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/core/Runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

/// The runtime whose save and resources the inputs use: one for the whole run, as a game has one. It is never
/// destroyed, so nothing of it runs after the process has begun to take itself apart.
inline engine::Runtime& FuzzRuntime() {
    static engine::Runtime* const runtime = new engine::Runtime();
    return *runtime;
}

#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)

#pragma once
// A frame read back from the window, and the share of its pixels in a box that pass a test: what the
// rendered screen tests measure.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testing_support {

struct Pixels {
    std::vector<std::uint8_t> rgba;
    int width = 0;
    int height = 0;

    /// Share of the pixels in a box (fractions of the frame, top-left origin) that pass a test.
    template <class Test>
    double Share(float left, float top, float right, float bottom, Test test) const {
        int hits = 0, total = 0;
        for (int y = static_cast<int>(top * height); y < static_cast<int>(bottom * height); ++y)
            for (int x = static_cast<int>(left * width); x < static_cast<int>(right * width); ++x) {
                const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
                hits += test(p[0], p[1], p[2]);
                ++total;
            }
        return total ? static_cast<double>(hits) / total : 0.0;
    }
};

}  // namespace testing_support

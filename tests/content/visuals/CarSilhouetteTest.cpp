// The seven cars of the catalogue told apart by their outline alone: each dressed car is drawn as a silhouette
// from where the garage's camera first stands, the silhouette is stretched to one box so that size does not
// count, and every pair is compared by the share of their union they have in common. Also each car's triangles.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/visuals/CarVisuals.h"
#include "engine/core/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PngWriter.h"
#include "kits/vehicle/CarTemplate.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/VehicleSpawner.h"
#include "kits/vehicle/WheelCollider.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPrefs.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using engine::Mat4;
using engine::Vec3;
using engine::Vec4;

constexpr int kWidth = 640;   // the garage's 1280x720 at half size
constexpr int kHeight = 360;
constexpr int kBoxWidth = 160;  // every silhouette stretched to this box
constexpr int kBoxHeight = 80;
constexpr float kAngle = 215.0f;  // (deg) where the showroom camera starts its orbit

const char* const kCars[] = {"Quillon", "Dunemoth", "Ferrowind", "Gravelhorn", "Strixa", "Scarabond", "Corvanta"};

using Mask = std::vector<std::uint8_t>;

/// Fills the triangle's pixels, given in window coordinates.
void FillTriangle(Mask& mask, Vec3 a, Vec3 b, Vec3 c) {
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
    const int x1 = std::min(kWidth - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
    const int y1 = std::min(kHeight - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
    const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (std::abs(area) < 1e-9f) return;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            const float u = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / area;
            const float v = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / area;
            if (u >= 0.0f && v >= 0.0f && u + v <= 1.0f) mask[static_cast<std::size_t>(y * kWidth + x)] = 1;
        }
}

/// The silhouette's bounding box stretched to kBoxWidth x kBoxHeight.
Mask Boxed(const Mask& mask) {
    int left = kWidth, right = -1, top = kHeight, bottom = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (mask[static_cast<std::size_t>(y * kWidth + x)]) {
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
            }
    Mask boxed(static_cast<std::size_t>(kBoxWidth * kBoxHeight), 0);
    if (right < left) return boxed;
    for (int y = 0; y < kBoxHeight; ++y)
        for (int x = 0; x < kBoxWidth; ++x) {
            const int sx = left + (x * (right - left + 1)) / kBoxWidth;
            const int sy = top + (y * (bottom - top + 1)) / kBoxHeight;
            boxed[static_cast<std::size_t>(y * kBoxWidth + x)] = mask[static_cast<std::size_t>(sy * kWidth + sx)];
        }
    return boxed;
}

double Overlap(const Mask& a, const Mask& b) {
    int both = 0, either = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        both += a[i] && b[i];
        either += a[i] || b[i];
    }
    return either ? static_cast<double>(both) / either : 0.0;
}

/// Writes the mask as <name>.png into the folder named by CS_RENDER_TEST_OUTPUT, when it is set.
void Save(const Mask& mask, int width, int height, const std::string& name) {
    const char* folder = std::getenv("CS_RENDER_TEST_OUTPUT");
    if (folder == nullptr || folder[0] == '\0') return;
    std::vector<std::uint8_t> rgba;
    for (const std::uint8_t on : mask) rgba.insert(rgba.end(), {0, 0, 0, 255}), std::fill_n(rgba.end() - 4, 3, on * 255);
    engine::PngWriter::Write(std::string(folder) + "/" + name + ".png", rgba.data(), width, height);
}

class CarSilhouetteTest : public testing_support::RuntimeFixture {
protected:
    void SetUp() override { engine::Resources::SetRoot(CS_TEST_RESOURCES); }

    /// The dressed car drawn as a silhouette from the garage camera's first place, and its triangles.
    Mask Silhouette(const std::string& name, std::size_t* triangles, std::size_t* wheelTriangles) {
        const auto carTemplate = engine::Resources::Load<vehicle::CarTemplate>("cars/" + name);
        EXPECT_NE(carTemplate, nullptr) << name;
        Mask mask(static_cast<std::size_t>(kWidth * kHeight), 0);
        if (!carTemplate) return mask;
        vehicle::VehicleController& car = vehicle::VehicleSpawner::Spawn(runtime.ActiveScene(), carTemplate, Vec3(0.0f),
                                                                          engine::IdentityRotation(), {});
        EXPECT_TRUE(content::DressCar(car));

        // The showroom camera: 8.5 m off across the floor, 2.2 m up, 215 degrees round from the front.
        const float angle = glm::radians(kAngle);
        const Vec3 eye{std::sin(angle) * 8.5f, 2.2f, std::cos(angle) * 8.5f};
        const Mat4 view = glm::lookAt(eye, Vec3(0.0f), engine::kUp);
        const Mat4 projection = engine::Camera::ProjectionMatrix(42.0f, 16.0f / 9.0f, 0.1f, 100.0f);
        *triangles = 0;
        *wheelTriangles = 0;
        for (engine::MeshRenderer* renderer : car.Object().FindComponentsInChildren<engine::MeshRenderer>()) {
            if (!renderer->mesh) continue;
            const bool wheel = renderer->Object().FindComponent<vehicle::WheelCollider>() != nullptr;
            (wheel ? *wheelTriangles : *triangles) += renderer->mesh->TriangleCount();
            const Mat4 toClip = projection * view * renderer->Object().LocalToWorld();
            const auto& vertices = renderer->mesh->Vertices();
            const auto& indices = renderer->mesh->Indices();
            std::vector<Vec3> window(vertices.size());
            for (std::size_t i = 0; i < vertices.size(); ++i) {
                const Vec4 clip = toClip * Vec4(vertices[i].position, 1.0f);
                window[i] = {(clip.x / clip.w * 0.5f + 0.5f) * kWidth, (0.5f - clip.y / clip.w * 0.5f) * kHeight, 0.0f};
            }
            for (std::size_t t = 0; t + 2 < indices.size(); t += 3)
                FillTriangle(mask, window[indices[t]], window[indices[t + 1]], window[indices[t + 2]]);
        }
        runtime.Destroy(car.Object());
        StepFrames(1);
        return mask;
    }

    testing_support::LogCapture log;
    testing_support::MemoryPrefs prefs;
};

TEST_F(CarSilhouetteTest, TheSevenCarsDifferByOutlineAndEachHasAtLeast3000Triangles) {
    std::vector<Mask> boxed;
    for (const char* name : kCars) {
        std::size_t triangles = 0, wheelTriangles = 0;
        const Mask mask = Silhouette(name, &triangles, &wheelTriangles);
        Save(mask, kWidth, kHeight, std::string("silhouette-") + name);
        boxed.push_back(Boxed(mask));
        Save(boxed.back(), kBoxWidth, kBoxHeight, std::string("silhouette-boxed-") + name);
        std::printf("CarSilhouette %-10s body, glass and lamps %zu triangles, wheels %zu more\n", name, triangles,
                    wheelTriangles);
        EXPECT_GE(triangles, 3000u) << name;
        EXPECT_LE(triangles + wheelTriangles, 10000u) << name;
    }
    std::vector<double> overlaps;
    std::string closest;
    double highest = 0.0;
    for (std::size_t i = 0; i < boxed.size(); ++i)
        for (std::size_t j = i + 1; j < boxed.size(); ++j) {
            const double iou = Overlap(boxed[i], boxed[j]);
            overlaps.push_back(iou);
            if (iou > highest) {
                highest = iou;
                closest = std::string(kCars[i]) + " and " + kCars[j];
            }
        }
    std::sort(overlaps.begin(), overlaps.end());
    const double median = overlaps[overlaps.size() / 2];
    std::printf("CarSilhouette overlap over %zu pairs: median %.1f %%, closest %.1f %% (%s), least %.1f %%\n",
                overlaps.size(), median * 100.0, highest * 100.0, closest.c_str(), overlaps.front() * 100.0);
    // One body stretched seven ways overlaps by 85 % in the median pair and 96 % in the closest; the aim is 75 %
    // and 90 %. These bounds catch two cars falling back onto one outline.
    EXPECT_LE(median, 0.84);
    EXPECT_LE(highest, 0.93) << closest;
}

}  // namespace

/*
 * Checks the camera's matrices, its mapping between world and screen, and the choice of the main
 * camera. The CameraMath tests need no scene: they build matrices with static calls and push
 * points through Project. The CameraScene tests create objects through the runtime fixture and
 * question the live component. Throughout, +Z is ahead, and depths between the clip planes land
 * between -1 and 1.
 */
#include "engine/render/Camera.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_access.hpp>

#include "tests/support/RuntimeFixture.h"

namespace {

using engine::Camera;
using engine::Mat4;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

constexpr Vec2 kViewport{1280.0f, 720.0f};

// Divides by w to get from clip space to normalised device coordinates. Only meaningful in front
// of the camera: behind it w is negative, and the division would flip the signs of x and y.
Vec3 Project(const Mat4& viewProjection, Vec3 world) {
    const Vec4 clip = viewProjection * Vec4(world, 1.0f);
    return Vec3(clip) / clip.w;
}

TEST(CameraMath, ScreenAxesFollowTheEnginesAxes) {
    // A camera at the origin looking along +Z: +X lands right of the centre, +Y above it.
    const Mat4 vp = Camera::ProjectionMatrix(60.0f, kViewport.x / kViewport.y, 0.3f, 1000.0f) *
                    Camera::ViewMatrix(Vec3(0.0f), engine::IdentityRotation());
    struct Case {
        Vec3 world;
        int side;      // -1 left of centre, 0 on it, +1 right
        int vertical;  // -1 below, 0 on, +1 above
    };
    const Case cases[] = {
        {{0, 0, 10}, 0, 0},
        {{2, 0, 10}, 1, 0},    // right
        {{-2, 0, 10}, -1, 0},  // left
        {{0, 2, 10}, 0, 1},    // up
        {{0, -2, 10}, 0, -1},  // down
        {{3, -1, 20}, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.world.x << "," << c.world.y << "," << c.world.z);
        const Vec3 ndc = Project(vp, c.world);
        // The comparisons subtract to -1, 0 or 1, with a dead band of 1e-4 so that rounding noise
        // still counts as centred: 0.2 gives 1 - 0 = 1, 0.00001 gives 0 - 0 = 0.
        EXPECT_EQ((ndc.x > 1e-4f) - (ndc.x < -1e-4f), c.side);
        EXPECT_EQ((ndc.y > 1e-4f) - (ndc.y < -1e-4f), c.vertical);
        EXPECT_GT(ndc.z, -1.0f);
        EXPECT_LT(ndc.z, 1.0f);
    }
}

TEST(CameraMath, DepthRunsFromNearToFarClip) {
    const Mat4 projection = Camera::ProjectionMatrix(60.0f, 1.0f, 0.5f, 300.0f);
    EXPECT_NEAR(Project(projection, {0, 0, 0.5f}).z, -1.0f, 1e-4f);
    EXPECT_NEAR(Project(projection, {0, 0, 300.0f}).z, 1.0f, 1e-4f);
    // Something behind the camera has a negative w: it is clipped, never drawn mirrored in front.
    EXPECT_LT((projection * Vec4(0, 0, -5, 1)).w, 0.0f);
}

TEST(CameraMath, TurnedCameraSeesItsOwnRightOnTheRight) {
    // Yawed 90 degrees the camera looks along +X; its right is -Z.
    const engine::Quat yaw = engine::RotationFromEulerDegrees({0.0f, 90.0f, 0.0f});
    const Vec3 eye{5.0f, 2.0f, -3.0f};
    const Mat4 view = Camera::ViewMatrix(eye, yaw);
    // With the eye away from the origin, it lands on zero only if rotation and translation are
    // combined in the right order.
    EXPECT_NEAR(glm::length(Vec3(view * Vec4(eye, 1.0f))), 0.0f, 1e-5f);
    const Vec3 ahead = Vec3(view * Vec4(eye + Vec3(10, 0, 0), 1.0f));
    EXPECT_NEAR(ahead.z, 10.0f, 1e-4f);
    const Mat4 vp = Camera::ProjectionMatrix(60.0f, 16.0f / 9.0f, 0.3f, 1000.0f) * view;
    EXPECT_GT(Project(vp, eye + Vec3(10, 0, -2)).x, 0.0f);
    EXPECT_LT(Project(vp, eye + Vec3(10, 0, 2)).x, 0.0f);
}

class CameraScene : public testing_support::RuntimeFixture {};

TEST_F(CameraScene, BoxInFrontProjectsInsideTheViewport) {
    engine::SceneObject& object = Create("Camera");
    object.SetPosition({0.0f, 1.5f, -8.0f});
    object.SetRotation(engine::RotationFromEulerDegrees({8.0f, 0.0f, 0.0f}));
    Camera& camera = object.AddComponent<Camera>();
    for (const float x : {-1.0f, 1.0f})
        for (const float y : {0.0f, 2.0f})
            for (const float z : {-1.0f, 1.0f}) {
                // The z that comes back is a distance, comparable with nearClip, not a depth from
                // -1 to 1.
                const Vec3 screen = camera.WorldToScreen({x, y, z}, kViewport);
                EXPECT_GT(screen.x, 0.0f);
                EXPECT_LT(screen.x, kViewport.x);
                EXPECT_GT(screen.y, 0.0f);
                EXPECT_LT(screen.y, kViewport.y);
                EXPECT_GT(screen.z, camera.nearClip);
            }
    // A point behind the camera reports a negative distance.
    EXPECT_LT(camera.WorldToScreen({0.0f, 1.5f, -20.0f}, kViewport).z, 0.0f);
}

TEST_F(CameraScene, RayThroughAPixelProjectsBackOntoIt) {
    engine::SceneObject& object = Create("Camera");
    object.SetPosition({3.0f, 4.0f, -2.0f});
    object.SetRotation(engine::RotationFromEulerDegrees({20.0f, -35.0f, 5.0f}));
    Camera& camera = object.AddComponent<Camera>();
    camera.fieldOfView = 50.0f;
    for (const Vec2 pixel : {Vec2(640, 360), Vec2(10, 700), Vec2(1270, 15), Vec2(300, 500)}) {
        Vec3 origin;
        Vec3 direction;
        camera.ScreenPointToRay(pixel, kViewport, origin, direction);
        EXPECT_NEAR(glm::length(direction), 1.0f, 1e-5f);
        // The direction has unit length, so 25.0f is a distance in world units. Other points ahead
        // on the ray would give the same pixel.
        const Vec3 back = camera.WorldToScreen(origin + direction * 25.0f, kViewport);
        EXPECT_NEAR(back.x, pixel.x, 0.05f);
        EXPECT_NEAR(back.y, pixel.y, 0.05f);
    }
}

TEST_F(CameraScene, MainIsTheEnabledCameraOfHighestPriority) {
    // Main has to start out null, so no camera may be left over from an earlier test.
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera& first = Create("First").AddComponent<Camera>();
    Camera& second = Create("Second").AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), nullptr) << "components start on the next frame";
    StepFrames(1);
    EXPECT_EQ(Camera::Main(), &first) << "ties go to the first enabled";
    // The new priority must count at once: no frame is stepped before the check.
    second.priority = 5;
    EXPECT_EQ(Camera::Main(), &second);
    second.Object().SetActive(false);
    EXPECT_EQ(Camera::Main(), &first);
    second.Object().SetActive(true);
    // The second camera has been switched back on, so this checks that destroying it removes it
    // from the choice immediately. The reference `second` must not be used after this line.
    runtime.DestroyNow(second.Object());
    EXPECT_EQ(Camera::Main(), &first);
    first.SetEnabled(false);
    EXPECT_EQ(Camera::Main(), nullptr);
}

}  // namespace

#include "game/hud/ButtonSlideAnimation.h"

#include <string>

#include "engine/audio/AudioClips.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectLayout.h"
#include "game/hud/CountAnimation.h"
#include "game/shared/CreateAudioSource.h"
#include "game/catalog/Settings.h"

namespace game {
namespace {

constexpr float kSideStart = 2000.0f;   // (layout units) beyond the left or right edge
constexpr float kEdgeStart = 500.0f;    // (layout units) above or below the middle
constexpr float kArrivedWithin = 0.05f;  // (layout units)

// The ears sit on the camera's object, so without a rendering camera (headless) the listener's object serves.
engine::SceneObject* MainCameraObject() {
    if (engine::Camera* camera = engine::Camera::Main()) return &camera->Object();
    if (engine::AudioListener* listener = engine::AudioListener::Active()) return &listener->Object();
    return nullptr;
}

}  // namespace

ButtonSlideAnimation::ButtonSlideAnimation() { DeclareMessage("Animate", [this] { Animate(); }); }

void ButtonSlideAnimation::TakeLayout() {
    if (layoutTaken) return;
    layoutTaken = true;
    getRect = engine::Handle<engine::RectLayout>(Object().FindComponent<engine::RectLayout>());
    if (const engine::RectLayout* rect = getRect.Get()) originalPosition = rect->anchoredPosition;
}

void ButtonSlideAnimation::OnCreate() { TakeLayout(); }

void ButtonSlideAnimation::OnEnable() {
    if (!actWhenEnabled) return;
    Arm();
    actNow = true;
    endedAnimation = false;
}

void ButtonSlideAnimation::OnFirstFrame() {
    firstFrameDone = true;
    Arm();
}

void ButtonSlideAnimation::Animate() {
    actNow = true;
    // A panel shown in this very frame starts its components next frame; arming now keeps the element from
    // being drawn once at its resting place before it slides in.
    if (!firstFrameDone) {
        TakeLayout();
        Arm();
    }
}

void ButtonSlideAnimation::Arm() {
    engine::RectLayout* rect = getRect.Get();
    if (!rect) return;
    switch (slideFrom) {
        case SlideFrom::Left: rect->anchoredPosition = {-kSideStart, originalPosition.y}; break;
        case SlideFrom::Right: rect->anchoredPosition = {kSideStart, originalPosition.y}; break;
        case SlideFrom::Top: rect->anchoredPosition = {originalPosition.x, kEdgeStart}; break;
        case SlideFrom::Buttom: rect->anchoredPosition = {originalPosition.x, -kEdgeStart}; break;
        default: break;  // an unknown side leaves the element where it is
    }
}

void ButtonSlideAnimation::OnFrame() {
    if (!actNow || endedAnimation) return;
    if (const ButtonSlideAnimation* before = playWhenThisEnds.Get(); before && !before->endedAnimation) return;
    if (!slidingAudioSource.Alive()) StartSound();

    engine::RectLayout* rect = getRect.Get();
    if (!rect) return;
    const engine::Vec2 toRest = originalPosition - rect->anchoredPosition;
    const float distance = glm::length(toRest);
    const float step = speed * engine::Time::UnscaledDelta();
    rect->anchoredPosition = distance <= step ? originalPosition : rect->anchoredPosition + toRest / distance * step;
    if (glm::distance(rect->anchoredPosition, originalPosition) < kArrivedWithin) Arrive();
}

void ButtonSlideAnimation::StartSound() {
    // Without the clip or a camera the element slides silently.
    const auto settings = Settings::Instance();
    if (!settings || settings->labelSlideAudioClip.empty()) return;
    const auto clip = engine::AudioClips::Get(settings->labelSlideAudioClip);
    engine::SceneObject* camera = MainCameraObject();
    if (!clip || !camera) return;
    slidingAudioSource = engine::Handle<engine::AudioSource>(&CreateAudioSource::NewAudioSource(
        *camera, settings->labelSlideAudioClip, 0.0f, 0.0f, 1.0f, clip, /*loop=*/false, /*playNow=*/true,
        /*destroyAfterFinished=*/true));
}

void ButtonSlideAnimation::Arrive() {
    if (engine::AudioSource* sound = slidingAudioSource.Get(); sound && sound->IsPlaying() && playSound) sound->Stop();
    if (engine::RectLayout* rect = getRect.Get()) rect->anchoredPosition = originalPosition;
    if (CountAnimation* count = Object().FindComponentInChildren<CountAnimation>()) {
        // The count-up reports back through endedAnimation when it is done.
        if (!count->actNow) count->Count();
        return;
    }
    endedAnimation = true;
    if (!actWhenEnabled) SetEnabled(false);
}

}  // namespace game

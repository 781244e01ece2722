/*
 * Records a bot race as sound and then measures such recordings. RecordRaceMix steps the runtime
 * at the fixed delta, gathers the samples rendered in each frame, and marks where in them the race
 * clock started and stopped. MeasureRaceMix takes three recordings and reads levels between those
 * marks, peaks over the whole run, and the squeal's behaviour from the per-frame list.
 */
#include "content/bot/RaceMix.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "content/bot/QuickRace.h"
#include "content/visuals/CarEffects.h"
#include "engine/audio/AudioClips.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SignalMeasures.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/race/GameplayManager.h"
#include "game/shared/GameMixerGroups.h"
#include "kits/vehicle/VehicleController.h"

namespace content {
namespace {

/// Waits for every registered sound's samples, so a clip asked for in the last frame plays from the next.
void MakeSoundsReady() {
    for (const std::string& name : engine::AudioClips::Names()) {
        const auto clip = engine::AudioClips::Get(name);
        if (!clip || clip->SamplesReady()) continue;
        // The samples themselves are not wanted: the getter that fits the clip's format is called
        // for the wait alone.
        if (clip->IsFloat())
            (void)clip->FloatSamples();
        else
            (void)clip->Int16Samples();
    }
}

// A missing car, effects component or squeal source gives the default frame, which is not playing.
// It still takes its place in the list and so counts towards the race's length in frames.
SquealFrame SquealOf(const game::GameplayManager* race) {
    if (!race || !race->currentPlayerCar) return {};
    const auto* effects = race->currentPlayerCar->Object().FindComponent<CarEffects>();
    if (!effects || !effects->tyreSqueal) return {};
    const engine::AudioSource& squeal = *effects->tyreSqueal;
    return {squeal.IsPlaying(), squeal.volume, squeal.pitch};
}

}  // namespace

RaceMix RecordRaceMix(const RaceMixPlan& plan) {
    RaceMix mix;
    std::error_code ignored;
    std::filesystem::remove(plan.save, ignored);
    engine::Runtime runtime(
        engine::RuntimeOptions{.headless = true, .deterministicLoads = true, .randomSeed = plan.seed});
    if (!plan.resources.empty()) engine::Resources::SetRoot(plan.resources);
    if (!engine::PreferenceStore::Open(plan.save)) return mix;
    // Physics, audio and input are declared after the runtime they are built on, so they are
    // destroyed before it on every return.
    engine::PhysicsWorld physics(runtime);
    engine::AudioSystem audio(runtime, {.output = engine::AudioOutput::Loopback});
    if (!audio.Device()) return mix;
    engine::InputSystem input(runtime);
    mix.sampleRate = audio.Device()->SampleRate();
    game::GameMixerGroups::Music()->SetVolume(plan.music ? 1.0f : 0.0f);
    game::GameMixerGroups::Effects()->SetVolume(plan.effects ? 1.0f : 0.0f);

    QuickRace race(QuickRace::Driver::Autopilot, plan.track);
    race.Begin(runtime);
    bool racing = false;
    while (!race.Finished() && engine::Time::Seconds() < plan.timeLimit) {
        MakeSoundsReady();
        runtime.Step(engine::Time::kFixedDelta);
        race.AfterFrame(runtime);
        if (plan.afterFrame) plan.afterFrame(runtime);
        const std::vector<float>& rendered = audio.Rendered();
        mix.stereo.insert(mix.stereo.end(), rendered.begin(), rendered.end());
        audio.ClearRendered();

        const game::GameplayManager* controller = game::GameplayManager::Instance();
        const bool clockRuns = controller && controller->raceStarted && !race.Finished();
        // Two floats make one sample frame, so 9600 floats put the mark at 4800. This frame's
        // sound has already been appended, so the mark falls just behind the frame in which the
        // clock was first seen running.
        if (clockRuns && !racing) mix.raceBegin = mix.stereo.size() / 2;
        if (clockRuns) mix.squeal.push_back(SquealOf(controller));
        racing = clockRuns;
    }
    // The sound of the finishing frame is included. When the time limit ends the loop instead,
    // this is simply the end of the recording and the finish stays empty.
    mix.raceEnd = mix.stereo.size() / 2;
    mix.finish = race.Result();
    engine::PreferenceStore::Close();
    return mix;
}

}  // namespace content

namespace content {

RaceMixFigures MeasureRaceMix(const RaceMix& everything, const RaceMix& effects, const RaceMix& music) {
    using engine::SignalMeasures;
    RaceMixFigures figures;
    figures.effectsRmsDb =
        SignalMeasures::Decibels(SignalMeasures::Rms(effects.stereo, 2, effects.raceBegin, effects.raceEnd));
    figures.musicRmsDb = SignalMeasures::Decibels(SignalMeasures::Rms(music.stereo, 2, music.raceBegin, music.raceEnd));
    const auto peak = [](const RaceMix& mix) {
        return SignalMeasures::Decibels(SignalMeasures::Peak(mix.stereo, 2, 0, mix.stereo.size() / 2));
    };
    figures.peakDb = peak(everything);
    figures.effectsPeakDb = peak(effects);
    figures.musicPeakDb = peak(music);

    const std::vector<SquealFrame>& squeal = everything.squeal;
    const auto heard = [](const SquealFrame& frame) { return frame.playing && frame.volume >= kHeardSquealVolume; };
    std::vector<double> steps;
    std::size_t heardFrames = 0;
    for (std::size_t i = 0; i < squeal.size(); ++i) {
        if (!heard(squeal[i])) continue;
        ++heardFrames;
        // A step needs two heard frames in a row, so the jump in pitch across a silent gap is not
        // counted. Pitch going from 1.0 to 0.5 is log2 of 0.5, or -1, times 12: a step of 12
        // semitones. The floor on the earlier pitch prevents a division by zero.
        if (i > 0 && heard(squeal[i - 1]))
            steps.push_back(std::fabs(12.0 * std::log2(squeal[i].pitch / std::max(squeal[i - 1].pitch, 1e-3f))));
    }
    figures.squealShare = squeal.empty() ? 0.0 : double(heardFrames) / double(squeal.size());
    if (!steps.empty()) {
        std::sort(steps.begin(), steps.end());
        figures.squealStepMax = steps.back();
        // The division rounds down: 200 sorted steps give index 198, the second largest. With 100
        // steps or fewer it lands on the last one, so the figure equals the maximum.
        figures.squealStepP99 = steps[std::min(steps.size() - 1, steps.size() * 99 / 100)];
    }
    return figures;
}

}  // namespace content

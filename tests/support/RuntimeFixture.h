#pragma once
// A headless runtime for one test, stepped at a fixed 60 frames per second, plus a component that records
// every lifecycle callback it receives into a shared list so tests can assert the order directly.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace testing_support {

class RuntimeFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    /// Headless unless a test needs its frames drawn (with nothing to draw on).
    explicit RuntimeFixture(engine::RuntimeOptions options = {}) : runtime(options) {}

    void StepFrames(int frames, float dt = kFrame) {
        for (int i = 0; i < frames; ++i) runtime.Step(dt);
    }
    /// Steps until `seconds` of real time have passed at 60 frames per second.
    void StepSeconds(double seconds) { StepFrames(static_cast<int>(seconds * 60.0 + 0.5)); }
    engine::SceneObject& Create(const std::string& name) { return runtime.ActiveScene().CreateObject(name); }

    /// Declared before the runtime so that recorders can still write during its teardown.
    std::vector<std::string> journal;
    engine::Runtime runtime;
};

/// Appends "<label>.<callback>" to `journal` for each callback.
class Recorder : public engine::Component {
public:
    Recorder(std::vector<std::string>& journal, std::string label) : journal(journal), label(std::move(label)) {}

    std::vector<std::string>& journal;
    std::string label;
    bool recordFrames = true;

protected:
    void Note(const char* what) { journal.push_back(label + "." + what); }
    void OnCreate() override { Note("create"); }
    void OnEnable() override { Note("enable"); }
    void OnFirstFrame() override { Note("first"); }
    void OnFixedStep() override {
        if (recordFrames) Note("fixed");
    }
    void OnFrame() override {
        if (recordFrames) Note("frame");
    }
    void OnLateFrame() override {
        if (recordFrames) Note("late");
    }
    void OnBeforeDraw() override {
        if (recordFrames) Note("draw");
    }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }
};

}  // namespace testing_support

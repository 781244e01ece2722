/*
 * Drives a popup that shows a message in the panel for its kind and hides it after three seconds
 * of game time. The fixture builds three hidden panels with labels, wires them into the popup and
 * steps one frame before each test body runs. Tests then call ShowInfo, step simulated time and
 * read which panels are active. The time scale is global, so a test that stops it has to set it
 * back.
 */
#include "game/shared/InfoDisplayer.h"

#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using game::InfoDisplayer;
using game::InfoType;

class InfoDisplayerTest : public testing_support::RuntimeFixture {
protected:
    void SetUp() override {
        auto& canvas = Create("Canvas");
        popup = &canvas.AddComponent<InfoDisplayer>();
        // Pointers to the popup's own fields let one loop build and wire each panel with its
        // label.
        for (auto [panel, label, name] : {std::tuple{&popup->notEnoughMoney, &popup->notEnoughMoneyDescText, "NotEnoughMoney"},
                                          std::tuple{&popup->reward, &popup->rewardDescText, "Reward"},
                                          std::tuple{&popup->info, &popup->infoDescText, "Info"}}) {
            auto& object = canvas.CreateChild(name);
            *label = &object.CreateChild("Text").AddComponent<engine::TextLabel>();
            // Panels start hidden, so an active one later can only be the result of ShowInfo.
            object.SetActive(false);
            *panel = &object;
        }
        StepFrames(1);
    }
    bool Shown(const engine::Handle<engine::SceneObject>& panel) const { return panel->ActiveSelf(); }

    InfoDisplayer* popup = nullptr;
};

TEST_F(InfoDisplayerTest, InstanceIsFoundInTheSceneAndForgottenWithIt) {
    EXPECT_EQ(InfoDisplayer::Instance(), popup);
    // The popup pointer is dangling after this, so Instance() is compared with null and the
    // pointer is not used again.
    runtime.DestroyNow(popup->Object());
    EXPECT_EQ(InfoDisplayer::Instance(), nullptr);
}

TEST_F(InfoDisplayerTest, MessageShowsItsTextButNotTheTitle) {
    popup->ShowInfo("Achievement Unlocked!", "Sideways Sunday", InfoType::Rewarded);
    EXPECT_TRUE(Shown(popup->reward));
    EXPECT_FALSE(Shown(popup->notEnoughMoney));
    EXPECT_EQ(popup->rewardDescText->text, "Sideways Sunday");
    for (auto* label : {popup->rewardDescText.Get(), popup->notEnoughMoneyDescText.Get(), popup->infoDescText.Get()})
        EXPECT_EQ(label->text.find("Achievement Unlocked!"), std::string::npos);
}

// The first message starts at 0 s and the second at 2 s. Both are up at 2.9 s, and at 3.0 s the
// first one's timer hides both panels, whichever kind started it.
TEST_F(InfoDisplayerTest, TwoMessagesTwoSecondsApartBothCloseThreeSecondsAfterTheFirst) {
    popup->ShowInfo("", "first", InfoType::NotEnoughMoney);
    StepSeconds(2.0);
    popup->ShowInfo("", "second", InfoType::Rewarded);
    StepSeconds(0.9);
    EXPECT_TRUE(Shown(popup->notEnoughMoney));
    EXPECT_TRUE(Shown(popup->reward));
    StepSeconds(0.1);
    EXPECT_FALSE(Shown(popup->notEnoughMoney));
    EXPECT_FALSE(Shown(popup->reward));  // the second message was up for one second only
}

TEST_F(InfoDisplayerTest, MessageStaysWhileTheGameIsPaused) {
    popup->ShowInfo("", "paused", InfoType::Rewarded);
    // At scale 0 the ten stepped seconds count for nothing, so the full three seconds are still to
    // run once the scale is back at 1.
    engine::Time::SetScale(0.0f);
    StepSeconds(10.0);
    EXPECT_TRUE(Shown(popup->reward));
    engine::Time::SetScale(1.0f);
    StepSeconds(3.0);
    EXPECT_FALSE(Shown(popup->reward));
}

TEST_F(InfoDisplayerTest, CloseHidesTheMoneyPanelAndUnknownKindsDoNothing) {
    popup->ShowInfo("", "short", InfoType::NotEnoughMoney);
    // Closing by hand hides the panel but leaves its timer running, which is why one routine is
    // still counted below.
    popup->CloseInfo();
    EXPECT_FALSE(Shown(popup->notEnoughMoney));

    // The value 7 matches no kind, so the call must not start a second timer.
    popup->ShowInfo("", "odd", static_cast<InfoType>(7));
    EXPECT_EQ(runtime.Routines().RunningCount(), 1u);  // only the first message's timer
}

}  // namespace

/*
 * Answers each request with its scripted result, through one helper that either calls back before
 * the request returns or holds the answer for DeliverPending. Attempts are counted at the request,
 * but a sign-in sets the account only when its answer is delivered.
 */
#include "kits/mobile/ScriptedGamesServices.h"

namespace mobile {

void ScriptedGamesServices::Answer(Callback done, ServiceResult result, bool signsIn) {
    auto deliver = [this, done = std::move(done), result = std::move(result), signsIn] {
        // An account that is already set is kept, so a test can choose its own player.
        if (signsIn && result.success && !account) account = PlayerAccount{"scripted-player", "Scripted Player", ""};
        if (done) done(result);
    };
    if (deferCallbacks)
        pending.push_back(std::move(deliver));
    else
        deliver();
}

void ScriptedGamesServices::DeliverPending() {
    // Requests made by these callbacks go into the emptied queue and wait for the next call.
    auto due = std::move(pending);
    pending.clear();
    for (auto& deliver : due) deliver();
}

void ScriptedGamesServices::MakeAvailable(Callback done) { Answer(std::move(done), makeAvailableResult, false); }

void ScriptedGamesServices::SignInSilently(Callback done) {
    ++silentAttempts;
    Answer(std::move(done), silentResult, true);
}

void ScriptedGamesServices::SignInInteractively(Callback done) {
    ++interactiveAttempts;
    Answer(std::move(done), interactiveResult, true);
}

void ScriptedGamesServices::ShowLeaderboards(Callback done) {
    ++screensShown;
    Answer(std::move(done), screenResult, false);
}

void ScriptedGamesServices::ShowAchievements(Callback done) {
    ++screensShown;
    Answer(std::move(done), screenResult, false);
}

}  // namespace mobile

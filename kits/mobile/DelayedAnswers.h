#pragma once
// Answers a backend owes its caller, each delivered once its delay has passed, never inside the request that
// asked for it, as a service over a network would answer.

#include <functional>
#include <vector>

namespace mobile {

class DelayedAnswers {
public:
    /// Delivers `answer` on the first Advance that brings its delay to 0 or below; 0 is the next Advance.
    void Later(double seconds, std::function<void()> answer) { pending.push_back({seconds, std::move(answer)}); }

    /// Moves time on by `seconds` (real time) and delivers what is due, in the order it was asked for.
    /// Answers asked for meanwhile wait for a later call.
    void Advance(double seconds) {
        std::vector<std::function<void()>> due;
        for (auto it = pending.begin(); it != pending.end();) {
            it->dueIn -= seconds;
            if (it->dueIn <= 0.0) {
                due.push_back(std::move(it->answer));
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& answer : due) answer();
    }

    bool Empty() const { return pending.empty(); }

private:
    struct Pending {
        double dueIn = 0.0;  ///< (s)
        std::function<void()> answer;
    };
    std::vector<Pending> pending;
};

}  // namespace mobile

// Probe panels in memory for the window test: the test sets the page's answers and reads what happened.
#pragma once

#include "MainLoop.h"
#include "SelfTest/Pause.h"
#include "SelfTest/Probe.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumaro::test {

/// What one fake probe answers and went through; outlives the probe.
struct FakeProbeState {
    Rect frame;
    bool german = false;
    /// Answers of ready() in turn; the last one repeats.
    std::deque<ProbeAnswer> ready{ProbeAnswer::answer(true)};
    ProbeAnswer add = ProbeAnswer::answer(true);
    /// Virtual seconds before add() answers.
    double addDelay = 0;
    bool ignoresMouse = true;
    bool key = false;
    int64_t number = 500;
    std::vector<int> rows;
    int answered = 0;
    bool shown = false;
    bool closed = false;
    bool destroyed = false;
    /// What failure() tells; set to lose the page.
    std::string failure;
    /// Called when the probe is ordered to the front.
    std::function<void()> onShow = [] {};
};

class FakeProbe final : public Probe {
public:
    FakeProbe(std::shared_ptr<FakeProbeState> state, MainLoop& loop)
        : state_(std::move(state)), loop_(loop) {}
    ~FakeProbe() override { state_->destroyed = true; }

    QCoro::Task<ProbeAnswer> ready() override {
        const auto state = state_;
        const ProbeAnswer answer = state->ready.front();
        if (state->ready.size() > 1)
            state->ready.pop_front();
        co_return answer;
    }
    QCoro::Task<ProbeAnswer> add(int n) override {
        // Only locals after the pause: the probe may be gone by then, as a real page may answer late.
        const auto state = state_;
        if (state->addDelay > 0) {
            const Pause pause{loop_, state->addDelay};
            co_await pause;
        }
        ++state->answered;
        if (state->destroyed)
            co_return ProbeAnswer::failure("The probe page closed.");
        state->rows.push_back(n);
        co_return state->add;
    }
    void orderFront() override {
        state_->shown = true;
        state_->onShow();
    }
    void close() override { state_->closed = true; }
    Rect frame() const override { return state_->frame; }
    bool ignoresMouse() const override { return state_->ignoresMouse; }
    int64_t windowNumber() const override { return state_->shown ? state_->number : 0; }
    bool key() const override { return state_->key; }
    std::string failure() const override { return state_->failure; }

private:
    std::shared_ptr<FakeProbeState> state_;
    MainLoop& loop_;
};

} // namespace lumaro::test

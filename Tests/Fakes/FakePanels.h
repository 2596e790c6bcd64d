// Preview panels in memory: the registry drives them, the test reads what happened to each.
#pragma once

#include "Preview/PanelFactory.h"

#include <memory>
#include <optional>
#include <vector>

namespace lumaro::test {

/// What one fake panel went through; outlives the panel.
struct FakePanelState {
    Rect frame;
    std::optional<AgentRequest> content;
    bool german = false;
    int contents = 0;
    bool shown = false;
    bool closed = false;
    /// False for a panel that cannot take a web page without its window being made again.
    bool showsWeb = true;
    /// Added to the frame the panel reports, as a window system that moved it would.
    double drift = 0;
};

class FakePanel : public PreviewPanel {
public:
    explicit FakePanel(std::shared_ptr<FakePanelState> state) : state_(std::move(state)) {}
    ~FakePanel() override { state_->closed = true; }

    void setContent(const AgentRequest& request, bool german) override {
        state_->content = request;
        state_->german = german;
        ++state_->contents;
    }
    void setFrame(const Rect& frame) override { state_->frame = frame; }
    Rect frame() const override {
        Rect f = state_->frame;
        f.x += state_->drift;
        return f;
    }
    void orderFront() override { state_->shown = true; }
    bool visible() const override { return state_->shown && !state_->closed; }
    bool ignoresMouse() const override { return true; }
    bool canShow(const AgentRequest& request) const override {
        return request.operation != AgentRequest::Operation::web || state_->showsWeb;
    }

private:
    std::shared_ptr<FakePanelState> state_;
};

class FakePanelFactory : public PanelFactory {
public:
    /// Every panel made so far, oldest first.
    using Log = std::vector<std::shared_ptr<FakePanelState>>;

    explicit FakePanelFactory(std::shared_ptr<Log> log) : log_(std::move(log)) {}

    std::unique_ptr<PreviewPanel> make(const Rect& frame) override {
        auto state = std::make_shared<FakePanelState>();
        state->frame = frame;
        state->drift = nextDrift;
        log_->push_back(state);
        return std::make_unique<FakePanel>(state);
    }

    /// The drift of the next panels made.
    double nextDrift = 0;

private:
    std::shared_ptr<Log> log_;
};

} // namespace lumaro::test

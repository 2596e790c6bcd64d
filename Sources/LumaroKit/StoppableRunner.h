// Runs every request through another runner under one stop token, so an owner can end all its runs at once.
#pragma once

#include "ProcessRunner.h"

#include <memory>
#include <stop_token>
#include <utility>

namespace lumaro {

class StoppableRunner final : public ProcessRunner {
public:
    StoppableRunner(std::shared_ptr<const ProcessRunner> inner, std::stop_token stop)
        : inner_(std::move(inner)), stop_(std::move(stop)) {}

    /// The request's own stop token gives way to ours.
    ProcessResult run(const ProcessRequest& request) const override {
        ProcessRequest stoppable = request;
        stoppable.stop = stop_;
        return inner_->run(stoppable);
    }

private:
    const std::shared_ptr<const ProcessRunner> inner_;
    const std::stop_token stop_;
};

} // namespace lumaro

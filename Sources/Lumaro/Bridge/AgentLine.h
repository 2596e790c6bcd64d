// One complete request line as the bridge read it; its request is decoded on first ask.
#pragma once

#include "AgentRequest.h"

#include <optional>
#include <string_view>
#include <utility>

namespace lumaro {

class AgentLine {
public:
    /// `text` without its line feed; it must outlive the line.
    explicit AgentLine(std::string_view text) : text_(text) {}

    std::string_view text() const { return text_; }

    /// The line's request when it decodes to a valid one.
    const std::optional<AgentRequest>& request() const {
        if (!decoded_) {
            decoded_ = true;
            request_ = AgentRequest::decode(text_);
            if (request_ && !request_->valid())
                request_.reset();
        }
        return request_;
    }

    /// Moves the request out, decoding it first if nobody asked yet.
    std::optional<AgentRequest> take() {
        request();
        return std::move(request_);
    }

private:
    std::string_view text_;
    mutable bool decoded_ = false;
    mutable std::optional<AgentRequest> request_;
};

} // namespace lumaro

// The options of the prompting trust check that asks the user to allow window access for chosen apps.
#pragma once

#include <string>
#include <vector>

namespace lumaro {

struct TrustPrompt {
    /// Ask the user (the check prompts instead of only answering).
    bool prompt = true;
    /// The bundle identifiers the prompt names, in the caller's order.
    std::vector<std::string> targets;

    friend bool operator==(const TrustPrompt&, const TrustPrompt&) = default;
};

} // namespace lumaro

// The answer of one script operation on the probe page: a verdict, or the message of a failed evaluation.
#pragma once

#include <string>

namespace lumaro {

struct ProbeAnswer {
    /// The page answered as expected.
    bool value = false;
    /// Empty when the script ran; else why it could not be evaluated.
    std::string error;

    bool failed() const { return !error.empty(); }

    static ProbeAnswer answer(bool value) { return {value, {}}; }
    static ProbeAnswer failure(std::string message) { return {false, std::move(message)}; }

    friend bool operator==(const ProbeAnswer&, const ProbeAnswer&) = default;
};

} // namespace lumaro

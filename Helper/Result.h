// A value or the Failure that prevented it.
#pragma once

#include "Failure.h"

#include <optional>
#include <utility>

namespace lumaro::mcp {

// Holds either a value or the Failure explaining its absence; whether the optional is filled
// decides which.
template <class T> class Result {
public:
    // Both constructors are implicit, so functions can return a plain T or Failure.
    Result(T value) : value_(std::move(value)) {}
    Result(Failure failure) : failure_(std::move(failure)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }

    // Test ok() before using these accessors: dereferencing an empty optional is undefined
    // behaviour.
    T& value() { return *value_; }
    const T& value() const { return *value_; }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

    /// Only meaningful when !ok().
    const Failure& failure() const { return failure_; }

private:
    std::optional<T> value_;
    Failure failure_;
};

} // namespace lumaro::mcp

// A value or the accessibility error that prevented it.
#pragma once

#include "AccessError.h"

#include <utility>
#include <variant>

namespace lumaro {

// T must not be AccessError itself, since the variant is queried by type.
template <class T> class AccessResult {
public:
    // Both constructors are implicit, so a function can return either a plain value or an error.
    AccessResult(T value) : state_(std::move(value)) {}
    AccessResult(AccessError error) : state_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    // Tests success, not the value: a held false still converts to true.
    explicit operator bool() const { return ok(); }
    // Throws std::bad_variant_access when an error is held; error() does the same when a value is
    // held.
    const T& value() const { return std::get<T>(state_); }
    const T& operator*() const { return value(); }
    const T* operator->() const { return &value(); }
    const AccessError& error() const { return std::get<AccessError>(state_); }

private:
    std::variant<T, AccessError> state_;
};

} // namespace lumaro

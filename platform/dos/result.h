// A value or an OS/2 error code: what the platform's internal calls return
// where the PM face returns an APIRET. Thread-safety: a plain value type.
#pragma once

#include <optional>
#include <utility>

#include "os2def.h"

namespace pm {

// The failed side of a Result; rc is never NO_ERROR.
struct Failure {
    APIRET rc;
};

inline Failure Fail(APIRET rc)
{
    return Failure{rc};
}

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)), rc_(0) {}
    Result(Failure failure) : rc_(failure.rc) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    // NO_ERROR (0) when the result holds a value.
    APIRET error() const { return rc_; }

    T &value() & { return *value_; }
    const T &value() const & { return *value_; }
    T &&value() && { return std::move(*value_); }
    T *operator->() { return &*value_; }
    const T *operator->() const { return &*value_; }
    T &operator*() & { return *value_; }
    const T &operator*() const & { return *value_; }

private:
    std::optional<T> value_;
    APIRET rc_;
};

} // namespace pm

/*
 * Clock is the interface; SystemClock reads the real time, while FixedClock returns the time it
 * was built with or last set.
 */
#pragma once
// The clock behind current_datetime, replaceable in tests.
#include "store/core/datetime.h"

namespace qinghe {

class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    DateTime now() const override;
};

class FixedClock final : public Clock {
public:
    explicit FixedClock(DateTime t) : t_(t) {}
    DateTime now() const override { return t_; }
    // Changes what every later now() call returns.
    void set(DateTime t) { t_ = t; }
private:
    DateTime t_;
};

}  // namespace qinghe

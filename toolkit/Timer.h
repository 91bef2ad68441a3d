// Timers: a period in ms and a mode, firing on the user-interface thread.
#pragma once

#include "Core.h"
#include "Window.h"

namespace tk {

class Timer : public Control {
public:
    Timer();
    ~Timer() override;
    std::string ClassName() const override { return "Timer"; }
    const PropertyTable& Properties() const override;

    Event<void(Timer&)> Action;

    enum Mode : int64_t { Off = 0, Single = 1, Multiple = 2 };
    int64_t Period() const { return period_; }
    void SetPeriod(int64_t ms);
    int64_t RunMode() const { return mode_; }
    void SetRunMode(int64_t mode);
    void SetEnabled(bool e) override;
    bool IsRunning() const; // whether it will fire
    // Fires once now, as a period ending would (tests drive timers this way).
    void Fire();

private:
    struct TimerPrivate;
    std::unique_ptr<TimerPrivate> t_;
    int64_t period_ = 1000, mode_ = Off;
};

} // namespace tk

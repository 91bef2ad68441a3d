/*
 * Drives a QTimer from a period, a mode and the control's enabled state. SetRunMode decides
 * whether it runs, and SetEnabled passes the current mode through it again; each timeout calls
 * Fire, which raises Action.
 */
#include "Timer.h"

#include <QTimer>

#include <algorithm>

namespace tk {

struct Timer::TimerPrivate {
    QTimer timer;
};

Timer::Timer() : t_(std::make_unique<TimerPrivate>()) {
    QObject::connect(&t_->timer, &QTimer::timeout, &t_->timer, [this] { Fire(); });
}

Timer::~Timer() = default;

const PropertyTable& Timer::Properties() const {
    using T = ValueType;
    static const PropertyTable t(&Control::Properties(),
                                 {
                                     prop::Make("Period", T::Integer, &Timer::SetPeriod, &Timer::Period),
                                     prop::Make("RunMode", T::IntegerCode, &Timer::SetRunMode, &Timer::RunMode),
                                 });
    return t;
}

void Timer::SetPeriod(int64_t ms) {
    period_ = std::max<int64_t>(0, ms);
    // Starting an active QTimer again begins a full new period.
    if (t_->timer.isActive()) t_->timer.start(int(std::min<int64_t>(period_, INT32_MAX)));
}

void Timer::SetRunMode(int64_t mode) {
    mode_ = mode;
    bool run = Enabled() && mode_ != Off;
    // A timer that is already active keeps its current countdown.
    if (!run) t_->timer.stop();
    else if (!t_->timer.isActive()) t_->timer.start(int(std::min<int64_t>(period_, INT32_MAX)));
}

void Timer::SetEnabled(bool e) {
    Control::SetEnabled(e);
    SetRunMode(mode_);
}

bool Timer::IsRunning() const { return t_->timer.isActive(); }

void Timer::Fire() {
    // Switching off before raising Action lets a handler set Single again and have it last.
    if (mode_ == Single) SetRunMode(Off);
    Action.Raise(*this);
}

} // namespace tk

#include "platform/core/FixedStepper.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

int FixedStepper::StepsFor(float realDelta) {
    constexpr double kStepSeconds = kStep;
    constexpr double kEarly = kStepSeconds / 4;
    owed_ += std::max(static_cast<double>(realDelta), 0.0);
    int steps = static_cast<int>(std::floor((owed_ + kEarly) / kStepSeconds));
    steps = std::clamp(steps, 0, kMaxSteps);
    owed_ -= steps * kStepSeconds;
    // What a stall owes beyond the cap is not made up later.
    if (steps == kMaxSteps) owed_ = std::min(owed_, 0.0);
    return steps;
}

}  // namespace platform

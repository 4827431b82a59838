#pragma once

#include <algorithm>

// How long to wait before loading again after a failed load: 1 s, doubling up to a minute, back
// to 1 s after a load succeeds. A kit that fails at once would otherwise be asked again every
// frame.
class LoadBackoff {
  public:
    static constexpr float kFirst = 1;
    static constexpr float kLongest = 60;

    float Next() {
        const float wait = next_;
        next_ = std::min(next_ * 2, kLongest);
        return wait;
    }
    void Reset() { next_ = kFirst; }
    float upcoming() const { return next_; }

  private:
    float next_ = kFirst;
};

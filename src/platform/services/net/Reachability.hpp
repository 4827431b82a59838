#pragma once

namespace platform {

// Whether the device has a network it could reach a server through. Asked by the game at the
// moments it decides to load or download something, not every frame.
class Reachability {
  public:
    virtual ~Reachability() = default;
    virtual bool reachable() = 0;
};

// Answers what it was told: the headless targets, tests and the --offline option.
class FixedReachability final : public Reachability {
  public:
    explicit FixedReachability(bool reachable = true) : reachable_(reachable) {}
    bool reachable() override { return reachable_; }
    void Set(bool reachable) { reachable_ = reachable; }

  private:
    bool reachable_;
};

}  // namespace platform

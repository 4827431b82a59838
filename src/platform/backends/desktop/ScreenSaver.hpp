#pragma once

namespace platform {

class Log;

// Keeps the X screen saver (and display power saving) off while the game asks the screen never
// to sleep and its window is open, through a connection of its own to the X server: the
// suspension lasts as long as that connection. Where the server cannot do it, it says so once
// and the game goes on.
class ScreenSaverGuard {
  public:
    ScreenSaverGuard() = default;
    ~ScreenSaverGuard();
    ScreenSaverGuard(const ScreenSaverGuard&) = delete;
    ScreenSaverGuard& operator=(const ScreenSaverGuard&) = delete;

    // Called every frame with the screen's sleep timeout.
    void Follow(int sleepTimeout, Log& log);
    bool suspended() const { return suspended_; }

  private:
    void Set(bool suspend);

    void* display_ = nullptr;  // the X Display
    bool suspended_ = false;
    bool failed_ = false;
};

}  // namespace platform

#pragma once

#include <cstdint>

#include "platform/core/Behaviour.hpp"
#include "platform/ui/Text.hpp"

// Shows the platform's short notes about a share ("Copied to clipboard") for a moment, in real
// time so it also fades away while the game stands still.
class ShareNote final : public platform::Behaviour {
  public:
    platform::GameObject* note = nullptr;  // the pill, hidden until a note comes
    platform::Text* label = nullptr;
    float showSeconds = 2.0f;

    void Awake() override;
    void Update() override;

  private:
    std::uint64_t shownSerial_ = 0;
    double hideAt_ = 0;
};

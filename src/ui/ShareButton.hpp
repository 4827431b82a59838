#pragma once

#include <string>

#include "platform/core/Behaviour.hpp"

// A text-only share through the system's chooser of sharing apps, and the store-rating link.
class ShareButton final : public platform::Behaviour {
  public:
    std::string subject = "Challenge You";
    std::string body;  // the app's store page, set by the scene

    void OnAndroidTextSharingClick();
    // The other phone system's text share is not part of this game.
    void OniOSTextSharingClick() {}
    // The store app's page of this app.
    void RateUs();

    platform::Sequence ShareAndroidText();
};

/*
 * Opens the system's text share once the current frame has ended, and the store page directly from
 * RateUs.
 */
#include "ui/ShareButton.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/Sequence.hpp"
#include "platform/services/Sharing.hpp"

void ShareButton::OnAndroidTextSharingClick() {
    StartSequence(ShareAndroidText(), "ShareAndroidText");
}

platform::Sequence ShareButton::ShareAndroidText() {
    co_await platform::EndOfFrame{};
    engine().sharing().ShareText({subject, body, "Share Via"});
}

void ShareButton::RateUs() {
    // Android hands a market: address to an installed store app.
    engine().sharing().OpenAddress(
        "market://details?id=" + platform::QueryValue(engine().sharing().app().packageIdentifier));
}

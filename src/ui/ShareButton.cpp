#include "ui/ShareButton.hpp"

#include "platform/Engine.hpp"

void ShareButton::OnAndroidTextSharingClick() {
    StartSequence(ShareAndroidText(), "ShareAndroidText");
}

platform::Sequence ShareButton::ShareAndroidText() {
    co_await platform::EndOfFrame{};
    engine().sharing().ShareText({subject, body, "Share Via"});
}

void ShareButton::RateUs() {
    engine().sharing().OpenAddress("market://details?id=" +
                                   engine().sharing().app().packageIdentifier);
}

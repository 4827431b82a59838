#pragma once

#include <string>
#include <string_view>

#include "platform/core/Behaviour.hpp"
#include "platform/core/SingleInstance.hpp"

namespace Quillmoor {

// Shows off a run: the death screenshot with a boast and the store link through the share
// sheet, a social feed post, a tweet. Lives for the whole run of the app. The addresses and
// the app id are authored settings filled in by the scene.
class ShareManager final : public platform::Behaviour,
                           public platform::SingleInstance<ShareManager> {
  public:
    std::string screenshotName = "screenshot.png";
    std::string shareText = "Can you beat my score!!!";
    std::string shareSubject = "Share Via";
    std::string appUrl;         // the store page of this app
    std::string titterAddress;  // the tweet composer
    std::string textToDisplay = "Hey Guys! Check out my score: ";
    std::string tweetLanguage = "en";
    std::string fbAppID;
    std::string caption = "Check out My New Score: ";
    std::string pictureUrl;  // may be empty
    std::string description =
        "Enjoy Fun, free games! Challenge yourself or share with friends. Fun and easy to use "
        "games.";
    std::string feedDialogAddress;  // the social network's feed dialog

    // The latest screenshot's full path; empty until the first one.
    const std::string& ScreenshotPath() const { return screenshotPath_; }
    const std::string& AppUrl() const { return appUrl_; }

    // Asks for the frame being drawn as a PNG at `ScreenshotPath`, written once it is finished.
    void CreateScreenshot();
    void NativeShare();
    void FacebookShare();
    void TwitterShare();

    // The feed dialog's address, its parts joined as they stand.
    std::string FacebookAddress() const;
    std::string TweetAddress() const;
    // The tweet composer's escaping of the text's UTF-8 bytes: a space becomes '+', control,
    // non-ASCII and reserved bytes become %xx in lower case.
    static std::string EscapeTweetText(std::string_view text);

    void Awake() override;
    void OnDestroy() override;

  private:
    std::string screenshotPath_;
    std::string appUrl_;
};

}  // namespace Quillmoor

/*
 * Puts together the app's share requests and passes them to the sharing service: a screenshot
 * through the share sheet, a feed post and a tweet as addresses to open. CreateScreenshot has to
 * come before NativeShare, which attaches whatever path that call left behind. Awake copies
 * appUrl, so a later change to it does not reach NativeShare.
 */
#include "ui/ShareManager.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Screen.hpp"
#include "platform/services/Sharing.hpp"

namespace Quillmoor {

namespace {

// Includes the characters with a meaning of their own in a query, such as '&', '%' and '+', which
// would otherwise change how the text is read back.
bool Reserved(unsigned char c) {
    constexpr std::string_view kReserved = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
    return kReserved.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

void ShareManager::Awake() {
    platform::ClaimFirst(*this);
    appUrl_ = appUrl;
}

void ShareManager::OnDestroy() {
    platform::ReleaseInstance(*this);
}

void ShareManager::CreateScreenshot() {
    const std::filesystem::path file = engine().dataFolder() / screenshotName;
    // The path is known at once, while the picture is only requested here and may not be on disk
    // yet.
    screenshotPath_ = file.string();
    engine().screen().RequestCapture(file);
}

void ShareManager::NativeShare() {
    platform::ShareRequest request;
    request.file = screenshotPath_;
    request.subject = shareSubject;
    request.text = shareText + "Beat My Score" + appUrl_;
    engine().sharing().ShowShareSheet(std::move(request));
    engine().log().Info("share: sheet shown with ", appUrl_);
}

std::string ShareManager::FacebookAddress() const {
    using platform::QueryValue;
    std::string address =
        feedDialogAddress + "?app_id=" + QueryValue(fbAppID) + "&link=" + QueryValue(appUrl);
    // Without a picture the parameter is left out, not sent empty.
    if (!pictureUrl.empty()) address += "&picture=" + QueryValue(pictureUrl);
    address += "&caption=" + QueryValue(caption) + "&description=" + QueryValue(description);
    return address;
}

void ShareManager::FacebookShare() {
    engine().sharing().OpenAddress(FacebookAddress());
}

std::string ShareManager::EscapeTweetText(std::string_view text) {
    constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // One byte grows to three characters at most, so this room is enough.
    out.reserve(text.size() * 3);
    for (char ch : text) {
        // Where char is signed, a UTF-8 byte above 0x7F would be negative and its shift would not
        // be a valid index into kHex.
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ') {
            out += '+';
        } else if (c < 0x20 || c > 0x7E || Reserved(c)) {
            out += '%';
            // High half first: '!' is 0x21 and becomes %21, and the byte 0xC3 becomes %c3.
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

std::string ShareManager::TweetAddress() const {
    return titterAddress + "?text=" + EscapeTweetText(textToDisplay) +
           "&lang=" + EscapeTweetText(tweetLanguage);
}

void ShareManager::TwitterShare() {
    engine().sharing().OpenAddress(TweetAddress());
}

}  // namespace Quillmoor

/*
 * Reads the app's settings from JSON twice over: from the shipped app.json, whose values must give
 * this app's store page, and from texts put together in place, where each bad text must be refused
 * with an error that says what is wrong.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenes/AppSettings.hpp"
#include "scenes/GameContent.hpp"

namespace {

TEST(AppSettings, TheAuthoredSettingsMakeTheStorePageOfThisApp) {
    std::string error;
    auto settings = LoadAppSettings(DefaultContentDirectory() / "app.json", error);
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->packageIdentifier, "org.rollway.game");
    EXPECT_EQ(settings->AppUrl(), "https://play.google.com/store/apps/details?id=org.rollway.game");
    EXPECT_EQ(settings->Identity().storeWebPage, settings->storeAppPage);
}

TEST(AppSettings, BadSettingsSayWhichFieldIsWrong) {
    // Holds the fields without their braces, so a case can append one more. A case that repeats a
    // key counts on the later value replacing the earlier: facebookAppId is "1" here and 7 in its
    // case.
    const std::string good = R"("packageIdentifier": "a.b", "storeAppPage": "https://s/?id=", )"
                             R"("feedDialog": "https://f/dialog/feed", "facebookAppId": "1", )"
                             R"("tweetComposer": "https://t/intent/tweet")";
    std::string error;
    // Must pass first, or the refusals below could come from this base text.
    ASSERT_TRUE(ParseAppSettings("{" + good + "}", error)) << error;
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"[1]", "not a JSON object"},
        {"{", "not a JSON object"},
        {R"({"packageIdentifier": "a.b"})", "storeAppPage is missing"},
        {"{" + good + R"(, "packageIdentifier": "")" + "}", "packageIdentifier must not be empty"},
        {"{" + good + R"(, "facebookAppId": 7)" + "}", "facebookAppId must be a string"},
        {"{" + good + R"(, "feedDialog": "http://f/dialog/feed")" + "}",
         "feedDialog must be an https:// address"},
        {"{" + good + R"(, "feedPicture": "javascript:x")" + "}",
         "feedPicture must be an https:// address"},
        // Control characters would travel into addresses and texts as they stand.
        {"{" + good + R"(, "packageIdentifier": "a.b\nc")" + "}",
         "packageIdentifier must not hold control characters"},
        {"{" + good + R"(, "facebookAppId": "1\u0000")" + "}",
         "facebookAppId must not hold control characters"},
        {"{" + good + R"(, "storeAppPage": "https://s/?id=\t")" + "}",
         "storeAppPage must not hold control characters"},
        {"{" + good + "," + R"("feedPicture": "https://p/)" + "\x7f" + R"(")" + "}",
         "feedPicture must not hold control characters"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ParseAppSettings(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << " -> " << error;
    }
}

}  // namespace

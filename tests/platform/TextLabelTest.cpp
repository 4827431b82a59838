/*
 * Checks that a label added by a scene build starts with its default values, and that a run of
 * short text changes stays in the buffer it started with.
 */
#include "platform/graphics/TextLabel.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/backends/headless/SceneHarness.hpp"

namespace platform {
namespace {

TEST(TextLabelTest, DefaultsAndRoomToChange) {
    SceneRegistry scenes;
    scenes.Add("Wall", 0, [](Scene& s) { s.CreateObject("label").AddComponent<TextLabel>(); });
    SceneHarness h(std::move(scenes));
    ASSERT_TRUE(h.Load("Wall"));
    TextLabel* label = h.Find<TextLabel>();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text.empty());
    EXPECT_EQ(label->alignment, TextLabel::Alignment::Center);
    EXPECT_EQ(label->fontSize, 1.0f);
    EXPECT_EQ(label->characterSize, 1.0f);
    EXPECT_TRUE(label->enabled);
    EXPECT_GE(label->text.capacity(), 32u);

    const char* buffer = label->text.data();
    const std::size_t capacity = label->text.capacity();
    // The longest text here, "LEVEL 200", has 9 characters, well under the 32 asserted above, so
    // no change needs more room and the data pointer must stay put.
    for (int level = 1; level <= 200; ++level) {
        label->SetText("LEVEL " + std::to_string(level));
        EXPECT_EQ(label->text.data(), buffer);
    }
    EXPECT_EQ(label->text, "LEVEL 200");
    EXPECT_EQ(label->text.capacity(), capacity);

    const std::string longer(100, 'x');
    label->SetText(longer);
    EXPECT_EQ(label->text, longer);
}

}  // namespace
}  // namespace platform

#include <gtest/gtest.h>

#include "platform/Behaviour.hpp"
#include "platform/backends/headless/SceneHarness.hpp"

TEST(EngineSmoke, BuildsAndSteps) {
    platform::SceneRegistry scenes;
    scenes.Add("Empty", 0, [](platform::Scene& s) { s.CreateObject("a"); });
    platform::SceneHarness h(std::move(scenes));
    ASSERT_TRUE(h.Load("Empty"));
    h.Step(3);
    EXPECT_EQ(h.time().frameCount(), 3u);
}

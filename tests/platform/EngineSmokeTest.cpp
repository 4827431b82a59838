/*
 * Loads a scene of one object, runs three steps and expects a frame count of 3, so loading adds no
 * frame.
 */
#include <gtest/gtest.h>

#include "platform/backends/headless/SceneHarness.hpp"
#include "platform/core/Behaviour.hpp"
#include "platform/core/Time.hpp"

TEST(EngineSmoke, BuildsAndSteps) {
    platform::SceneRegistry scenes;
    scenes.Add("Empty", 0, [](platform::Scene& s) { s.CreateObject("a"); });
    platform::SceneHarness h(std::move(scenes));
    ASSERT_TRUE(h.Load("Empty"));
    h.Step(3);
    EXPECT_EQ(h.time().frameCount(), 3u);
}

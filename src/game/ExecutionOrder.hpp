#pragma once

#include "platform/core/ExecutionOrder.hpp"

// The game band of the frame's execution order, in running order: each component's
// kExecutionOrder is the value it has here (a test checks that they agree). The frame's phases
// and the engine band, which runs after all of these, are in platform/core/ExecutionOrder.hpp.
namespace game_order {

// The computer player drags the virtual finger before anything reads the input.
inline constexpr int kAutopilot = -40;
// Reads keys before the ball and the swipe reader look at the pointer.
inline constexpr int kDesktopControls = -30;
// Before the ball, so it reads this frame's flags.
inline constexpr int kMobileInputSwipe = -20;
// Before the game manager sets the level up.
inline constexpr int kPlayerController = -10;
// Hides the in-game display before the game manager can enter play on a reload.
inline constexpr int kUIManager = -5;
// (Components that name no order run here, at platform::order::kUnnamed.)
// After the ball has moved.
inline constexpr int kCameraController = 10;
// After the ball has moved in the frame.
inline constexpr int kFollowTarget = 50;
// The ball and the UI must have started before the level is set up.
inline constexpr int kGameManager = 100;

inline constexpr platform::order::Entry kGameTable[] = {
    {"Autopilot", kAutopilot},
    {"DesktopControls", kDesktopControls},
    {"MobileInputSwipe", kMobileInputSwipe},
    {"PlayerController", kPlayerController},
    {"UIManager", kUIManager},
    {"CameraController", kCameraController},
    {"FollowTarget", kFollowTarget},
    {"GameManager", kGameManager},
};
static_assert(platform::order::RunsInOrderWithin(kGameTable, platform::order::kGameBandFirst,
                                                 platform::order::kGameBandLast));

}  // namespace game_order

/*
 * Fills the end platform's label, tests whether the ball has come to its wall, and floats the
 * label upward once the level is passed.
 */
#include "game/EndPlatformController.hpp"

#include <charconv>
#include <cmath>

#include "platform/core/Engine.hpp"
#include "platform/core/Sequence.hpp"
#include "platform/core/Time.hpp"

void EndPlatformController::SetNextLevelText(int nextLevel) {
    if (!nextLevelText) return;
    char buffer[24] = "LEVEL ";
    // The number is written after the six characters of "LEVEL "; the 18 left hold any 32-bit int,
    // so the error code can be ignored.
    auto [end, ec] = std::to_chars(buffer + 6, buffer + sizeof buffer, nextLevel);
    (void)ec;
    nextLevelText->SetText(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

bool EndPlatformController::ReachesEndWallPlane(platform::Vector3 position, float reach) const {
    // An inactive end platform reports no hit, wherever it stands.
    if (!endWall || !gameObject().activeInHierarchy()) return false;
    const platform::Bounds b = endWall->bounds();
    return position.z + reach >= b.min().z && position.y >= b.min().y &&
           std::fabs(position.x - b.center.x) <= b.extents.x;
}

void EndPlatformController::HandlePlayHitEndWall() {
    StartSequence(Handling(), "Handling");
}

platform::Sequence EndPlatformController::Handling() {
    if (!nextLevelText) co_return;
    platform::Transform& label = nextLevelText->transform();
    const platform::Vector3 startPos = label.position();
    const platform::Vector3 endPos = startPos + platform::Vector3::Up() * 10.0f;
    const float fadingTime = 0.7f;
    float t = 0;
    // The label moves at least once before the time is tested.
    do {
        t += engine().time().deltaTime();
        label.SetPosition(platform::Lerp(startPos, endPos, t / fadingTime));
        co_await platform::NextFrame{};
    } while (t < fadingTime);
}

#include "player/ObstacleController.hpp"

#include <cmath>

#include "game/GameManager.hpp"
#include "game/TrackMeasures.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Sequence.hpp"
#include "platform/core/Time.hpp"

using platform::NextFrame;
using platform::Vector3;

Vector3 ObstacleController::GetSize() {
    if (!meshRender) meshRender = gameObject().GetComponentInChildren<platform::MeshRenderer>(true);
    return meshRender ? meshRender->bounds().size() : Vector3{};
}

void ObstacleController::OnEnable() {
    StartSequence(Moving(), "Moving");
}

platform::Sequence ObstacleController::Moving() {
    // The layout scales and shifts the block in the frame it is enabled.
    co_await NextFrame{};
    GameManager* gm = GameManager::Instance();
    if (!gm) co_return;
    const LevelData& level = gm->CurrentLevelData();
    const ObstacleData& data = level.ObstacleData;
    platform::Random& random = engine().random();

    if (random.Value() > data.MovingObstacleFrequency) co_return;

    Vector3 startPos = transform().position();
    float lane = std::nearbyint(startPos.x);  // halves to even
    float direction;
    if (lane == -track::kLaneWidth) {
        direction = 1;
    } else if (lane == track::kLaneWidth) {
        direction = -1;
    } else {
        direction = random.Value() <= 0.5f ? 1.0f : -1.0f;
    }
    Vector3 endPos = startPos + Vector3::Right() * (direction * track::kLaneWidth);

    // Without curves or with no speed the block stands still (the level start warns once).
    if (level.ObstacleMovingTypes.empty()) co_return;
    LerpType lerpType = level.ObstacleMovingTypes[static_cast<std::size_t>(
        random.Range(0, static_cast<std::int32_t>(level.ObstacleMovingTypes.size())))];
    float speed = random.Range(data.MinObstacleMovingSpeed, data.MaxObstacleMovingSpeed);
    if (!(speed > 0)) co_return;
    float movingTime = platform::Distance(startPos, endPos) / speed;

    for (;;) {
        co_await Pass(startPos, endPos, lerpType, movingTime);
        co_await Pass(endPos, startPos, lerpType, movingTime);
    }
}

platform::Sequence ObstacleController::Pass(Vector3 from, Vector3 to, LerpType lerpType,
                                            float movingTime) {
    // However short the pass, it takes a frame: a loop of passes that wait for nothing would
    // never give the frame back.
    if (!(movingTime > 0)) {
        transform().SetPosition(to);
        co_await NextFrame{};
        co_return;
    }
    float t2 = 0;
    while (t2 < movingTime) {
        GameManager* gm = GameManager::Instance();
        if (gm && gm->GameState() == GameState::Pause) {
            co_await NextFrame{};
            continue;
        }
        t2 += engine().time().deltaTime();
        float k = EasyType::MatchedLerpType(lerpType, t2 / movingTime);
        transform().SetPosition(platform::Lerp(from, to, k));
        co_await NextFrame{};
    }
}

/*
 * Scatters obstacles, then coins, then magnets over the cells of one piece, at most one object per
 * frame. HandlePlatform starts the layout as a sequence and keeps its handle, which laying() asks
 * about. The layout copies the cell centres into one FreeCells list and awaits PlaceItems twice on
 * it. Each placed object takes its cell off the list, so no two share a cell and later passes
 * choose from what earlier ones left.
 */
#include "game/PlatformController.hpp"

#include "game/GameManager.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Sequence.hpp"
#include "player/ItemController.hpp"
#include "player/ObstacleController.hpp"

using platform::NextFrame;
using platform::Vector3;

void PlatformController::HandlePlatform(float obstacleFrequency, float coinFrequency,
                                        float magnetFrequency, float obstacleZScale) {
    layout_ = StartSequence(
        HandlingPlatform(obstacleFrequency, coinFrequency, magnetFrequency, obstacleZScale),
        "HandlingPlatform");
}

platform::Sequence PlatformController::HandlingPlatform(float obstacleFrequency,
                                                        float coinFrequency, float magnetFrequency,
                                                        float obstacleZScale) {
    GameManager* gm = GameManager::Instance();
    if (!gm || grounds.empty()) co_return;
    if (grounds.size() > kMaxCells) {
        engine().log().Error("platform '", gameObject().name(), "' has ", grounds.size(),
                             " cells; only ", kMaxCells, " are laid out");
    }
    // Lives in this coroutine's frame, so the reference PlaceItems holds stays valid across its
    // waits. The positions are read once, here.
    FreeCells cells;
    for (platform::MeshRenderer* cell : grounds) {
        if (cells.count == kMaxCells) break;
        cells.positions[cells.count++] = cell->transform().position();
    }
    const float zGroundSize = grounds.front()->bounds().size().z;
    platform::Random& random = engine().random();

    // Obstacles first, shifted alternately forward and back from their cell centres.
    Vector3 previousDir{};
    // The number of trials is fixed up front and a trial uses up at most one cell, so a cell is
    // still free whenever one is drawn.
    for (std::size_t obstacleNumber = cells.count; obstacleNumber > 0; --obstacleNumber) {
        if (random.Value() > obstacleFrequency) continue;
        std::size_t index =
            static_cast<std::size_t>(random.Range(0, static_cast<std::int32_t>(cells.count)));
        ObstacleController& obstacle = gm->CreateObstacle(cells.positions[index]);
        obstacle.transform().SetLocalScale({1, 1, obstacleZScale});
        // With a cell 4 long, a scale of 1 and an obstacle 1 long, the shift lies between 1 and
        // 1.5.
        float offset =
            random.Range(obstacleZScale, zGroundSize * 0.5f - obstacle.GetSize().z * 0.5f);
        Vector3 dir;
        // Zero means no obstacle has been placed yet: the first direction is drawn, and each later
        // one reverses the last.
        if (previousDir == Vector3{}) {
            dir = random.Value() <= 0.5f ? Vector3::Forward() : -Vector3::Forward();
        } else {
            dir = -previousDir;
        }
        previousDir = dir;
        obstacle.transform().Translate(dir * offset);
        cells.RemoveAt(index);
        co_await NextFrame{};
    }
    co_await PlaceItems(cells, coinFrequency, zGroundSize, false);
    co_await PlaceItems(cells, magnetFrequency, zGroundSize, true);
}

platform::Sequence PlatformController::PlaceItems(FreeCells& cells, float frequency,
                                                  float zGroundSize, bool magnets) {
    GameManager* gm = GameManager::Instance();
    platform::Random& random = engine().random();
    for (std::size_t trials = cells.count; trials > 0; --trials) {
        // The strict comparison makes a frequency of 0 place nothing, even on a draw of exactly 0.
        if (!(random.Value() < frequency)) continue;
        std::size_t index =
            static_cast<std::size_t>(random.Range(0, static_cast<std::int32_t>(cells.count)));
        Vector3 at = cells.positions[index] + Vector3::Up() * 0.2f;
        ItemController& item = magnets ? gm->CreateMagnet(at) : gm->CreateCoin(at);
        float offset = random.Range(0.0f, zGroundSize * 0.5f - item.GetSize().z * 0.5f);
        Vector3 dir = random.Value() <= 0.5f ? Vector3::Forward() : -Vector3::Forward();
        item.transform().Translate(dir * offset);
        cells.RemoveAt(index);
        co_await NextFrame{};
    }
}

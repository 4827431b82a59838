/*
 * Turns a level number into a drawn tuning record, a track of pooled pieces and a series of state
 * changes. Start picks the record, sizes the pools from it and lays the first pieces;
 * CreateNextPlatform then extends the track one piece a call until platformCount runs out and the
 * end platform is placed. Update fills the pools in small steps meanwhile. The state methods
 * announce a change first and then start timed sequences for music and reloading. CurrentLevel and
 * IsRestart carry the outcome over a scene reload, where Start reads them again.
 */
#include "game/GameManager.hpp"

#include <algorithm>
#include <cmath>

#include "game/EndPlatformController.hpp"
#include "game/PlatformController.hpp"
#include "game/TrackMeasures.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Screen.hpp"
#include "platform/core/Sequence.hpp"
#include "platform/core/Time.hpp"
#include "platform/graphics/Image.hpp"
#include "platform/graphics/ParticleSystem.hpp"
#include "platform/store/Files.hpp"
#include "platform/store/Preferences.hpp"
#include "player/ItemController.hpp"
#include "player/ObstacleController.hpp"
#include "player/PlayerController.hpp"
#include "ui/ShareManager.hpp"
#include "ui/SoundManager.hpp"
#include "ui/UIManager.hpp"

using platform::Seconds;
using platform::Sequence;

GameManager::GameManager(Room room)
    : listPlatformControl(std::move(room.platforms)),
      listObstacleControl(std::move(room.obstacles)),
      listCoinControl(std::move(room.coins)),
      listMagnetControl(std::move(room.magnets)),
      listCoinExplode(std::move(room.bursts)) {
    // The moved lists still hold the previous manager's pointers. Clearing drops those but keeps
    // the capacity, so the new pools can grow without asking the heap until they outgrow it.
    listPlatformControl.clear();
    listObstacleControl.clear();
    listCoinControl.clear();
    listMagnetControl.clear();
    listCoinExplode.clear();
}

// Leaves this manager's pools empty, so call it when the manager has no more use for its objects.
GameManager::Room GameManager::TakeRoom() {
    return Room{std::move(listPlatformControl), std::move(listObstacleControl),
                std::move(listCoinControl), std::move(listMagnetControl),
                std::move(listCoinExplode)};
}

void GameManager::Awake() {
    platform::ClaimNewest(*this);
}

void GameManager::OnDestroy() {
    platform::ReleaseInstance(*this);
}

void GameManager::SetGameState(::GameState state) {
    // Setting the current state again raises nothing, so listeners don't repeat their work.
    if (state == gameState) return;
    gameState = state;
    GameStateChanged.Raise(state);
}

void GameManager::Start() {
    engine().time().SetTargetFrameRate(60);
    // A new manager holds GameOver, so this counts as a change and listeners hear of Prepare.
    SetGameState(::GameState::Prepare);
    if (endPlatformControl) endPlatformControl->gameObject().SetActive(false);
    isRevived_ = false;
    reviveWaitTime_ = reviveWaitTime;
    // The length of a piece is measured on the prefab's first child. It is the step from one piece
    // to the next along z, so it must be known before the track is built.
    if (platformPrefab && platformPrefab->transform().childCount() > 0) {
        platform::GameObject& first = platformPrefab->transform().GetChild(0).gameObject();
        if (auto* r = first.GetComponent<platform::MeshRenderer>())
            platformZSize = r->bounds().size().z;
    }
    // The order matters: the pool targets are worked out from the chosen record's frequencies, and
    // building the track spends the platformCount drawn with it.
    ChooseLevelRecord();
    ChoosePoolTargets();
    BuildTrackStart();
    // After a lost or passed level the reload goes straight into play; otherwise the game waits in
    // Prepare.
    if (IsRestart) PlayingGame();
}

void GameManager::ChooseLevelRecord() {
    platform::PreferenceStore& prefs = engine().prefs();
    // On a restart CurrentLevel was already set by GameOver or PassLevel, so the stored checkpoint
    // must not overwrite it.
    if (!IsRestart) {
        if (!prefs.HasKey(MaxPassedLevel_PPK)) prefs.SetInt(MaxPassedLevel_PPK, 1);
        CurrentLevel = prefs.GetInt(MaxPassedLevel_PPK, 1);
    }
    // Any testing level but 0 wins over both the stored level and a restart's level.
    if (testingLevel != 0) CurrentLevel = testingLevel;
    BringLevelIntoTable();

    const LevelData* record = FindLevelRecord(levelsData, CurrentLevel);
    // currentLevelData_ keeps pointing at the empty record here, so later readers can still
    // dereference it, and with platformCount left at 0 CreateNextPlatform adds nothing.
    if (!record) {
        engine().log().Error("no level record covers level ", CurrentLevel,
                             "; the track stays empty");
        return;
    }
    currentLevelData_ = record;
    const LevelData& level = *currentLevelData_;

    // The draws keep this order: count, ground colour, obstacle colour, speed.
    platform::Random& random = engine().random();
    platformCount = random.Range(level.MinPlatformNumber, level.MaxPlatformNumber);
    // A skipped colour takes no draw, so the draws after it get different values from the same
    // random sequence.
    if (level.GroundColors.empty() || !groundMaterial) {
        engine().log().Warning("level ", CurrentLevel,
                               ": no ground colour; keeping the material's");
    } else {
        // The upper bound passed is the size itself, so the index relies on an integer Range that
        // leaves its upper bound out.
        groundMaterial->SetColor(level.GroundColors[static_cast<std::size_t>(
            random.Range(0, static_cast<std::int32_t>(level.GroundColors.size())))]);
    }
    if (level.ObstacleColors.empty() || !obstacleMaterial) {
        engine().log().Warning("level ", CurrentLevel,
                               ": no obstacle colour; keeping the material's");
    } else {
        obstacleMaterial->SetColor(level.ObstacleColors[static_cast<std::size_t>(
            random.Range(0, static_cast<std::int32_t>(level.ObstacleColors.size())))]);
    }
    ballSpeed_ = random.Range(level.MinBallSpeed, level.MaxBallSpeed);
    ballTurnTime_ = level.BallTurnTime;
    // The drawn values also stay in this manager's fields, where they can be read when no ball
    // exists yet.
    if (PlayerController* ball = PlayerController::Instance()) {
        ball->SetMovingSpeed(ballSpeed_);
        ball->SetTurnTime(ballTurnTime_);
    }
    WarnAboutStillObstacles();
}

// A level no record covers would leave the track empty and the run without an end: a stored
// level or testing level outside the table plays the nearest level the table has.
void GameManager::BringLevelIntoTable() {
    if (FindLevelRecord(levelsData, CurrentLevel)) return;
    std::optional<std::int32_t> nearest = NearestCoveredLevel(levelsData, CurrentLevel);
    if (!nearest) return;
    engine().log().Warning("no level record covers level ", CurrentLevel, "; playing level ",
                           *nearest, " instead");
    // This changes the run's own level, not just the record used, so the end label and PassLevel
    // count on from the level that is really played.
    CurrentLevel = *nearest;
}

void GameManager::WarnAboutStillObstacles() {
    const ObstacleData& o = currentLevelData_->ObstacleData;
    if (o.MovingObstacleFrequency <= 0) return;
    if (currentLevelData_->ObstacleMovingTypes.empty() || o.MinObstacleMovingSpeed <= 0 ||
        o.MaxObstacleMovingSpeed <= 0) {
        engine().log().Warning("level ", CurrentLevel,
                               ": sliding obstacles need curves and a positive speed; they stand "
                               "still");
    }
}

// --- Track -----------------------------------------------------------------------------------

template <class T>
T& GameManager::TakeFromPool(std::vector<T*>& pool, platform::GameObject* prefab) {
    // An object is not reserved by being returned: it stays free until it is activated. A second
    // request for the same pool before that would return the same object, so callers activate it
    // at once.
    for (T* item : pool) {
        if (!item->gameObject().activeInHierarchy()) return *item;
    }
    return AddToPool(pool, prefab);
}

template <class T>
T& GameManager::AddToPool(std::vector<T*>& pool, platform::GameObject* prefab) {
    platform::GameObject& copy = gameObject().scene().Instantiate(*prefab, platform::Vector3{});
    // The prefab must carry a T on itself or on a child, active or not, because the result is
    // dereferenced below.
    T* component = copy.GetComponentInChildren<T>(true);
    // Switching the copy off is what marks it as free for TakeFromPool.
    copy.SetActive(false);
    pool.push_back(component);
    return *component;
}

namespace {

// Odds of a stretch of track needing more of a kind than its pool was filled with.
constexpr double kPoolMissOdds = 1e-7;

// The fewest k with P(X > k) at most kPoolMissOdds, for X the successes of n trials of
// probability p.
std::size_t BinomialCeiling(std::size_t n, double p) {
    // These two cases also keep the division by 1 - p below away from zero.
    if (n == 0 || p <= 0) return 0;
    if (p >= 1) return n;
    double term = std::pow(1 - p, static_cast<double>(n));  // P(X = 0)
    double below = term;                                    // P(X <= k)
    std::size_t k = 0;
    // Adds up P(X = k) until the tail left over is small enough. With n = 10 and p = 0.01 the tail
    // is about 2e-6 at k = 3 and 2.4e-8 at k = 4, so the result is 4. The k < n test ends the loop
    // even if rounding keeps the sum just short of 1.
    while (k < n && 1 - below > kPoolMissOdds) {
        // Gets P(X = k + 1) from P(X = k) by the ratio of neighbouring binomial terms, so no
        // factorials are needed.
        term *= static_cast<double>(n - k) / static_cast<double>(k + 1) * p / (1 - p);
        below += term;
        ++k;
    }
    return k;
}

}  // namespace

void GameManager::ChoosePoolTargets() {
    // Targets of zero make TopUpOnePool add nothing, which is the outcome when the prefab has no
    // PlatformController.
    poolTargets_ = {};
    const PlatformController* piece =
        platformPrefab ? platformPrefab->GetComponent<PlatformController>() : nullptr;
    if (!piece) return;
    const std::size_t cells = std::min(piece->grounds.size(), PlatformController::kMaxCells);
    // The live pieces, and the one just passed whose pickups the recycler has yet to reach. A
    // piece tries each kind once per cell, and a cell holds one object at most.
    const auto pieces =
        static_cast<std::size_t>(std::max(0, emptyPlatformNumber + firstPlatformNumber) + 1);
    // With the default 3 bare and 6 first pieces there are 10 pieces counting the passed one; at 8
    // cells a piece that would make 80 trials.
    const std::size_t trials = pieces * cells;
    const LevelData& level = *currentLevelData_;
    poolTargets_.obstacles = BinomialCeiling(trials, level.ObstacleData.ObstacleFrequency);
    poolTargets_.coins = BinomialCeiling(trials, level.CoinFrequency);
    poolTargets_.magnets = BinomialCeiling(trials, level.MagnetFrequency);

    // A burst plays for its lifetime after a pickup; the coins picked up meanwhile lie within
    // what the ball rolls in that time plus a magnet's reach, one a cell across the lanes.
    const platform::ParticleSystem* burst =
        coinExplodePrefab
            ? coinExplodePrefab->GetComponentInChildren<platform::ParticleSystem>(true)
            : nullptr;
    // The burst target stays 0 then, and bursts are added when CreateCoinExplode first needs them.
    if (!burst) return;
    const float reach = ItemController::kMagnetReach +
                        std::max(0.0f, level.MaxBallSpeed) * burst->main.startLifetimeMultiplier +
                        2 * track::kBallRadius;
    // A stretch that starts partway into a cell can touch one row more than its rounded-up length,
    // hence the extra one: a reach of 2.5 cells gives 3 + 1 = 4 rows.
    const auto rows = static_cast<std::size_t>(std::ceil(reach / track::kCellLength)) + 1;
    // Capped by the coin target, as each burst stands for a coin picked up.
    poolTargets_.bursts =
        std::min(poolTargets_.coins, static_cast<std::size_t>(track::kLaneCount) * rows);
}

bool GameManager::TopUpOnePool() {
    // The pools are filled in turn, one copy a call. A kind without a prefab is passed over, so it
    // can't hold up the kinds after it.
    if (obstaclePrefab && listObstacleControl.size() < poolTargets_.obstacles) {
        AddToPool(listObstacleControl, obstaclePrefab);
    } else if (coinPrefab && listCoinControl.size() < poolTargets_.coins) {
        AddToPool(listCoinControl, coinPrefab);
    } else if (magnetPrefab && listMagnetControl.size() < poolTargets_.magnets) {
        AddToPool(listMagnetControl, magnetPrefab);
    } else if (coinExplodePrefab && listCoinExplode.size() < poolTargets_.bursts) {
        AddToPool(listCoinExplode, coinExplodePrefab);
    } else {
        return false;
    }
    return true;
}

void GameManager::Update() {
    if (poolsFilled_) return;
    // Not while the start is still being laid out: the track takes what it needs first, in the
    // order it always did.
    if (!startLaidOut_) {
        // One piece still laying puts the filling off to a later frame. Once none is,
        // startLaidOut_ spares later frames this walk, even when new pieces start laying.
        for (const PlatformController* piece : listPlatformControl) {
            if (piece->laying()) return;
        }
        startLaidOut_ = true;
    }
    // A frame that copied an object does nothing more, so the routine frames are made in a later
    // frame, when the lists have reached their targets.
    if (TopUpOnePool()) return;
    poolsFilled_ = true;
    WarmRoutineFrames();
}

// What the pooled objects run, made once each and dropped unstarted: the engine's frame pool then
// holds a frame for all of them running at once (and for the coin sound at its most), before
// play asks for one.
void GameManager::WarmRoutineFrames() {
    // The list must keep these sequences alive together until the method ends. Dropped one by one,
    // they could share a single frame, and the pool would not hold enough for them at once.
    auto* sound = Quillmoor::SoundManager::Instance();
    const std::size_t sounds = sound ? Quillmoor::SoundManager::kMaxSimultaneous + 1 : 0;
    std::vector<Sequence> frames;
    frames.reserve(listObstacleControl.size() + listCoinControl.size() + listCoinExplode.size() +
                   sounds);
    for (ObstacleController* obstacle : listObstacleControl) frames.push_back(obstacle->Moving());
    for (ItemController* coin : listCoinControl) frames.push_back(coin->MovingToPlayer());
    for (platform::ParticleSystem* burst : listCoinExplode) frames.push_back(PlayParticle(*burst));
    // The count is 0 without a sound manager, so the pointer is not used when null.
    for (std::size_t i = 0; i < sounds; ++i) {
        frames.push_back(sound->CRPlaySound(sound->coin, true, 1));
    }
}

// The piece comes back inactive and where it last stood; the caller activates and places it.
PlatformController& GameManager::GetPlatformControl() {
    return TakeFromPool(listPlatformControl, platformPrefab);
}
ObstacleController& GameManager::GetObstacleControl() {
    return TakeFromPool(listObstacleControl, obstaclePrefab);
}
ItemController& GameManager::GetCoinControl() {
    return TakeFromPool(listCoinControl, coinPrefab);
}
ItemController& GameManager::GetMagnetControl() {
    return TakeFromPool(listMagnetControl, magnetPrefab);
}
platform::ParticleSystem& GameManager::GetCoinExplode() {
    return TakeFromPool(listCoinExplode, coinExplodePrefab);
}

namespace {
// Placed before activation, so the object's enable code finds it in place.
template <class T>
T& PlaceAndActivate(T& component, platform::Vector3 pos) {
    component.transform().SetPosition(pos);
    component.gameObject().SetActive(true);
    return component;
}
}  // namespace

ObstacleController& GameManager::CreateObstacle(platform::Vector3 pos) {
    return PlaceAndActivate(GetObstacleControl(), pos);
}
ItemController& GameManager::CreateCoin(platform::Vector3 pos) {
    return PlaceAndActivate(GetCoinControl(), pos);
}
ItemController& GameManager::CreateMagnet(platform::Vector3 pos) {
    return PlaceAndActivate(GetMagnetControl(), pos);
}

void GameManager::CreateCoinExplode(platform::Vector3 pos) {
    platform::ParticleSystem& burst = PlaceAndActivate(GetCoinExplode(), pos);
    // The manager runs the sequence, so it goes on apart from the coin that asked for the burst.
    StartSequence(PlayParticle(burst), "PlayParticle");
}

Sequence GameManager::PlayParticle(platform::ParticleSystem& par) {
    par.Play();
    co_await Seconds{par.main.startLifetimeMultiplier};
    // Deactivating the burst hands it back to its pool, so this must wait until its particles have
    // lived out their time.
    par.gameObject().SetActive(false);
}

void GameManager::BuildTrackStart() {
    platform::Vector3 ballPos = player ? player->position() : platform::Vector3{};
    float ballHeight = 0;
    if (PlayerController* ball = PlayerController::Instance()) {
        ballPos = ball->transform().position();
        ballHeight = ball->GetSize().y;
    }
    // The track starts under the ball's lowest point: a ball of height 1 with its centre at y =
    // 0.5 puts the pieces at y = 0.
    nextPlatformPos = ballPos + platform::Vector3::Down() * (ballHeight * 0.5f);
    if (!platformPrefab) return;
    for (int i = 0; i < emptyPlatformNumber; ++i) {
        PlatformController& piece = GetPlatformControl();
        piece.gameObject().SetActive(true);
        piece.transform().SetPosition(nextPlatformPos);
        // Zero frequencies for obstacles, coins and magnets keep the opening pieces bare.
        piece.HandlePlatform(0, 0, 0, 1);
        nextPlatformPos =
            piece.transform().position() + platform::Vector3::Forward() * platformZSize;
        // Bare pieces count toward the level's length: of 20 drawn, the default 3 leave 17 for
        // CreateNextPlatform.
        --platformCount;
        // With the default three bare pieces this reaches 3, so the first piece after them may
        // already follow a gap.
        ++spaceCount;
    }
    for (int i = 0; i < firstPlatformNumber; ++i) CreateNextPlatform();
}

void GameManager::CreateNextPlatform() {
    // The bare pieces can take the count below zero in a very short level, so the test is not just
    // for zero.
    if (platformCount <= 0 || !platformPrefab) return;
    --platformCount;
    PlatformController& piece = GetPlatformControl();
    piece.gameObject().SetActive(true);
    piece.transform().SetPosition(nextPlatformPos);

    const LevelData& level = *currentLevelData_;
    platform::Random& random = engine().random();
    // The random value is drawn before spaceCount is looked at, so each piece uses one draw here
    // even where no gap is allowed. After a gap sets spaceCount to 0, two pieces must follow
    // without one before the next is possible.
    if (random.Value() <= level.PlatformSpaceData.SpacingPlatformFrequency && spaceCount >= 2) {
        // A gap; the piece behind it stays bare.
        float gap = random.Range(level.PlatformSpaceData.MinPlatformSpace,
                                 level.PlatformSpaceData.MaxPlatformSpace);
        // The piece itself moves forward, which leaves the hole in front of it. With the next
        // position at z = 40, a gap of 3 and a piece length of 10, it stands at 43 and the
        // following piece at 53.
        piece.transform().Translate(platform::Vector3::Forward() * gap);
        spaceCount = 0;
    } else {
        const ObstacleData& o = level.ObstacleData;
        // Drawn once a piece and handed over with the frequencies, so the piece gets a single z
        // scale for its obstacles.
        float obstacleZScale = random.Range(o.MinObstacleZScale, o.MaxObstacleZScale);
        piece.HandlePlatform(o.ObstacleFrequency, level.CoinFrequency, level.MagnetFrequency,
                             obstacleZScale);
        ++spaceCount;
    }
    // Measured from where the piece now stands, so a gap is carried into the next position.
    nextPlatformPos = piece.transform().position() + platform::Vector3::Forward() * platformZSize;

    // The count reaches 0 here with the last piece, so the end platform lands directly behind it.
    if (platformCount == 0 && endPlatformControl) {
        endPlatformControl->transform().SetPosition(nextPlatformPos);
        endPlatformControl->gameObject().SetActive(true);
        endPlatformControl->SetNextLevelText(CurrentLevel + 1);
    }
}

void GameManager::PlayingGame() {
    SetGameState(::GameState::Playing);
    StartSequence(PlayBackgroundMusic(0.5f), "PlayBackgroundMusic");
    // Cleared once play begins, so a later reload that follows neither a loss nor a pass starts in
    // Prepare.
    IsRestart = false;
    if (player) {
        platform::Vector3 p = player->position();
        // Brings the ball back to the middle of the track and leaves its height and progress
        // alone. This also happens when a run continues after a revive.
        player->SetPosition({0, p.y, p.z});
    }
    engine().time().SetTimeScale(1);
}

void GameManager::PauseGame() {
    SetGameState(::GameState::Pause);
    StartSequence(PauseBackgroundMusic(0), "PauseBackgroundMusic");
}

// Unlike PlayingGame, this leaves the ball's x, IsRestart and the time scale as they are, so the
// run resumes where it stood.
void GameManager::UnPauseGame() {
    SetGameState(::GameState::Playing);
    StartSequence(PlayBackgroundMusic(0.5f), "PlayBackgroundMusic");
}

void GameManager::Revive() {
    SetGameState(::GameState::Revive);
    StartSequence(PauseBackgroundMusic(0.5f), "PauseBackgroundMusic");
}

void GameManager::SetContinueGame() {
    // Set before the state changes, so listeners told of Playing already see the run as revived.
    isRevived_ = true;
    PlayingGame();
}

void GameManager::GameOver() {
    // Listeners run inside this call and still see the level that was lost, as CurrentLevel is
    // changed further down.
    SetGameState(::GameState::GameOver);
    StartSequence(PauseBackgroundMusic(0.5f), "PauseBackgroundMusic");
    IsRestart = true;
    // Back to the last checkpoint passed.
    CurrentLevel = engine().prefs().GetInt(MaxPassedLevel_PPK, 0);
}

void GameManager::PassLevel() {
    SetGameState(::GameState::PassLevel);
    StartSequence(PauseBackgroundMusic(0.5f), "PauseBackgroundMusic");
    if (auto* sound = Quillmoor::SoundManager::Instance())
        sound->PlaySound(sound->passLevel, true, 1);
    IsRestart = true;
    if (endPlatformControl) endPlatformControl->HandlePlayHitEndWall();
    if (UIManager* ui = UIManager::Instance()) ui->FadeInPanel(uIFadingTime);
    // The reload waits as long as the fade lasts, so the scene changes when the panel has had its
    // time to cover it.
    StartSequence(WaitAndReloadScene(uIFadingTime), "WaitAndReloadScene");
    // A testing level leaves the player's stored progress untouched.
    if (testingLevel == 0) {
        StoreCheckpoint();
        if (std::find(savedLevels.begin(), savedLevels.end(), CurrentLevel) != savedLevels.end()) {
            if (UIManager* ui = UIManager::Instance()) ui->ShowCheckpointNote();
        }
    }
    // Raised last, because the checkpoint test above needs the level just passed. The reload finds
    // the new value in the run state.
    CurrentLevel = CurrentLevel + 1;
}

void GameManager::StoreCheckpoint() {
    platform::PreferenceStore& prefs = engine().prefs();
    for (std::int32_t level : savedLevels) {
        // The stored level can rise but not fall: with 10 stored, passing checkpoint 5 again
        // writes nothing.
        if (level == CurrentLevel && level > prefs.GetInt(MaxPassedLevel_PPK, 0)) {
            prefs.SetInt(MaxPassedLevel_PPK, CurrentLevel);
            prefs.Save();
            return;
        }
    }
}

void GameManager::LoadScene(std::string sceneName, float delay) {
    StartSequence(LoadingScene(std::move(sceneName), delay), "LoadingScene");
}

void GameManager::StartBackgroundMusic(float delay) {
    StartSequence(PlayBackgroundMusic(delay), "PlayBackgroundMusic");
}

void GameManager::StopBackgroundMusic(float delay) {
    StartSequence(PauseBackgroundMusic(delay), "PauseBackgroundMusic");
}

platform::Texture GameManager::LoadedScrenshot() {
    platform::Texture texture;
    texture.name = "screenshot";
    texture.width = engine().screen().width;
    texture.height = engine().screen().height;
    // Widening the width first makes the whole product size_t. A screen of 1080 by 1920 takes
    // 8,294,400 bytes, zeroed so that the texture is blank if no picture is loaded.
    texture.rgba.assign(static_cast<std::size_t>(texture.width) * texture.height * 4, 0);
    auto* share = Quillmoor::ShareManager::Instance();
    const std::string path = share ? share->ScreenshotPath() : std::string();
    if (path.empty()) {
        engine().log().Warning("screenshot: none taken yet");
        return texture;
    }
    std::vector<std::uint8_t> bytes;
    std::string error;
    // Decoding is tried only if the file could be read, and the message logged comes from
    // whichever step failed.
    if (!platform::ReadFileBytes(path, bytes, error) ||
        !platform::DecodeImage(bytes, texture, error)) {
        engine().log().Warning("screenshot: ", error);
    }
    return texture;
}

void GameManager::ReStart() {
    // IsRestart is left alone, so its present value decides whether the reloaded scene waits in
    // Prepare or plays at once.
    engine().scenes().LoadScene(engine().activeScene().buildIndex());
}

Sequence GameManager::PlayBackgroundMusic(float delay) {
    co_await Seconds{delay};
    // Looked up after the wait, not before it, so the sequence uses the sound manager that exists
    // when the music is due.
    auto* sound = Quillmoor::SoundManager::Instance();
    if (sound && sound->background.clip) sound->PlayMusic(sound->background, true);
}

Sequence GameManager::PauseBackgroundMusic(float delay) {
    co_await Seconds{delay};
    auto* sound = Quillmoor::SoundManager::Instance();
    // Stops rather than pauses: the next play starts the track over.
    if (sound && sound->background.clip) sound->StopMusic();
}

// The name is taken by value so that the sequence owns it through the wait; a reference could
// outlive the caller's string.
Sequence GameManager::LoadingScene(std::string sceneName, float delay) {
    co_await Seconds{delay};
    engine().scenes().LoadScene(sceneName);
}

Sequence GameManager::WaitAndReloadScene(float delay) {
    co_await Seconds{delay};
    StartSequence(LoadingScene(engine().activeScene().name(), 0), "LoadingScene");
}

Sequence GameManager::NamedSequence(std::string_view name, const platform::SequenceArg& arg) {
    // An argument that is not a float counts as a delay of 0 seconds.
    const float* delay = std::get_if<float>(&arg);
    float seconds = delay ? *delay : 0.0f;
    if (name == "PlayBackgroundMusic") return PlayBackgroundMusic(seconds);
    if (name == "PauseBackgroundMusic") return PauseBackgroundMusic(seconds);
    if (name == "WaitAndReloadScene") return WaitAndReloadScene(seconds);
    // An unknown name gives an empty sequence. LoadingScene is not offered by name, as it needs a
    // scene name besides the delay.
    return {};
}

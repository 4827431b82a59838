#include "platform/core/Engine.hpp"

#include <algorithm>

#include "platform/core/ComponentRegistry.hpp"
#include "platform/core/EngineConfig.hpp"
#include "platform/core/FrameDrawer.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Input.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/ObjectTable.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/RunState.hpp"
#include "platform/core/Screen.hpp"
#include "platform/core/SequenceScheduler.hpp"
#include "platform/core/Spares.hpp"
#include "platform/core/Time.hpp"
#include "platform/graphics/DrawRegistry.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/store/MemoryPreferenceStore.hpp"

namespace platform {

Engine::Engine(EngineConfig config)
    : log_(std::make_unique<Log>()),
      runState_(std::make_unique<RunState>()),
      objects_(std::make_unique<ObjectTable>()),
      random_(std::make_unique<Random>(config.seed)),
      time_(std::make_unique<Time>()),
      prefs_(config.prefs ? std::move(config.prefs) : std::make_unique<MemoryPreferenceStore>()),
      audio_(config.audio ? std::move(config.audio) : std::make_unique<SilentAudioDevice>()),
      clock_(config.clock ? std::move(config.clock) : std::make_unique<SystemClock>()),
      dataFolder_(std::move(config.dataFolder)),
      reachability_(config.reachability ? std::move(config.reachability)
                                        : std::make_unique<FixedReachability>(true)),
      http_(config.http ? std::move(config.http) : std::make_unique<UnavailableHttpClient>()),
      ads_(std::make_unique<TestAdNetwork>(*reachability_, *log_, std::move(config.ads))),
      input_(std::make_unique<Input>()),
      screen_(std::make_unique<Screen>()),
      physics_(std::make_unique<PhysicsWorld>(*log_)),
      sharing_(std::make_unique<Sharing>(*log_, std::move(config.share))),
      drawables_(std::make_unique<DrawRegistry>()),
      scheduler_(std::make_unique<SequenceScheduler>(*log_)),
      components_(std::make_unique<ComponentRegistry>(*scheduler_)),
      sceneManager_(std::make_unique<SceneManager>(*this, std::move(config.scenes))),
      spares_(std::make_unique<Spares>(config.keepSpares)) {
    runState_->MakeCurrent();
}

Scene& Engine::activeScene() {
    return sceneManager_->activeScene();
}

AdService& Engine::ads() {
    return *ads_;
}

Engine::~Engine() {
    // Components' OnDestroy may still use the services, so the objects go first.
    sceneManager_->UnloadAll();
    graveyard_.clear();
    runState_->Retire();
}

void Engine::Step(float unscaledDelta) {
    time_->Advance(unscaledDelta, ads_->coversScreen());
    scheduler_->BeginFrame(time_->frameCount(), time_->timeAsDouble(),
                           time_->unscaledTimeAsDouble());

    input_->BeginFrame();
    // Downloads and ad events move on before any game code runs.
    http_->Poll();
    ads_->BeginFrame(unscaledDelta, *input_, *screen_);
    physics_->Step();

    components_->StartPass();
    components_->UpdatePass();
    scheduler_->ResumeWaiting();
    audio_->Update(unscaledDelta);
    if (frameDrawer_) frameDrawer_->DrawFrame(*this);
    scheduler_->ResumeEndOfFrame();
    DropUncapturedFrame();

    // Deferred destruction, then a requested scene load.
    for (std::size_t i = 0; i < destroyAtEnd_.size(); ++i) {
        if (GameObject* o = objects_->Resolve(destroyAtEnd_[i])) o->scene().Destroy(*o);
    }
    destroyAtEnd_.clear();
    sceneManager_->ApplyPendingLoad();
    components_->Compact();
    // The objects' memory outlives their frame; then they are kept for the next ones made,
    // with their components and the storage of their lists. What the objects made this frame
    // did not take back of their last life is for any object from now on.
    KeepBuried();
    spares_->Settle();
}

void Engine::KeepBuried() {
    for (std::size_t i = 0; i < graveyard_.size(); ++i) spares_->Keep(std::move(graveyard_[i]));
    graveyard_.clear();
}

// Without a backend that draws there are no pixels to capture: say so once, write nothing.
void Engine::DropUncapturedFrame() {
    if (!screen_->capturePending() || screen_->canCapture) return;
    std::filesystem::path file;
    screen_->TakeCapture(file);
    if (!uncapturedLogged_) {
        uncapturedLogged_ = true;
        log_->Info("screen capture: no frame is drawn here, so nothing is written to ",
                   file.string());
    }
}

void Engine::DestroyAtEndOfFrame(GameObject& object) {
    if (object.destroyed()) return;
    const ObjectHandle handle = object.handle();
    if (std::find(destroyAtEnd_.begin(), destroyAtEnd_.end(), handle) == destroyAtEnd_.end()) {
        destroyAtEnd_.push_back(handle);
    }
}

void Engine::Bury(std::unique_ptr<GameObject> object) {
    if (object) graveyard_.push_back(std::move(object));
}

}  // namespace platform

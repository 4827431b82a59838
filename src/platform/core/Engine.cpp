#include "platform/core/Engine.hpp"

#include <algorithm>
#include <iterator>

#include "platform/core/Behaviour.hpp"
#include "platform/core/EngineConfig.hpp"
#include "platform/core/FrameDrawer.hpp"
#include "platform/core/Input.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/RunState.hpp"
#include "platform/core/Screen.hpp"
#include "platform/core/SequenceScheduler.hpp"
#include "platform/core/Time.hpp"
#include "platform/graphics/DrawRegistry.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/store/MemoryPreferenceStore.hpp"

namespace platform {

namespace {
bool Before(const auto& a, const auto& b) {
    return a.order != b.order ? a.order < b.order : a.serial < b.serial;
}
}  // namespace

Engine::Engine(EngineConfig config)
    : log_(std::make_unique<Log>()),
      runState_(std::make_unique<RunState>()),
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
      sceneManager_(std::make_unique<SceneManager>(*this, std::move(config.scenes))) {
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

    MergeNewEntries();
    // Start: everything enabled since the last frame, in execution order. Most frames enable
    // nothing new, and the pass over every component is skipped.
    if (startsPending_) {
        startsPending_ = false;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            Behaviour* b = entries_[i].behaviour;
            if (b && b->onEnabled_ && !b->started_) {
                b->started_ = true;
                b->Start();
            }
        }
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Behaviour* b = entries_[i].behaviour;
        if (b && b->started_ && b->onEnabled_) b->Update();
    }
    scheduler_->ResumeWaiting();
    audio_->Update(unscaledDelta);
    if (frameDrawer_) frameDrawer_->DrawFrame(*this);
    scheduler_->ResumeEndOfFrame();
    DropUncapturedFrame();

    // Deferred destruction, then a requested scene load.
    for (std::size_t i = 0; i < destroyAtEnd_.size(); ++i) {
        if (GameObject* o = objects_.Resolve(destroyAtEnd_[i])) o->scene().Destroy(*o);
    }
    destroyAtEnd_.clear();
    sceneManager_->ApplyPendingLoad();
    CompactEntries();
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

void Engine::Register(Behaviour& b, int order) {
    b.executionOrder_ = order;
    b.serial_ = nextSerial_++;
    newEntries_.push_back(Entry{&b, order, b.serial_});
    ++live_;
    if (buildDepth_ > 0) {
        b.batchPending_ = true;
        buildQueue_.push_back(&b);
    } else if (b.gameObject().activeInHierarchy()) {
        Activate(b);
    }
}

void Engine::EndBuild() {
    if (--buildDepth_ > 0) return;
    while (!buildQueue_.empty()) {
        std::vector<Behaviour*> queue;
        queue.swap(buildQueue_);
        std::stable_sort(queue.begin(), queue.end(), [](Behaviour* a, Behaviour* b) {
            return a->executionOrder_ < b->executionOrder_;
        });
        for (Behaviour* b : queue) b->batchPending_ = false;
        for (Behaviour* b : queue) {
            if (!b->destroyed_ && b->gameObject().activeInHierarchy()) Activate(*b);
        }
    }
}

void Engine::Activate(Behaviour& b) {
    if (!b.awoken_) {
        b.awoken_ = true;
        b.Awake();
        if (b.destroyed_ || !b.gameObject().activeInHierarchy()) return;
    }
    if (b.enabled_ && !b.onEnabled_) {
        b.onEnabled_ = true;
        if (!b.started_) startsPending_ = true;
        b.OnEnable();
    }
}

void Engine::Deactivate(Behaviour& b) {
    if (b.onEnabled_) {
        b.onEnabled_ = false;
        b.OnDisable();
    }
    // An inactive object runs no routines.
    scheduler_->StopAll(b);
}

void Engine::SetEnabled(Behaviour& b, bool enabled) {
    if (b.enabled_ == enabled) return;
    b.enabled_ = enabled;
    if (b.destroyed_ || b.batchPending_ || !b.gameObject().activeInHierarchy()) return;
    if (enabled) {
        Activate(b);
    } else if (b.onEnabled_) {
        b.onEnabled_ = false;
        b.OnDisable();
    }
}

void Engine::DestroyBehaviour(Behaviour& b) {
    if (b.destroyed_) return;
    if (b.onEnabled_) {
        b.onEnabled_ = false;
        b.OnDisable();
    }
    b.destroyed_ = true;
    scheduler_->StopAll(b);
    if (b.awoken_) b.OnDestroy();
    Unregister(b);
}

void Engine::Unregister(Behaviour& b) {
    for (auto* list : {&entries_, &newEntries_}) {
        for (Entry& e : *list) {
            if (e.behaviour == &b) {
                e.behaviour = nullptr;
                entriesDirty_ = true;
            }
        }
    }
    std::erase(buildQueue_, &b);
    --live_;
}

void Engine::Bury(std::unique_ptr<GameObject> object) {
    if (object) graveyard_.push_back(std::move(object));
}

void Engine::MergeNewEntries() {
    if (newEntries_.empty()) return;
    std::erase_if(newEntries_, [](const Entry& e) { return e.behaviour == nullptr; });
    std::sort(newEntries_.begin(), newEntries_.end(),
              [](const Entry& a, const Entry& b) { return Before(a, b); });
    // Merged into the spare list rather than in place, which would take a buffer from the heap
    // at every merge; the two lists trade places and keep their capacity.
    merged_.clear();
    merged_.reserve(entries_.size() + newEntries_.size());
    std::merge(entries_.begin(), entries_.end(), newEntries_.begin(), newEntries_.end(),
               std::back_inserter(merged_),
               [](const Entry& a, const Entry& b) { return Before(a, b); });
    entries_.swap(merged_);
    newEntries_.clear();
}

void Engine::CompactEntries() {
    if (!entriesDirty_) return;
    std::erase_if(entries_, [](const Entry& e) { return e.behaviour == nullptr; });
    entriesDirty_ = false;
}

}  // namespace platform

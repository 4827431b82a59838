#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/core/Handles.hpp"

namespace platform {

// The services the engine holds, declared only: a file includes the headers of the ones it uses.
class AdService;
class AudioDevice;
class Clock;
class ComponentRegistry;
class DrawRegistry;
class FrameDrawer;
class GameObject;
class HttpClient;
class Input;
class Log;
class ObjectTable;
class PhysicsWorld;
class PreferenceStore;
class Random;
class Reachability;
class RunState;
class Scene;
class SceneManager;
class Screen;
class SequenceScheduler;
class Sharing;
class Spares;
class TestAdNetwork;
class Time;
struct EngineConfig;

// The game's world: the owner of the services (scenes, components, sequences, time, physics,
// sound, storage, network) and the driver of the frame. A backend owns one and calls Step once
// per frame.
class Engine {
  public:
    explicit Engine(EngineConfig config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // One frame: input, physics, Start, Update, sequences, drawing, end-of-frame sequences,
    // deferred destruction and a pending scene load (the phases are written out beside the
    // execution order's table, in ExecutionOrder.hpp).
    void Step(float unscaledDelta);

    Time& time() { return *time_; }
    Random& random() { return *random_; }
    Log& log() { return *log_; }
    PreferenceStore& prefs() { return *prefs_; }
    SceneManager& scenes() { return *sceneManager_; }
    Scene& activeScene();
    SequenceScheduler& sequences() { return *scheduler_; }
    PhysicsWorld& physics() { return *physics_; }
    Input& input() { return *input_; }
    Screen& screen() { return *screen_; }
    AudioDevice& audio() { return *audio_; }
    Clock& clock() { return *clock_; }
    Reachability& reachability() { return *reachability_; }
    HttpClient& http() { return *http_; }
    AdService& ads();
    // The network behind ads(), for tests and the ad overlay.
    TestAdNetwork& testAds() { return *ads_; }
    Sharing& sharing() { return *sharing_; }
    DrawRegistry& drawables() { return *drawables_; }
    // Every component with callbacks, in execution order.
    ComponentRegistry& components() { return *components_; }
    // What the game keeps between scenes for this run.
    RunState& runState() { return *runState_; }
    // Every live object by handle.
    ObjectTable& objects() { return *objects_; }
    const std::filesystem::path& dataFolder() const { return dataFolder_; }
    void SetDataFolder(std::filesystem::path folder) { dataFolder_ = std::move(folder); }

    // Destroys the object after this frame's drawing, unless something destroyed it first.
    void DestroyAtEndOfFrame(GameObject& object);

    // Asks the app to end; the backend's loop stops after this frame.
    void Quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // Not owned; null draws nothing (headless).
    void SetFrameDrawer(FrameDrawer* drawer) { frameDrawer_ = drawer; }

  private:
    friend class Scene;
    friend class GameObject;
    friend class SceneManager;

    // Keeps a destroyed object's memory until the frame's end, for callbacks still on the stack.
    void Bury(std::unique_ptr<GameObject> object);
    // What objects buried in earlier frames left: a scene makes its objects and components
    // from them.
    Spares& spares() { return *spares_; }
    // The buried objects become spares; at a frame's end, or between a scene's unloading and
    // the next one's building, when no callback of theirs can be running.
    void KeepBuried();
    void DropUncapturedFrame();

    // Held by pointer so that this header need not see their classes.
    std::unique_ptr<Log> log_;
    std::unique_ptr<RunState> runState_;
    std::unique_ptr<ObjectTable> objects_;
    std::unique_ptr<Random> random_;
    std::unique_ptr<Time> time_;
    std::unique_ptr<PreferenceStore> prefs_;
    std::unique_ptr<AudioDevice> audio_;
    std::unique_ptr<Clock> clock_;
    std::filesystem::path dataFolder_;
    std::unique_ptr<Reachability> reachability_;
    std::unique_ptr<HttpClient> http_;
    std::unique_ptr<TestAdNetwork> ads_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<Screen> screen_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<Sharing> sharing_;
    std::unique_ptr<DrawRegistry> drawables_;
    std::unique_ptr<SequenceScheduler> scheduler_;
    std::unique_ptr<ComponentRegistry> components_;
    std::unique_ptr<SceneManager> sceneManager_;
    FrameDrawer* frameDrawer_ = nullptr;

    // Handles, not pointers: a queued object may be destroyed before the queue is flushed (by a
    // scene unload, say) and its memory reused.
    std::vector<ObjectHandle> destroyAtEnd_;
    std::vector<std::unique_ptr<GameObject>> graveyard_;
    // Objects whose frame has ended, and their components: a reload makes its scene from the
    // last one's. Declared last, so they go before the services.
    std::unique_ptr<Spares> spares_;
    bool quitRequested_ = false;
    bool uncapturedLogged_ = false;
};

}  // namespace platform

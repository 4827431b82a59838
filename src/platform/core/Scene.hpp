#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/GameObject.hpp"
#include "platform/math/Math.hpp"

namespace platform {

class Engine;
class Material;
class Mesh;

// A loaded scene: owns its objects and the resources (materials, meshes) they use.
class Scene {
  public:
    Scene(Engine& engine, std::string name, int buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    // Different for every scene the engine loads, unlike its address, which a later scene may
    // reuse.
    std::uint64_t loadSerial() const { return loadSerial_; }
    Engine& engine() const { return *engine_; }

    GameObject& CreateObject(std::string_view name);

    // A template object: built once, inactive, for reading its shape; copies run the builder.
    GameObject& CreateTemplate(std::string name, GameObject::Builder builder);
    // The same under `parent`, which should be inactive: the template then lives, and moves
    // across scene loads, with that object.
    GameObject& CreateTemplate(std::string name, GameObject::Builder builder, GameObject& parent);
    // A copy of a template at a world position and rotation; its Awake/OnEnable run once the
    // whole copy is built.
    GameObject& Instantiate(const GameObject& templ, Vector3 position,
                            Quaternion rotation = Quaternion::Identity());

    // Destroys the object and its children now: OnDisable and OnDestroy run before this returns
    // and nothing finds it afterwards. The memory goes at the end of the frame.
    void Destroy(GameObject& object);

    // First active object with this name.
    GameObject* Find(std::string_view name) const;
    // Every root object, in creation order.
    std::vector<GameObject*> RootObjects() const;
    // The same, handed to `visit` one by one without building a list; stops when it returns
    // true, and says whether it did.
    template <class Visit>
    bool AnyRoot(Visit&& visit) const {
        for (const auto& o : objects_) {
            if (o && !o->transform().parent() && visit(*o)) return true;
        }
        return false;
    }
    std::size_t objectCount() const { return objects_.size() - released_; }

    Material& CreateMaterial(std::string name, Color color);
    Mesh& AddMesh(std::unique_ptr<Mesh> mesh);

  private:
    friend class GameObject;
    friend class Engine;
    friend class SceneManager;

    void Adopt(std::unique_ptr<GameObject> object);
    std::unique_ptr<GameObject> Release(GameObject& object);
    // Releases a destroyed object and buries it; while the whole scene goes, it goes to the
    // spares at the end instead, in the order of the list.
    void Drop(GameObject& object);
    void DestroyAll();
    // Empties the scene for the next one loaded into it, keeping the lists' storage.
    void Reopen(std::string_view name, int buildIndex);

    Engine* engine_;
    std::string name_;
    int buildIndex_;
    std::uint64_t loadSerial_ = 0;
    // While the whole scene is being destroyed, released objects leave empty places (counted in
    // released_) instead of being erased one by one, and the list is cleared at the end.
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::size_t released_ = 0;
    std::size_t firstLeft_ = 0;  // the places before it are empty
    bool destroyingAll_ = false;
    GameObject* templateRoot_ = nullptr;
    std::vector<std::unique_ptr<Material>> materials_;
    std::vector<std::unique_ptr<Material>> spareMaterials_;  // the last scene's, for the next
    std::vector<std::unique_ptr<Mesh>> meshes_;
    std::vector<GameObject*> destroying_;               // Destroy's list, kept for the next one
    std::vector<std::unique_ptr<GameObject>> dropped_;  // by place, while the whole scene goes
};

using SceneBuilder = std::function<void(Scene&)>;

// The scenes the game knows, by name and build index.
class SceneRegistry {
  public:
    struct Entry {
        std::string name;
        int buildIndex;
        SceneBuilder build;
    };

    void Add(std::string name, int buildIndex, SceneBuilder build);
    const Entry* Find(std::string_view name) const;
    const Entry* Find(int buildIndex) const;
    const std::vector<Entry>& entries() const { return entries_; }

  private:
    std::vector<Entry> entries_;
};

// Loads scenes from the registry. A load asked for during a frame happens at its end.
class SceneManager {
  public:
    SceneManager(Engine& engine, SceneRegistry registry);
    ~SceneManager();

    void LoadScene(std::string_view name);
    void LoadScene(int buildIndex);
    bool loadPending() const { return pending_ != nullptr; }

    Scene& activeScene() { return *active_; }
    const Scene& activeScene() const { return *active_; }
    // Holds the objects kept across loads.
    Scene& persistentScene() { return *persistent_; }
    void DontDestroyOnLoad(GameObject& object);

    // Used by the engine at the end of a frame, and to open the first scene.
    void ApplyPendingLoad();
    void LoadNow(const SceneRegistry::Entry& entry);
    SceneRegistry& registry() { return registry_; }

    // Tear-down of everything, persistent objects included.
    void UnloadAll();

  private:
    Engine* engine_;
    SceneRegistry registry_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    const SceneRegistry::Entry* pending_ = nullptr;
    std::uint64_t nextLoadSerial_ = 1;
};

}  // namespace platform

#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/Handles.hpp"
#include "platform/math/Math.hpp"
#include "platform/math/Matrix4.hpp"

namespace platform {

class Engine;
class GameObject;
class Scene;
class Behaviour;
class Drawable;

// Anything attached to a scene object.
class Component {
  public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *gameObject_; }
    class Transform& transform() const;
    Engine& engine() const;
    virtual Behaviour* AsBehaviour() { return nullptr; }
    // Without a dynamic cast: colliders ask every frame whether they belong to a body.
    virtual class Rigidbody* AsRigidbody() { return nullptr; }

  protected:
    Component() = default;

    // Engine-side components (renderers, colliders) react to their object entering or leaving the
    // active hierarchy and to being removed.
    virtual void OnAttached() {}
    virtual void OnActiveInHierarchyChanged(bool /*active*/) {}
    virtual void OnDetached() {}

  private:
    friend class GameObject;
    friend class Scene;
    GameObject* gameObject_ = nullptr;
    Drawable* drawable_ = nullptr;  // this component as a drawable, if it is one
};

// Position, rotation and scale relative to the parent, and the parent/child links.
class Transform {
  public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }

    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p);
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q);
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s);
    Vector3 localEulerAngles() const { return localRotation_.ToEuler(); }
    void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }

    // The local-to-world map, the parents' maps times this transform's own. Computed once after
    // a change to this transform or one above it, then read from the cache by physics, drawing
    // and game code alike.
    const Matrix4& localToWorldMatrix() const;

    Vector3 position() const;
    void SetPosition(Vector3 world);
    Quaternion rotation() const;
    void SetRotation(Quaternion world);
    Vector3 eulerAngles() const { return rotation().ToEuler(); }
    void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
    Vector3 lossyScale() const;

    // World-space move.
    void Translate(Vector3 delta) { SetPosition(position() + delta); }
    // Rotation about the object's own axes, in degrees.
    void Rotate(Vector3 degrees) { SetLocalRotation(localRotation_ * Quaternion::Euler(degrees)); }

    Vector3 forward() const { return rotation() * Vector3::Forward(); }
    Vector3 up() const { return rotation() * Vector3::Up(); }
    Vector3 right() const { return rotation() * Vector3::Right(); }

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;

    Transform* parent() const { return parent_; }
    // Keeps the world position when worldPositionStays is set.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    // Room for this many children, for a builder that knows how many it adds.
    void ReserveChildren(int count) { children_.reserve(static_cast<std::size_t>(count)); }
    Transform& GetChild(int index) const { return *children_.at(static_cast<std::size_t>(index)); }
    // Direct child with this name, or a path "a/b".
    Transform* Find(std::string_view name) const;
    Transform& root();

  private:
    friend class GameObject;
    friend class Scene;
    friend class SceneManager;
    // A dirty transform has only dirty transforms below it, so marking stops at the first one
    // already marked.
    void MarkWorldDirty();
    // Back to a new object's transform, keeping the child list's storage.
    void Reset();
    void UpdateWorld() const;

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::One();

    // The cached world map, valid while worldDirty_ is clear.
    mutable Matrix4 world_;
    mutable Quaternion worldRotation_;
    mutable Vector3 lossyScale_ = Vector3::One();
    mutable bool worldDirty_ = true;
};

// A node of a scene: name, tag, active flag, a transform and the components it owns.
class GameObject {
  public:
    using Builder = std::function<void(GameObject&)>;

    GameObject(Scene& scene, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene& scene() const { return *scene_; }
    Engine& engine() const;
    bool destroyed() const { return destroyed_; }
    // What to keep instead of a pointer when the object may be gone by the time it is used.
    ObjectHandle handle() const { return handle_; }

    template <class T>
    T& AddComponent() {
        std::unique_ptr<T> owned = Remade<T>(TakeSpareComponent(typeid(T)));
        T& component = *owned;
        component.gameObject_ = this;
        components_.push_back(std::move(owned));
        if constexpr (std::is_base_of_v<Drawable, T>) {
            static_cast<Component&>(component).drawable_ = &component;
        }
        if constexpr (std::is_base_of_v<Behaviour, T>) {
            RegisterBehaviour(component, ExecutionOrderOf<T>());
        }
        static_cast<Component&>(component).OnAttached();
        if constexpr (std::is_base_of_v<Drawable, T>) SyncDrawing(component);
        return component;
    }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }

    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* child : transform_.children_) {
            if (T* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }

    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
        for (Transform* child : transform_.children_) {
            child->gameObject().GetComponentsInChildren<T>(out, includeInactive);
        }
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Adds a child object, built in place.
    GameObject& CreateChild(std::string_view name);

    // Set on template objects and their copies: how copies are built.
    const Builder* builder() const { return builder_.get(); }

  private:
    friend class Scene;
    friend class Engine;
    friend class Transform;
    friend class Spares;

    // A new component, made in the storage of a spare of its type when there is one. A type
    // with a `Room` (the storage its lists and texts have grown) takes the spare's, so a reused
    // component does not grow them again; everything else starts as in a new one.
    template <class T>
    static std::unique_ptr<T> Remade(std::unique_ptr<Component> spare) {
        if (!spare) return std::make_unique<T>();
        T* old = static_cast<T*>(spare.release());
        if constexpr (requires(T & t) {
                          typename T::Room;
                          { t.TakeRoom() } -> std::same_as<typename T::Room>;
                          requires std::is_constructible_v<T, typename T::Room&&>;
                      }) {
            typename T::Room room = old->TakeRoom();
            std::destroy_at(old);
            return std::unique_ptr<T>(std::construct_at(old, std::move(room)));
        } else {
            std::destroy_at(old);
            return std::unique_ptr<T>(std::construct_at(old));
        }
    }
    std::unique_ptr<Component> TakeSpareComponent(const std::type_info& type);

    template <class T>
    static constexpr int ExecutionOrderOf() {
        if constexpr (requires { T::kExecutionOrder; }) {
            return T::kExecutionOrder;
        } else {
            return 0;
        }
    }

    // A spare object taken for a new one: as the constructor leaves it, with the storage of its
    // lists kept. Its components went to the spares' bins when its frame ended.
    void Reuse(Scene& scene, std::string_view name);

    void RegisterBehaviour(Behaviour& behaviour, int order);
    // Puts a drawable component in the engine's draw registry, or takes it out, to match the
    // object's place in the active hierarchy.
    void SyncDrawing(Component& component);
    void RefreshActiveInHierarchy(bool parentActive);
    void MarkDestroyed();
    void MoveToScene(Scene& scene);

    Scene* scene_;
    ObjectHandle handle_;
    std::uint64_t serial_ = 0;    // when it was made, among the engine's objects
    std::size_t sceneIndex_ = 0;  // its place in its scene's list
    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    // While a spare, and after it is taken: the components of its last life, for its new ones.
    std::vector<std::unique_ptr<Component>> lastParts_;
    std::size_t lastPartsTaken_ = 0;  // taken in order: the places before it are empty
    // Shared by a template and its copies: a copy then takes no copy of what the builder holds.
    std::shared_ptr<const Builder> builder_;
};

}  // namespace platform

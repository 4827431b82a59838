/*
 * Keeps the scene tree consistent: world transforms, active state, destruction marks and the
 * routines a behaviour starts. Setters on a transform store local values and mark the subtree
 * dirty; the world values are worked out when something reads them. Active state flows from parent
 * to child through RefreshActiveInHierarchy, which SetActive and SetParent both call, and which
 * keeps the draw registry and the component registry in step. The Behaviour methods at the end
 * forward to the engine's registry and scheduler.
 */
#include "platform/core/GameObject.hpp"

#include <algorithm>

#include "platform/core/Behaviour.hpp"
#include "platform/core/ComponentRegistry.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/ObjectTable.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SequenceScheduler.hpp"
#include "platform/core/Spares.hpp"
#include "platform/graphics/DrawRegistry.hpp"

namespace platform {

// The object is set after the component's constructor has run, so neither this nor engine() may be
// called from that constructor; OnAttached is the first hook that can.
Transform& Component::transform() const {
    return gameObject_->transform();
}
Engine& Component::engine() const {
    return gameObject_->engine();
}

// --- Transform -------------------------------------------------------------------------------

void Transform::SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    MarkWorldDirty();
}

void Transform::SetLocalRotation(Quaternion q) {
    localRotation_ = q;
    MarkWorldDirty();
}

void Transform::SetLocalScale(Vector3 s) {
    localScale_ = s;
    MarkWorldDirty();
}

void Transform::MarkWorldDirty() {
    if (worldDirty_) return;
    worldDirty_ = true;
    for (Transform* child : children_) child->MarkWorldDirty();
}

void Transform::UpdateWorld() const {
    if (!worldDirty_) return;
    const Matrix4 local = Matrix4::TRS(localPosition_, localRotation_, localScale_);
    if (parent_) {
        // The parent is brought up to date first, so a clean transform has clean ancestors.
        // MarkWorldDirty relies on this: if a child could be clean under a dirty parent, its early
        // return would leave that child with an old map.
        parent_->UpdateWorld();
        world_ = parent_->world_ * local;
        worldRotation_ = parent_->worldRotation_ * localRotation_;
        lossyScale_ = Scale(parent_->lossyScale_, localScale_);
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
        lossyScale_ = localScale_;
    }
    worldDirty_ = false;
}

const Matrix4& Transform::localToWorldMatrix() const {
    UpdateWorld();
    return world_;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    return localToWorldMatrix().MultiplyPoint3x4(local);
}

namespace {
Vector3 InverseScale(Vector3 v, Vector3 s) {
    // An axis scaled to zero has no inverse; it gives 0 instead of an infinity or NaN that would
    // spread into positions.
    auto inv = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {inv(v.x, s.x), inv(v.y, s.y), inv(v.z, s.z)};
}
}  // namespace

// Undoes the maps from the root down, each as move, then rotation, then scale. With an unrotated
// parent at x = 10 scaled by 2 and a child at local x = 1 with scale 1, world x = 14 becomes 2 in
// the parent and 1 in the child.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    return InverseScale(localRotation_.Conjugate() * (p - localPosition_), localScale_);
}

Vector3 Transform::position() const {
    const Matrix4& m = localToWorldMatrix();
    // The fourth column of the map holds the translation.
    return {m(0, 3), m(1, 3), m(2, 3)};
}

void Transform::SetPosition(Vector3 world) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

Quaternion Transform::rotation() const {
    UpdateWorld();
    return worldRotation_;
}

void Transform::SetRotation(Quaternion world) {
    // The conjugate undoes the parent's rotation, which holds for unit quaternions.
    SetLocalRotation(parent_ ? parent_->rotation().Conjugate() * world : world);
}

Vector3 Transform::lossyScale() const {
    UpdateWorld();
    return lossyScale_;
}

// Clears just this side of the links: a former parent or child still holding a pointer here is not
// told, so the links must already be cut on their side.
void Transform::Reset() {
    parent_ = nullptr;
    children_.clear();
    localPosition_ = {};
    localRotation_ = {};
    localScale_ = Vector3::One();
    world_ = {};
    worldRotation_ = {};
    lossyScale_ = Vector3::One();
    worldDirty_ = true;
}

// A null parent makes this a root, which counts as having an active parent. With
// worldPositionStays, position and rotation are kept but the local scale is not adjusted, so the
// world size changes under a scaled parent.
void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this) return;
    // Only a move that keeps the world place needs it (a child made in place does not).
    Vector3 worldPos;
    Quaternion worldRot;
    if (worldPositionStays) {
        // Read before the links change, while the old parent still defines the world place.
        worldPos = position();
        worldRot = rotation();
    }
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    MarkWorldDirty();
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
    }
    // Comes last because it can run component callbacks, which then see the new parent and the
    // final place.
    owner_->RefreshActiveInHierarchy(parent_ ? parent_->owner_->activeInHierarchy() : true);
}

// For "a/b", each child named "a" is tried in turn, so a first "a" without a "b" does not hide a
// second one that has it. Inactive children are found too.
Transform* Transform::Find(std::string_view name) const {
    std::size_t slash = name.find('/');
    std::string_view head = name.substr(0, slash);
    for (Transform* child : children_) {
        if (child->owner_->name() != head) continue;
        if (slash == std::string_view::npos) return child;
        if (Transform* found = child->Find(name.substr(slash + 1))) return found;
    }
    return nullptr;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

// --- GameObject ------------------------------------------------------------------------------

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(&scene),
      handle_(scene.engine().objects().Add(*this)),
      name_(std::move(name)),
      transform_(*this) {}

GameObject::~GameObject() = default;

// Leaves components_, serial_, sceneIndex_ and builder_ untouched. The object is added to the
// table again and so takes a new handle.
void GameObject::Reuse(Scene& scene, std::string_view name) {
    scene_ = &scene;
    handle_ = scene.engine().objects().Add(*this);
    name_.assign(name);  // into the room the last name left
    tag_ = "Untagged";
    activeSelf_ = true;
    activeInHierarchy_ = true;
    destroyed_ = false;
    transform_.Reset();
}

std::unique_ptr<Component> GameObject::TakeSpareComponent(const std::type_info& type) {
    return engine().spares().TakeComponent(*this, type);
}

Engine& GameObject::engine() const {
    return scene_->engine();
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active || destroyed_) return;
    activeSelf_ = active;
    Transform* parent = transform_.parent_;
    // Under an inactive parent the result stays false: the flag is remembered and takes effect
    // once the parent becomes active.
    RefreshActiveInHierarchy(parent ? parent->owner_->activeInHierarchy_ : true);
}

// Applies a change to this object's components first, then walks the children. The children are
// visited even when nothing changed here; those whose own state already fits run no callbacks.
void GameObject::RefreshActiveInHierarchy(bool parentActive) {
    bool now = parentActive && activeSelf_ && !destroyed_;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        ComponentRegistry& registry = engine().components();
        // Index loops: callbacks may add components or children.
        for (std::size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            if (c->drawable_) SyncDrawing(*c);
            c->OnActiveInHierarchyChanged(now);
            if (Behaviour* b = c->AsBehaviour()) {
                // Behaviours still waiting in a batch, or already destroyed, are not switched
                // here.
                if (b->batchPending_ || b->destroyed_) continue;
                if (now) {
                    registry.Activate(*b);
                } else {
                    registry.Deactivate(*b);
                }
            }
            // The nested call has already told all components of the newer state, so going on
            // would hand the rest an outdated one.
            if (activeInHierarchy_ != now) return;  // a callback flipped us again
        }
    }
    for (std::size_t i = 0; i < transform_.children_.size(); ++i) {
        // Passes the field rather than `now`, so a flip made by a child's callback reaches the
        // remaining children.
        transform_.children_[i]->owner_->RefreshActiveInHierarchy(activeInHierarchy_);
    }
}

void GameObject::RegisterBehaviour(Behaviour& behaviour, int order) {
    engine().components().Register(behaviour, order);
}

void GameObject::SyncDrawing(Component& component) {
    DrawRegistry& registry = engine().drawables();
    if (activeInHierarchy_) {
        registry.Add(*component.drawable_);
    } else {
        registry.Remove(*component.drawable_);
    }
}

GameObject& GameObject::CreateChild(std::string_view name) {
    GameObject& child = scene_->CreateObject(name);
    // Keeping the local values puts the new child at the parent's origin, and the call also hands
    // down the parent's inactive state.
    child.transform_.SetParent(&transform_, false);
    return child;
}

void GameObject::MarkDestroyed() {
    for (Transform* child : transform_.children_) child->owner_->MarkDestroyed();
    // The handle is given up once, even if the object was marked earlier and its parent is
    // destroyed afterwards. Marking runs no callbacks and leaves activeInHierarchy_ as it was.
    if (!destroyed_) engine().objects().Remove(handle_);
    destroyed_ = true;
}

// Repoints the whole subtree at the new scene; the scenes' own object lists are not changed here.
void GameObject::MoveToScene(Scene& scene) {
    scene_ = &scene;
    for (Transform* child : transform_.children_) child->owner_->MoveToScene(scene);
}

// --- Behaviour -------------------------------------------------------------------------------

void Behaviour::SetEnabled(bool enabled) {
    engine().components().SetEnabled(*this, enabled);
}

// The default knows no names, so starting by name logs an error unless a subclass overrides this.
Sequence Behaviour::NamedSequence(std::string_view /*name*/, const SequenceArg& /*arg*/) {
    return {};
}

SequenceHandle Behaviour::StartSequence(Sequence sequence, std::string_view name) {
    // An empty sequence is refused silently, while an inactive object or destroyed behaviour is
    // logged. Both return a default handle, which names nothing.
    if (!sequence.valid()) return {};
    if (!gameObject().activeInHierarchy() || destroyed_) {
        engine().log().Error("sequence ", name.empty() ? "(unnamed)" : name,
                             " not started: object '", gameObject().name(), "' is inactive");
        return {};
    }
    return engine().sequences().Start(*this, std::move(sequence), name);
}

SequenceHandle Behaviour::StartSequence(std::string_view name, SequenceArg arg) {
    Sequence sequence = NamedSequence(name, arg);
    if (!sequence.valid()) {
        engine().log().Error("no routine named ", name, " on '", gameObject().name(), "'");
        return {};
    }
    // Goes through the other overload so that the active check applies here as well.
    return StartSequence(std::move(sequence), name);
}

void Behaviour::StopSequence(SequenceHandle handle) {
    engine().sequences().Stop(handle);
}
void Behaviour::StopSequence(std::string_view name) {
    engine().sequences().StopNamed(*this, name);
}
void Behaviour::StopAllSequences() {
    engine().sequences().StopAll(*this);
}
bool Behaviour::IsRunning(SequenceHandle handle) const {
    return engine().sequences().IsRunning(handle);
}

}  // namespace platform

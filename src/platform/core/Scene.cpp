/*
 * Owns a scene's objects, materials and meshes, and switches between scenes. Each object stores
 * its index in the scene's list, which Release and Drop use to take it out without a search.
 * Destroy runs the callbacks over a whole subtree, then passes the objects to the engine or, when
 * the entire scene goes, to the spares that CreateObject draws from. LoadScene only notes a
 * request; ApplyPendingLoad later empties the active scene and builds the next one in the same
 * Scene object, while the persistent scene is left alone.
 */
#include "platform/core/Scene.hpp"

#include <algorithm>

#include "platform/core/Behaviour.hpp"
#include "platform/core/ComponentRegistry.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/SequenceScheduler.hpp"
#include "platform/core/Spares.hpp"
#include "platform/graphics/DrawRegistry.hpp"
#include "platform/graphics/Drawable.hpp"
#include "platform/graphics/Material.hpp"
#include "platform/graphics/Mesh.hpp"

namespace platform {

Scene::Scene(Engine& engine, std::string name, int buildIndex)
    : engine_(&engine), name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() {
    DestroyAll();
}

GameObject& Scene::CreateObject(std::string_view name) {
    std::unique_ptr<GameObject> object = engine_->spares().TakeObject();
    if (object) {
        object->Reuse(*this, name);
    } else {
        object = std::make_unique<GameObject>(*this, std::string(name));
    }
    object->serial_ = engine_->spares().NextSerial();
    GameObject& ref = *object;
    // Read before the push, when the size is still the place this object is about to take.
    object->sceneIndex_ = objects_.size();
    objects_.push_back(std::move(object));
    return ref;
}

GameObject& Scene::CreateTemplate(std::string name, GameObject::Builder builder) {
    // The shared root is made on first use and switched off, so templates under it stay inactive
    // in the hierarchy. DestroyAll clears the pointer, and the next call then makes a new root.
    if (!templateRoot_) {
        templateRoot_ = &CreateObject("[templates]");
        templateRoot_->SetActive(false);
    }
    return CreateTemplate(std::move(name), std::move(builder), *templateRoot_);
}

GameObject& Scene::CreateTemplate(std::string name, GameObject::Builder builder,
                                  GameObject& parent) {
    GameObject& templ = parent.CreateChild(std::move(name));
    // Kept as well as run: Instantiate shares this pointer and runs the builder again. Changes
    // made to the template afterwards don't reach its copies, apart from the name and activeSelf.
    templ.builder_ = std::make_shared<const GameObject::Builder>(std::move(builder));
    engine_->components().BeginBuild();
    if (*templ.builder_) (*templ.builder_)(templ);
    engine_->components().EndBuild();  // inactive: nothing awakes
    return templ;
}

GameObject& Scene::Instantiate(const GameObject& templ, Vector3 position, Quaternion rotation) {
    GameObject& copy = CreateObject(templ.name());
    copy.builder_ = templ.builder_;
    engine_->components().BeginBuild();
    if (copy.builder_ && *copy.builder_) (*copy.builder_)(copy);
    // Set after the builder, so the caller's placement wins over the builder's, and before
    // EndBuild, so the build closes with the final state.
    copy.transform().SetLocalPosition(position);
    copy.transform().SetLocalRotation(rotation);
    copy.SetActive(templ.activeSelf());
    engine_->components().EndBuild();
    return copy;
}

void Scene::Destroy(GameObject& object) {
    if (object.destroyed_) return;
    // Callbacks first, while the hierarchy is still whole. The kept list is taken (a Destroy
    // from a callback makes its own) and given back at the end.
    std::vector<GameObject*> subtree = std::move(destroying_);
    subtree.clear();
    // Parents come before their children in this list. The callbacks run in that order, the
    // release at the end in the reverse.
    auto collect = [&subtree](auto& self, GameObject& o) -> void {
        subtree.push_back(&o);
        for (Transform* child : o.transform().children_) self(self, child->gameObject());
    };
    collect(collect, object);
    // Marked before any callback runs, so a callback that destroys this object again returns at
    // the top.
    object.MarkDestroyed();
    for (GameObject* o : subtree) {
        // Goes by index and reads the size each round, so the loop still holds if a callback adds
        // a component to this object.
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (c->drawable_) engine_->drawables().Forget(*c->drawable_);
            if (o->activeInHierarchy_) c->OnActiveInHierarchyChanged(false);
            if (Behaviour* b = c->AsBehaviour()) engine_->components().Destroy(*b);
            c->OnDetached();
        }
        o->activeInHierarchy_ = false;
    }
    // Detached before the links below are cut, so a surviving parent doesn't keep a child that is
    // gone.
    object.transform().SetParent(nullptr, false);
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        GameObject* o = *it;
        o->transform().children_.clear();
        o->transform().parent_ = nullptr;
        // Goes through the object's own scene, because sceneIndex_ counts in that scene's list.
        o->scene_->Drop(*o);
    }
    subtree.clear();
    destroying_ = std::move(subtree);
}

std::unique_ptr<GameObject> Scene::Release(GameObject& object) {
    // Each object knows its place: an erase renumbers the ones after it.
    const std::size_t at = object.sceneIndex_;
    // Null means the object isn't at its recorded place, for instance because it was released
    // before; callers must check for it.
    if (at >= objects_.size() || objects_[at].get() != &object) return nullptr;
    std::unique_ptr<GameObject> owned = std::move(objects_[at]);
    if (destroyingAll_) {
        // While the whole scene goes, the place is left null instead of erased, so the other
        // indices stay valid and nothing is renumbered for each object.
        ++released_;
    } else {
        objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(at));
        // Taking out index 1 of 4 moves the objects at 2 and 3 down to 1 and 2.
        for (std::size_t i = at; i < objects_.size(); ++i) objects_[i]->sceneIndex_ = i;
    }
    return owned;
}

void Scene::Drop(GameObject& object) {
    const std::size_t at = object.sceneIndex_;
    std::unique_ptr<GameObject> owned = Release(object);
    if (!owned) return;
    if (!destroyingAll_) {
        engine_->Bury(std::move(owned));
        return;
    }
    // Buried in place order at the end, which is the order they were made in.
    if (dropped_.size() <= at) dropped_.resize(objects_.size());
    // The same index as in objects_: an object from place 3 lands in dropped_[3] even when a
    // callback destroyed it out of turn. Places without a dropped object stay null.
    dropped_[at] = std::move(owned);
}

// Takes an object its old scene has already released: the index overwritten here is what that
// Release needs.
void Scene::Adopt(std::unique_ptr<GameObject> object) {
    object->MoveToScene(*this);
    object->sceneIndex_ = objects_.size();
    objects_.push_back(std::move(object));
}

void Scene::DestroyAll() {
    // In creation order, as objects made by callbacks meanwhile are too.
    destroyingAll_ = true;
    // The size is read each round, so objects that callbacks create meanwhile are reached too.
    // Destroying a root can empty places further on, hence the null check.
    for (firstLeft_ = 0; firstLeft_ < objects_.size(); ++firstLeft_) {
        if (objects_[firstLeft_]) Destroy(objects_[firstLeft_]->transform().root().gameObject());
    }
    // Straight to the spares, as nothing runs before the next scene is built (a whole scene
    // goes only between frames), and newest first: the spares then need no sorting to hand
    // the oldest out first.
    for (std::size_t i = dropped_.size(); i-- > 0;) {
        if (dropped_[i]) engine_->spares().Keep(std::move(dropped_[i]));
    }
    dropped_.clear();
    objects_.clear();
    released_ = 0;
    firstLeft_ = 0;
    destroyingAll_ = false;
    // The root went with the other objects; left set, this would have CreateTemplate build under a
    // dead one.
    templateRoot_ = nullptr;
}

void Scene::Reopen(std::string_view name, int buildIndex) {
    // Objects go first, while the scene's materials and meshes still exist for their callbacks.
    DestroyAll();
    if (engine_->spares().keeping()) {
        // Moved out only while spares are being kept; otherwise the clear below frees the
        // materials. Meshes are freed either way.
        for (std::unique_ptr<Material>& m : materials_) spareMaterials_.push_back(std::move(m));
    }
    materials_.clear();
    meshes_.clear();
    name_.assign(name);
    buildIndex_ = buildIndex;
}

GameObject* Scene::Find(std::string_view name) const {
    for (const auto& o : objects_) {
        // The first match in list order wins. The null check covers a call from a callback during
        // DestroyAll, when released places are empty.
        if (o && o->activeInHierarchy() && o->name() == name) return o.get();
    }
    return nullptr;
}

std::vector<GameObject*> Scene::RootObjects() const {
    std::vector<GameObject*> roots;
    for (const auto& o : objects_) {
        if (o && !o->transform().parent()) roots.push_back(o.get());
    }
    return roots;
}

Material& Scene::CreateMaterial(std::string name, Color color) {
    if (spareMaterials_.empty()) {
        materials_.push_back(std::make_unique<Material>(std::move(name), color));
    } else {
        // A spare is overwritten at its old address, so a reference held from an earlier scene
        // would now show this new material.
        materials_.push_back(std::move(spareMaterials_.back()));
        spareMaterials_.pop_back();
        *materials_.back() = Material(std::move(name), color);
    }
    return *materials_.back();
}

Mesh& Scene::AddMesh(std::unique_ptr<Mesh> mesh) {
    meshes_.push_back(std::move(mesh));
    return *meshes_.back();
}

// --- SceneRegistry ---------------------------------------------------------------------------

void SceneRegistry::Add(std::string name, int buildIndex, SceneBuilder build) {
    entries_.push_back(Entry{std::move(name), buildIndex, std::move(build)});
}

const SceneRegistry::Entry* SceneRegistry::Find(std::string_view name) const {
    for (const Entry& e : entries_) {
        // When names repeat, the entry added first wins.
        if (e.name == name) return &e;
    }
    return nullptr;
}

const SceneRegistry::Entry* SceneRegistry::Find(int buildIndex) const {
    for (const Entry& e : entries_) {
        if (e.buildIndex == buildIndex) return &e;
    }
    return nullptr;
}

// --- SceneManager ----------------------------------------------------------------------------

SceneManager::SceneManager(Engine& engine, SceneRegistry registry)
    : engine_(&engine),
      registry_(std::move(registry)),
      active_(std::make_unique<Scene>(engine, "", -1)),
      persistent_(std::make_unique<Scene>(engine, "DontDestroyOnLoad", -1)) {
    // The empty starting scene takes a serial too, so the first load already gets a different one.
    active_->loadSerial_ = nextLoadSerial_++;
}

SceneManager::~SceneManager() {
    UnloadAll();
}

void SceneManager::UnloadAll() {
    // The active scene goes first, so persistent objects still exist while its callbacks run.
    if (active_) active_->DestroyAll();
    if (persistent_) persistent_->DestroyAll();
}

void SceneManager::LoadScene(std::string_view name) {
    const SceneRegistry::Entry* entry = registry_.Find(name);
    if (!entry) {
        engine_->log().Error("scene '", name, "' is not in the build");
        return;
    }
    // Nothing is torn down yet, so the calling object lives on until ApplyPendingLoad. A later
    // valid request replaces this one; an unknown name leaves it standing.
    pending_ = entry;
}

void SceneManager::LoadScene(int buildIndex) {
    const SceneRegistry::Entry* entry = registry_.Find(buildIndex);
    if (!entry) {
        engine_->log().Error("no scene with build index ", buildIndex);
        return;
    }
    pending_ = entry;
}

void SceneManager::ApplyPendingLoad() {
    if (!pending_) return;
    const SceneRegistry::Entry* entry = pending_;
    // Cleared before the load, so a LoadScene called by a callback or the builder during it stays
    // pending for the next ApplyPendingLoad.
    pending_ = nullptr;
    LoadNow(*entry);
}

void SceneManager::LoadNow(const SceneRegistry::Entry& entry) {
    // The same scene object takes the next scene: its lists keep their storage.
    active_->Reopen(entry.name, entry.buildIndex);
    // Nothing of the last scene runs now: the new one is made from it, object for object.
    engine_->KeepBuried();
    // Every load reuses the same Scene, so its address can't tell two loads apart; this number
    // can.
    active_->loadSerial_ = nextLoadSerial_++;
    // Routines resume in slot order: a reload lays its track out with the draws of a fresh start.
    engine_->sequences().ReuseSlotsInOrder();
    engine_->components().BeginBuild();
    if (entry.build) entry.build(*active_);
    engine_->components().EndBuild();
}

void SceneManager::DontDestroyOnLoad(GameObject& object) {
    // The whole tree moves, starting from the root, even when a child is passed in.
    GameObject& root = object.transform().root().gameObject();
    if (&root.scene() == persistent_.get() || root.destroyed()) return;
    Scene& from = root.scene();
    std::vector<GameObject*> subtree;
    auto collect = [&subtree](auto& self, GameObject& o) -> void {
        subtree.push_back(&o);
        for (Transform* child : o.transform().children_) self(self, child->gameObject());
    };
    collect(collect, root);
    // The tree was listed before the first move, and parents are adopted ahead of their children.
    for (GameObject* o : subtree) {
        std::unique_ptr<GameObject> owned = from.Release(*o);
        // An object that its scene's list doesn't hold is skipped.
        if (owned) persistent_->Adopt(std::move(owned));
    }
}

}  // namespace platform

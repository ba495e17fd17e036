/*
 * Keeps the ownership tree of scene objects: a scene owns its roots and an object owns its
 * children and components, while the transforms hold the parent links that upward walks follow.
 * Both records have to change together whenever an object is created, moved or freed. Destruction
 * has two phases: Destroy calls OnDestroy and marks the objects at once, and FlushDestroyed later
 * frees what is marked in the listed scenes. The scenes sit in one shared list, whose active entry
 * takes in objects made without a parent.
 */
#include "platform/GameObject.h"

#include <algorithm>

#include "platform/Scene.h"

namespace {
// Set by both Destroy overloads, so that FlushDestroyed can skip walking the scenes when nothing
// was marked.
bool g_pendingDestroy = false;
}

Transform* Component::transform() const {
    return gameObject_ ? gameObject_->transform() : nullptr;
}

bool Component::isActiveAndEnabled() const {
    return !IsDestroyed() && gameObject_ && gameObject_->activeInHierarchy();
}

GameObject::GameObject(std::string name_) : name(std::move(name_)), transform_(this) {
    ++liveCount_;
}

GameObject::~GameObject() {
    --liveCount_;
    // Children first, then components, so nothing below sees a half-destroyed parent.
    ownedChildren_.clear();
    components_.clear();
}

// A marked parent counts as inactive too, although it has not been freed yet.
bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent()) {
        if (!o->active_ || o->IsDestroyed())
            return false;
    }
    return true;
}

GameObject* GameObject::parent() const {
    Transform* p = transform_.parent();
    return p ? p->gameObject() : nullptr;
}

// Only roots carry scene_, so the walk goes to the top first. The result is null for a root that
// no scene holds.
Scene* GameObject::scene() const {
    const GameObject* o = this;
    while (o->parent())
        o = o->parent();
    return o->scene_;
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    auto obj = std::make_unique<GameObject>(std::move(name));
    GameObject* raw = obj.get();
    if (parent) {
        // The transform link and the ownership entry are made as a pair: the link serves parent()
        // and child searches, the entry keeps the object alive.
        raw->transform_.SetParentLink(parent, false);
        parent->gameObject()->ownedChildren_.push_back(std::move(obj));
    } else {
        Scene* scene = SceneManager::ActiveScene();
        if (!scene)
            scene = SceneManager::CreateScene("Main");
        scene->AddRoot(std::move(obj));
    }
    return raw;
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> c) {
    c->gameObject_ = this;
    components_.push_back(std::move(c));
    return components_.back().get();
}

// Works from the leaves up, so a component's OnDestroy runs before its own object and the objects
// above it are marked by this walk. Components destroyed earlier are skipped and do not get a
// second OnDestroy.
void GameObject::MarkTreeDestroyed() {
    if (IsDestroyed())
        return;
    for (Transform* c : transform_.children())
        c->gameObject()->MarkTreeDestroyed();
    for (auto& c : components_) {
        if (!c->IsDestroyed()) {
            c->OnDestroy();
            c->MarkDestroyed();
        }
    }
    MarkDestroyed();
}

void GameObject::Destroy(GameObject* obj) {
    if (!obj || obj->IsDestroyed())
        return;
    obj->MarkTreeDestroyed();
    g_pendingDestroy = true;
}

void GameObject::Destroy(Component* component) {
    if (!component || component->IsDestroyed())
        return;
    component->OnDestroy();
    component->MarkDestroyed();
    g_pendingDestroy = true;
}

// Takes the object out of its owner's list and hands the ownership to the caller, who must store
// it or the object is freed. Returns null when neither a parent nor a scene owns it.
std::unique_ptr<GameObject> GameObject::DetachFromOwner() {
    if (GameObject* p = parent()) {
        auto& list = p->ownedChildren_;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->get() == this) {
                std::unique_ptr<GameObject> self = std::move(*it);
                list.erase(it);
                return self;
            }
        }
        return nullptr;
    }
    return scene_ ? scene_->RemoveRoot(this) : nullptr;
}

void GameObject::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == transform_.parent())
        return;
    if (newParent && newParent->IsChildOf(&transform_))
        return;  // would make a cycle
    // Must come before the transform is relinked, because DetachFromOwner finds the owner through
    // the current parent link. An object without an owner stays as it was.
    std::unique_ptr<GameObject> self = DetachFromOwner();
    if (!self)
        return;
    transform_.SetParentLink(newParent, worldPositionStays);
    if (newParent) {
        scene_ = nullptr;
        newParent->gameObject()->ownedChildren_.push_back(std::move(self));
    } else {
        Scene* scene = SceneManager::ActiveScene();
        if (!scene)
            scene = SceneManager::CreateScene("Main");
        scene->AddRoot(std::move(self));
    }
}

void GameObject::ReleaseDestroyed() {
    std::erase_if(components_, [](const std::unique_ptr<Component>& c) { return c->IsDestroyed(); });
    // The index advances only past children that stay. If the second of three is erased, the third
    // moves into slot 1 and is looked at next.
    for (size_t i = 0; i < ownedChildren_.size();) {
        GameObject* child = ownedChildren_[i].get();
        if (child->IsDestroyed()) {
            // Unlinks the transform while the child still exists, since searches and marking walk
            // the transform's children, not ownedChildren_.
            child->transform_.SetParentLink(nullptr, false);
            ownedChildren_.erase(ownedChildren_.begin() + static_cast<long>(i));
        } else {
            child->ReleaseDestroyed();
            ++i;
        }
    }
}

// ---- Scene and SceneManager ----

namespace {
struct SceneState {
    std::vector<std::unique_ptr<Scene>> scenes;
    Scene* active = nullptr;
};
SceneState& Scenes() {
    static SceneState s;
    return s;
}
}  // namespace

Scene::Scene(std::string name) : name_(std::move(name)) {}

// Marks each root's tree before freeing the roots, so the OnDestroy calls run while all of the
// scene's objects still exist.
Scene::~Scene() {
    for (auto& r : roots_)
        GameObject::Destroy(r.get());
    roots_.clear();
}

// Appends to out without clearing it, and leaves out roots that are marked but not yet freed.
void Scene::GetRootGameObjects(std::vector<GameObject*>& out) const {
    for (const auto& r : roots_) {
        if (!r->IsDestroyed())
            out.push_back(r.get());
    }
}

void Scene::AddRoot(std::unique_ptr<GameObject> obj) {
    obj->scene_ = this;
    roots_.push_back(std::move(obj));
}

// Clears scene_ on the way out, so an object that moves under a parent does not keep a root's
// scene pointer.
std::unique_ptr<GameObject> Scene::RemoveRoot(GameObject* obj) {
    for (auto it = roots_.begin(); it != roots_.end(); ++it) {
        if (it->get() == obj) {
            std::unique_ptr<GameObject> self = std::move(*it);
            roots_.erase(it);
            self->scene_ = nullptr;
            return self;
        }
    }
    return nullptr;
}

void Scene::ReleaseDestroyed() {
    std::erase_if(roots_, [](const std::unique_ptr<GameObject>& r) { return r->IsDestroyed(); });
    for (auto& r : roots_)
        r->ReleaseDestroyed();
}

Scene* SceneManager::ActiveScene() {
    return Scenes().active;
}

void SceneManager::SetActiveScene(Scene* scene) {
    Scenes().active = scene;
}

// The first scene becomes the active one by itself; later scenes do not replace it.
Scene* SceneManager::CreateScene(const std::string& name) {
    auto& s = Scenes();
    s.scenes.push_back(std::make_unique<Scene>(name));
    if (!s.active)
        s.active = s.scenes.back().get();
    return s.scenes.back().get();
}

void SceneManager::UnloadScene(Scene* scene) {
    auto& s = Scenes();
    for (auto it = s.scenes.begin(); it != s.scenes.end(); ++it) {
        if (it->get() == scene) {
            // Kept alive in a local until the function returns. The scene is thus already off the
            // list and no longer active when its destructor calls OnDestroy on its components.
            std::unique_ptr<Scene> doomed = std::move(*it);
            s.scenes.erase(it);
            if (s.active == scene)
                s.active = s.scenes.empty() ? nullptr : s.scenes.front().get();
            return;
        }
    }
}

Scene* SceneManager::GetSceneByName(const std::string& name) {
    for (auto& sc : Scenes().scenes) {
        if (sc->name() == name)
            return sc.get();
    }
    return nullptr;
}

int SceneManager::sceneCount() {
    return static_cast<int>(Scenes().scenes.size());
}

// The index is not checked; it must lie from 0 to sceneCount() - 1.
Scene* SceneManager::GetSceneAt(int i) {
    return Scenes().scenes[static_cast<size_t>(i)].get();
}

void SceneManager::FlushDestroyed() {
    if (!g_pendingDestroy)
        return;
    // Cleared before the walk, so that a Destroy made while objects are being freed sets it again
    // for the next flush.
    g_pendingDestroy = false;
    for (auto& sc : Scenes().scenes)
        sc->ReleaseDestroyed();
}

void SceneManager::Reset() {
    auto& s = Scenes();
    // Each scene leaves the list before it is destroyed, and the list is checked again each time,
    // so a scene created by an OnDestroy is removed as well.
    while (!s.scenes.empty()) {
        std::unique_ptr<Scene> doomed = std::move(s.scenes.back());
        s.scenes.pop_back();
    }
    s.active = nullptr;
    g_pendingDestroy = false;
}

#pragma once

#include <memory>
#include <string>
#include <vector>

class GameObject;

// A set of root objects. The main scene is always loaded; environment scenes are loaded beside it.
class Scene {
public:
    explicit Scene(std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    // Live root objects, in creation order.
    void GetRootGameObjects(std::vector<GameObject*>& out) const;
    int rootCount() const { return static_cast<int>(roots_.size()); }

private:
    friend class GameObject;
    friend class SceneManager;
    void AddRoot(std::unique_ptr<GameObject> obj);
    std::unique_ptr<GameObject> RemoveRoot(GameObject* obj);
    void ReleaseDestroyed();

    std::string name_;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

// The loaded scenes. New roots go into the active scene.
class SceneManager {
public:
    static Scene* ActiveScene();
    static void SetActiveScene(Scene* scene);
    // Creates an empty scene beside the loaded ones; the first one created becomes active.
    static Scene* CreateScene(const std::string& name);
    // Destroys every object of the scene and removes it; the main (first) scene falls back as active.
    static void UnloadScene(Scene* scene);
    static Scene* GetSceneByName(const std::string& name);
    static int sceneCount();
    static Scene* GetSceneAt(int i);
    // Frees the objects destroyed during this frame. The app loop calls it once per frame.
    static void FlushDestroyed();
    // Unloads every scene (tests and shutdown).
    static void Reset();
};

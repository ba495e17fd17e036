#include "platform/SceneLoader.h"

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Templates.h"

Scene* LoadSceneAdditive(const std::string& name) {
    std::string path = "Scenes/" + name;
    Scene* previous = SceneManager::ActiveScene();
    Scene* scene = SceneManager::CreateScene(name);
    // Roots are created in the active scene, so the new one is active while it is built.
    SceneManager::SetActiveScene(scene);
    GameObject* root = Templates::Instantiate(path, nullptr);
    SceneManager::SetActiveScene(previous ? previous : scene);
    if (!root) {
        Log::Error("LoadScene failed: " + path);
        SceneManager::UnloadScene(scene);
        return nullptr;
    }
    return scene;
}

// Level files and templates: JSON trees of objects and components, instantiated with every component the game
// registers. Broken parts are logged and left out; the result is destroyed and the scene reset each run.
#include "fuzz/FuzzSupport.h"
#include "game/GameComponents.h"
#include "platform/App.h"
#include "platform/GameObject.h"
#include "platform/Json.h"
#include "platform/Scene.h"
#include "platform/Templates.h"
#include "platform/input/EventSystem.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    RegisterGameComponents();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    std::optional<Json> tpl = ParseJson(fuzz::Text(data, size), error);
    if (!tpl) {
        fuzz::CheckRefusal(error);
        return 0;
    }
    GameObject* root = Templates::Instantiate(*tpl, nullptr, "fuzz");
    GameObject::Destroy(root);
    SceneManager::FlushDestroyed();
    App::Routines().StopAll();
    SceneManager::Reset();
    EventSystem::Current().Reset();
    return 0;
}

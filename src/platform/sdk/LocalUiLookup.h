#pragma once

#include <string>
#include <string_view>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Transform.h"
#include "platform/ui/Text.h"

// Lookups and quiet setters for the stand-in screens that build their canvas objects from a template in
// code: a missing object is logged and read as none, and a text or active flag is written only when it
// changes, so an unchanged screen costs nothing per frame.
class LocalUiLookup {
public:
    static GameObject* Object(GameObject* root, const char* path) {
        Transform* t = root ? root->transform()->Find(path) : nullptr;
        if (!t)
            Log::Errorf("LocalAdScreen: the screen has nothing at {}", path);
        return t ? t->gameObject() : nullptr;
    }

    template <typename T>
    static T* Find(GameObject* root, const char* path) {
        GameObject* obj = Object(root, path);
        return obj ? obj->GetComponent<T>() : nullptr;
    }

    static void SetText(Text* text, std::string_view value) {
        if (text && text->text != value)
            text->text.assign(value.data(), value.size());
    }

    static void SetActive(GameObject* obj, bool active) {
        if (obj && obj->activeSelf() != active)
            obj->SetActive(active);
    }

    static const std::string& TextOf(const Text* text) {
        static const std::string empty;
        return text ? text->text : empty;
    }
};

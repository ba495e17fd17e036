/*
 * Google Test fixture that gives each screen test a clean start. SetUp clears the global scene
 * manager, event system and template cache, registers the component types, then opens a scene with
 * a camera; TearDown clears the same three globals so that nothing carries over to the next test.
 * Tests build their objects from JSON text through Instantiate.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fighters/FighterComponents.h"
#include "locus/LocusComponents.h"
#include "platform/GameObject.h"
#include "platform/Json.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "platform/Templates.h"
#include "platform/Time.h"
#include "platform/input/EventSystem.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderComponents.h"
#include "sound/SoundComponents.h"
#include "ui/UiScreenComponents.h"

// A fresh scene with a camera and every component the screens use, over the shipped assets.
class UiTestScene : public ::testing::Test {
protected:
    // Google Test runs only the most derived SetUp, so a fixture that overrides this one has to
    // call it before creating objects.
    void SetUp() override {
        SceneManager::Reset();
        EventSystem::Current().Reset();
        Templates::ClearCache();
        Resources::SetRoot(STROKEBLADE_SOURCE_DIR "/assets");
        Screen::Set(540, 960, 160.0f);
        RegisterRenderComponents();
        RegisterPhysicsComponents();
        RegisterSoundComponents();
        RegisterFighterComponents();
        RegisterLocusComponents();
        RegisterUiScreenComponents();
        SceneManager::SetActiveScene(SceneManager::CreateScene("UiTest"));
        GameObject* cam = GameObject::Create("Camera");
        cam->transform()->SetPosition({0, 1.4f, -9});
        camera = cam->AddComponent<Camera>();
    }
    void TearDown() override {
        SceneManager::Reset();
        EventSystem::Current().Reset();
        Templates::ClearCache();
    }

    GameObject* Instantiate(const std::string& json) {
        Json tpl = Json::parse(json);
        return Templates::Instantiate(tpl, nullptr, "test");
    }

    // Filled in by SetUp; the fixture never deletes it.
    Camera* camera = nullptr;
};

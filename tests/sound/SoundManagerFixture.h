#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio_test_clips.h"
#include "sound/SoundManager.h"

using Oxnar::SoundManager;

// A sound manager on a scene object, playing clips written to a temporary Sounds folder, on the process's
// real output (OpenAL Soft's null output on a machine without a sound card).
class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(AudioDevice::EnsureOpen()); }
    void TearDown() override {
        if (object_)
            GameObject::Destroy(object_);
        SceneManager::FlushDestroyed();
    }

    // Creates the manager with the given tuning fields (JSON object text), as a template would.
    SoundManager& Create(const std::string& fieldsJson = "{}") {
        Json fields = Json::parse(fieldsJson);
        if (!fields.contains("assetRootPath"))
            fields["assetRootPath"] = "Sounds";
        object_ = GameObject::Create("SoundManager");
        SoundManager* sm = object_->AddComponent<SoundManager>();
        FieldReader reader(fields, object_, "test");
        sm->Configure(reader);
        sm->OnCreated();
        return *sm;
    }

    // Loads the names and waits until the cache has them.
    void Preload(SoundManager& sm, std::initializer_list<const char*> names) {
        for (const char* n : names)
            sm.Preload(n);
        WaitLoaded(sm, names);
    }
    void WaitLoaded(SoundManager& sm, std::initializer_list<const char*> names) {
        const bool loaded = PollUntil(
            [&] {
                for (const char* n : names) {
                    if (sm.IsClipLoading(n))
                        return false;
                }
                return true;
            },
            [&] { sm.ManualUpdate(0.0f); });
        ASSERT_TRUE(loaded);
    }

    static const SoundManager::Channel& Se(const SoundManager& sm, int i) { return *sm.SeChannel(i); }
    static const SoundManager::Channel& Bgm(const SoundManager& sm, int i) { return *sm.BgmChannel(i); }

    TempSoundFolder folder;
    GameObject* object_ = nullptr;
};

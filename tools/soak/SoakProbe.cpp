/*
 * Takes one snapshot of what is alive in the process. Take starts from a fresh SoakCounts and
 * passes it by reference through the scene, physics and sound counters, each filling its own
 * fields. Scene counts come from walking object trees; the others are asked from the worlds and
 * managers that own the things. The vectors are members, so their capacity survives from one look
 * to the next and they are emptied before each use. Memory is read last, so the figures include
 * what the look itself allocated.
 */
#include "SoakProbe.h"

#include <btBulletDynamicsCommon.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fighters/Level.h"
#include "fighters/ParticleEffect.h"
#include "game/Main.h"
#include "platform/App.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/physics/PhysicsWorld.h"
#include "sound/SoundManager.h"

SoakCounts SoakProbe::Take(const Main& main) {
    SoakCounts c;
    CountScenes(main, c);
    CountPhysics(c);
    CountSound(c);
    c[SoakCounts::GameObjectInstances] = GameObject::LiveCount();
    c[SoakCounts::Routines] = static_cast<int>(App::Routines().Count());
    c.rssKb = ResidentKb();
    c.heapKb = HeapInUseKb();
    return c;
}

long SoakProbe::HeapInUseKb() {
    // Large blocks that malloc maps directly appear only in hblkhd, so both figures are added
    // before the division to KB.
    struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

long SoakProbe::ResidentKb() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            // strtol skips the blanks after the label and stops at the unit, so a line with 20480
            // kB gives 20480.
            kb = std::strtol(line + 6, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return kb;
}

SoakProbe::TreeCount SoakProbe::CountTree(GameObject* root) {
    TreeCount t;
    stack_.clear();
    stack_.push_back(root);
    while (!stack_.empty()) {
        GameObject* obj = stack_.back();
        stack_.pop_back();
        // The children of a destroyed object are never pushed, so its whole subtree drops out. A
        // null root gives all zeros.
        if (!obj || obj->IsDestroyed())
            continue;
        ++t.objects;
        for (const auto& component : obj->components()) {
            if (component->IsDestroyed())
                continue;
            ++t.components;
            // Playing effects are a subset of effects: three effects with one playing give 3 and
            // 1.
            if (const auto* effect = dynamic_cast<const ParticleEffect*>(component.get())) {
                ++t.effects;
                t.playingEffects += effect->IsPlaying() ? 1 : 0;
            }
        }
        for (Transform* child : obj->transform()->children())
            stack_.push_back(child->gameObject());
    }
    return t;
}

void SoakProbe::CountScenes(const Main& main, SoakCounts& c) {
    for (int i = 0; i < SceneManager::sceneCount(); ++i) {
        Scene* scene = SceneManager::GetSceneAt(i);
        if (!scene)
            continue;
        roots_.clear();
        scene->GetRootGameObjects(roots_);
        for (GameObject* root : roots_) {
            // Environment objects go into GameObjects as well as EnvObjects, so the two must not
            // be added together.
            TreeCount t = CountTree(root);
            c[SoakCounts::GameObjects] += t.objects;
            c[SoakCounts::Components] += t.components;
            c[SoakCounts::Effects] += t.effects;
            c[SoakCounts::PlayingEffects] += t.playingEffects;
            // The first scene is the main one; the others are environments.
            if (i > 0)
                c[SoakCounts::EnvObjects] += t.objects;
        }
    }
    if (Level* level = main.level())
        c[SoakCounts::LevelObjects] = CountTree(level->gameObject()).objects;
}

void SoakProbe::CountPhysics(SoakCounts& c) {
    PhysicsWorld& world = PhysicsWorld::Current();
    c[SoakCounts::Bodies] = world.bodyCount();
    c[SoakCounts::Colliders] = world.colliderCount();
    c[SoakCounts::Joints] = world.jointCount();
    if (btDiscreteDynamicsWorld* bullet = world.bulletWorld()) {
        c[SoakCounts::BulletObjects] = bullet->getNumCollisionObjects();
        c[SoakCounts::BulletConstraints] = bullet->getNumConstraints();
    }
}

void SoakProbe::CountSound(SoakCounts& c) {
    Oxnar::SoundManager* sound = Oxnar::SoundManager::Instance();
    if (!sound)
        return;
    if (const Oxnar::SoundManager::ClipManager* clips = sound->GetClipManager()) {
        c[SoakCounts::Clips] = clips->Count();
        clipNames_.clear();
        clips->RankedNames(clipNames_);
        // A name that no longer finds a clip counts as unreferenced.
        for (const std::string& name : clipNames_) {
            const Oxnar::SoundManager::Clip* clip = clips->Find(name);
            c[SoakCounts::ReferencedClips] += clip && clip->Referenced() ? 1 : 0;
        }
    }
    // Effect channels and both music channels share one total: two busy effects and one busy track
    // give 3.
    int busy = 0;
    for (int i = 0; i < sound->SeChannelCount(); ++i)
        busy += sound->SeChannel(i)->Busy() ? 1 : 0;
    for (int i = 0; i < 2; ++i) {
        const Oxnar::SoundManager::Channel* bgm = sound->BgmChannel(i);
        busy += bgm && bgm->Busy() ? 1 : 0;
    }
    c[SoakCounts::BusyChannels] = busy;
}

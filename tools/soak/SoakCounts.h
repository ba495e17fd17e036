#pragma once

#include <array>
#include <string_view>

// What one look at the running game found: resident memory and the live objects of every kind a finished
// level must not leave behind.
struct SoakCounts {
    enum Field : int {
        GameObjects,          // live objects in every loaded scene
        GameObjectInstances,  // objects constructed and not freed, in a scene or not
        Components,
        LevelObjects,  // objects under the current level
        EnvObjects,    // objects in the environment scenes
        Effects,       // particle effects in the scenes
        PlayingEffects,
        Bodies,  // rigid bodies, colliders and joints registered with the physics world
        Colliders,
        Joints,
        BulletObjects,  // collision objects and constraints inside the physics engine
        BulletConstraints,
        Clips,  // the sound manager's cached clips, and those still referenced
        ReferencedClips,
        BusyChannels,  // sound-effect and music channels playing or about to
        Routines,
        Count
    };

    std::array<int, Count> values{};
    long rssKb = 0;
    long heapKb = 0;  // bytes in use in the C heap, in KB

    int& operator[](Field f) { return values[f]; }
    int operator[](Field f) const { return values[f]; }
    // Objects alive outside every scene.
    int Orphans() const { return values[GameObjectInstances] - values[GameObjects]; }

    static std::string_view Name(Field f);
};

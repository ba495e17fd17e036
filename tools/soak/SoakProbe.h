#pragma once

#include <string>
#include <vector>

#include "SoakCounts.h"

class GameObject;
class Main;

// Counts what is alive in the running game: scene objects, effects, physics, sound and routines, and reads
// the process's resident memory. Keeps its scratch buffers between looks.
class SoakProbe {
public:
    SoakCounts Take(const Main& main);

    // VmRSS of this process in KB, from /proc/self/status; 0 when it cannot be read.
    static long ResidentKb();
    // Bytes in use in the C heap (allocated and not freed), in KB.
    static long HeapInUseKb();

private:
    struct TreeCount {
        int objects = 0;
        int components = 0;
        int effects = 0;
        int playingEffects = 0;
    };
    // Live objects and components of root's tree, root included.
    TreeCount CountTree(GameObject* root);
    void CountScenes(const Main& main, SoakCounts& c);
    static void CountPhysics(SoakCounts& c);
    void CountSound(SoakCounts& c);

    std::vector<GameObject*> roots_;
    std::vector<GameObject*> stack_;
    std::vector<std::string> clipNames_;
};

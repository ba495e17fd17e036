/*
 * Turns a count's field into its printed name through a table that must keep the enum's order; a
 * value outside it gives "?".
 */
#include "SoakCounts.h"

std::string_view SoakCounts::Name(Field f) {
    static constexpr std::array<std::string_view, Count> names = {
        "gameObjects",   "gameObjectInstances", "components", "levelObjects",    "envObjects",
        "effects",       "playingEffects",      "bodies",     "colliders",       "joints",
        "bulletObjects", "bulletConstraints",   "clips",      "referencedClips", "busyChannels",
        "routines"};
    return f >= 0 && f < Count ? names[f] : std::string_view("?");
}

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/Balancer.h"
#include "game/PointerDriver.h"

class Main;

// Plays a different stroke at each level so that a long run sees wins, losses and replays and goes round the
// level table: mostly a stroke that already won the level at hand, now and then an untried one (the
// balancer's family, then lines across the enemy at random heights and slopes), and every fifth level the
// tap that draws nothing. Only winners are kept, one per level name, so its memory stays bounded.
class StrokeMix {
public:
    StrokeMix(int width, int height, std::uint32_t seed);

    // Called at the start of every frame with the app's pointer state.
    void Step(const Main& main, bool& pointerDown, Vec2& position);
    // Called once per finished level: remembers which stroke won which level.
    void OnLevelFinished(bool win);

    // The stroke of the level being played ("" before the first).
    const std::string& StrokeName() const { return current_.name; }

private:
    void Choose(int levelsFinished, const std::string& levelName);
    void NextUntried();
    void RandomLine();

    int width_;
    int height_;
    std::vector<Balancer::NamedStroke> family_;
    std::map<std::string, Balancer::NamedStroke> winners_;  // by level name
    Balancer::NamedStroke current_;
    std::unique_ptr<PointerDriver> driver_;
    std::mt19937 random_;
    size_t tried_ = 0;
    int levelSeen_ = -1;
    std::string levelName_;
};

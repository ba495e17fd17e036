/*
 * Picks one stroke per level and lets a PointerDriver draw it. Step notices a new level by a
 * changed finished count during Drawing; levelSeen_ starts at -1, so the first level counts as new
 * too. OnLevelFinished then files the result under the name stored by Step, which Choose reads
 * when that level comes round again.
 */
#include "StrokeMix.h"

#include <fmt/format.h>

#include "fighters/Level.h"
#include "game/Main.h"
#include "game/StrokeScript.h"
#include "platform/GameObject.h"

StrokeMix::StrokeMix(int width, int height, std::uint32_t seed)
    : width_(width), height_(height), family_(Balancer::StrokeFamily(width, height)), random_(seed) {}

void StrokeMix::Step(const Main& main, bool& pointerDown, Vec2& position) {
    bool newLevel =
        main.state() == Main::State::Drawing && main.level() && main.levelsFinished() != levelSeen_;
    if (newLevel) {
        levelSeen_ = main.levelsFinished();
        levelName_ = main.level()->gameObject()->name;
        Choose(levelSeen_, levelName_);
        driver_ = std::make_unique<PointerDriver>(current_.points);
    }
    if (driver_)
        driver_->Step(main, pointerDown, position);
}

void StrokeMix::OnLevelFinished(bool win) {
    if (levelName_.empty())
        return;
    auto known = winners_.find(levelName_);
    // A loss forgets the winner only if that same stroke was played; a lost tap or trial leaves it
    // in place.
    if (win)
        winners_.insert_or_assign(levelName_, current_);
    else if (known != winners_.end() && known->second.name == current_.name)
        winners_.erase(known);
}

void StrokeMix::Choose(int levelsFinished, const std::string& levelName) {
    if (levelsFinished % 5 == 4) {
        current_ = family_.front();  // the tap
        return;
    }
    // By the remainder of the finished count by 5: 4 is the tap, 2 an untried stroke, and 0, 1 or
    // 3 the known winner if there is one.
    auto known = winners_.find(levelName);
    if (known != winners_.end() && levelsFinished % 5 != 2) {
        current_ = known->second;
        return;
    }
    NextUntried();
}

void StrokeMix::NextUntried() {
    size_t n = tried_++;
    // Every family stroke but the tap once, then family and random lines in turn.
    size_t familyTurns = family_.size() - 1;
    // With five family strokes, turns 0 to 3 play entries 1 to 4, turn 4 plays entry 1 again and
    // turn 5 a random line.
    if (n < familyTurns || n % 2 == 0) {
        current_ = family_[1 + n % familyTurns];
        return;
    }
    RandomLine();
}

void StrokeMix::RandomLine() {
    std::uniform_real_distribution<float> startX(0.30f, 0.55f);
    std::uniform_real_distribution<float> endX(0.75f, 0.98f);
    std::uniform_real_distribution<float> height(0.25f, 0.75f);
    std::uniform_int_distribution<int> points(12, 45);
    Vec2 a{startX(random_), height(random_)};
    Vec2 b{endX(random_), height(random_)};
    current_.name = fmt::format("line-{:.2f},{:.2f}-{:.2f},{:.2f}", a.x, a.y, b.x, b.y);
    current_.points = StrokeScript::Line(a, b, points(random_), width_, height_);
}

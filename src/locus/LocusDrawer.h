#pragma once

#include <memory>
#include <vector>

#include "curves/ISpline3d.h"
#include "platform/Component.h"
#include "platform/Vec2.h"

class Player;
class Level;

// Turns the drawn stroke and the enemy's stored stroke into the two sword-tip curves of the play phase.
class LocusDrawer : public Component {
public:
    struct Settings {
        float equalizeStep = 0.1f;
    };

    void ManualStart(const Settings& settings);
    void OnLevelStart(Level* level);
    // One screen position of the stroke being drawn.
    void AddSample(Vec2 screenPosition);
    // The stroke is finished: builds HeroSpline and EnemySpline (none when a stroke gives no curve).
    void EndSamples(Player* hero, Player* enemy);

    const ISpline3d* HeroSpline() const { return heroSpline_.get(); }
    const ISpline3d* EnemySpline() const { return enemySpline_.get(); }
    // Play time each curve lasts; Duration is the longer of the two.
    float HeroDuration() const;
    float EnemyDuration() const;
    float Duration() const;

    const std::vector<Vec2>& heroScreenPoints() const { return heroScreenPoints_; }
    // Replaces the curves (tests, tools).
    void SetSplines(std::unique_ptr<ISpline3d> hero, std::unique_ptr<ISpline3d> enemy);

private:
    Settings settings_;
    std::vector<Vec2> heroScreenPoints_;
    std::unique_ptr<ISpline3d> heroSpline_;
    std::unique_ptr<ISpline3d> enemySpline_;
};

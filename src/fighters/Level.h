#pragma once

#include <string>
#include <vector>

#include "fighters/Player.h"
#include "platform/Component.h"
#include "platform/render/Material.h"
#include "services/IVibrator.h"

// The root object of one loaded level: its fighters (hero first) and the enemy's stored stroke.
class Level : public Component {
public:
    void Configure(FieldReader& fields) override;

    // Starts the fighters with their equipment: template paths ("" for none) and blade materials.
    void ManualStart(const std::string& lethalEffectPrefab, int lethalEffectCapacity,
                     const std::string& hitEffectPrefab, int hitEffectCapacity,
                     const Player::Settings* playerSettings, const std::string& heroSword,
                     const MaterialPtr& heroBlade, const std::string& enemySword,
                     const MaterialPtr& enemyBlade, const std::string& heroHelmet,
                     const std::string& enemyHelmet, Oxnar::HyperCasual::IVibrator* vibrator, int seVersion);
    void ManualUpdate(float deltaTime);
    void ManualFixedUpdate(float deltaTime);
    // True when every enemy is dead or any playable fighter is dead.
    bool IsSettled() const;

    const std::vector<Player*>& Players() const { return players_; }
    Player* Hero() const { return hero_; }
    const std::string& locusText() const { return locusText_; }

private:
    std::vector<Player*> players_;
    Player* hero_ = nullptr;
    std::string locusText_;
};

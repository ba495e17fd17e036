#pragma once

#include <string>
#include <vector>

#include "fighters/Player.h"
#include "platform/Component.h"

// The root object of one loaded level: its fighters (hero first) and the enemy's stored stroke.
class Level : public Component {
public:
    void Configure(FieldReader& fields) override;

    void ManualStart(const Player::Settings* playerSettings);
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

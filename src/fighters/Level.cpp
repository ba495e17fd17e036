#include "fighters/Level.h"

#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Log.h"

void Level::Configure(FieldReader& fields) {
    fields.Read("locusText", locusText_);
}

void Level::ManualStart(const std::string&, int, const std::string&, int,
                        const Player::Settings* playerSettings, const std::string&, const MaterialPtr&,
                        const std::string&, const MaterialPtr&, const std::string&, const std::string&,
                        Oxnar::HyperCasual::IVibrator*, int) {
    players_.clear();
    gameObject()->GetComponentsInChildren<Player>(players_, true);
    hero_ = nullptr;
    for (size_t i = 0; i < players_.size(); ++i) {
        Player* p = players_[i];
        if (p->playable && !hero_)
            hero_ = p;
        p->ManualStart(this, static_cast<int>(i), playerSettings);
    }
    if (!hero_)
        Log::Error("No Player In Level: " + gameObject()->name);
}

void Level::ManualUpdate(float deltaTime) {
    for (Player* p : players_)
        p->ManualUpdate(deltaTime);
}

void Level::ManualFixedUpdate(float deltaTime) {
    for (Player* p : players_) {
        Player* opponent = p->playable ? nullptr : hero_;
        if (p->playable) {
            for (Player* q : players_) {
                if (q != p && !q->Dead()) {
                    opponent = q;
                    break;
                }
            }
        }
        p->ManualFixedUpdate(deltaTime, opponent ? opponent->CenterPosition() : p->CenterPosition());
    }
}

bool Level::IsSettled() const {
    bool anyEnemyAlive = false;
    for (Player* p : players_) {
        if (p->playable && p->Dead())
            return true;
        if (!p->playable && !p->Dead())
            anyEnemyAlive = true;
    }
    return !anyEnemyAlive;
}

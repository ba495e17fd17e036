#pragma once

#include "platform/Component.h"

class Button;

// The debug menu's extra panel for the duel: a button that kills every enemy on the field. It sits in the
// debug menu's template, so the service layer that opens the menu needs to know nothing of fighters.
class AdditiveDebugMenu : public Component {
public:
    // Fields: killEnemyButton (object path with a Button).
    void Configure(FieldReader& fields) override;
    // Connects the button.
    void OnCreated() override;

    // Sets the main hit points of every fighter in the loaded scenes that the player does not steer to 0;
    // they then die as any fighter does whose hit points run out, and the level is decided as usual.
    void OnClickKillEnemy();
    // The same, returning how many fighters it reached.
    static int KillEnemies();

    Button* killEnemyButton = nullptr;
};

/*
 * Joins one button to a sweep over the loaded scenes. A click goes from the listener to
 * OnClickKillEnemy, which logs the count that the static KillEnemies returns. The sweep gathers
 * the fighters afresh at each call, so it keeps no list that could go stale.
 */
#include "fighters/AdditiveDebugMenu.h"

#include <vector>

#include "fighters/Player.h"
#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ui/Button.h"

void AdditiveDebugMenu::Configure(FieldReader& f) {
    f.ReadRef("killEnemyButton", killEnemyButton);
}

void AdditiveDebugMenu::OnCreated() {
    if (killEnemyButton)
        killEnemyButton->AddListener([this] { OnClickKillEnemy(); });
}

void AdditiveDebugMenu::OnClickKillEnemy() {
    const int killed = KillEnemies();
    Log::Infof("AdditiveDebugMenu: {} enemies killed", killed);
}

int AdditiveDebugMenu::KillEnemies() {
    std::vector<GameObject*> roots;
    std::vector<Player*> fighters;
    for (int i = 0; i < SceneManager::sceneCount(); ++i) {
        if (Scene* scene = SceneManager::GetSceneAt(i))
            scene->GetRootGameObjects(roots);
    }
    for (GameObject* root : roots)
        root->GetComponentsInChildren<Player>(fighters);
    int killed = 0;
    for (Player* fighter : fighters) {
        if (fighter->Playable())
            continue;
        // Only Playable is asked, so a fighter that is already dead is reached and counted again.
        fighter->DebugKill();
        ++killed;
    }
    return killed;
}

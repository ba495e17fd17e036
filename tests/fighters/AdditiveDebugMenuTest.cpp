// The debug menu's kill-enemy panel: its button, bound from a template, zeroes the main hit points of every
// fighter the player does not steer, in every loaded scene; the level is then decided and the enemies die
// as fighters do whose hit points ran out.
#include <gtest/gtest.h>

#include "FighterTestScene.h"
#include "fighters/AdditiveDebugMenu.h"
#include "fighters/FighterComponents.h"
#include "fighters/Level.h"
#include "platform/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiComponents.h"

namespace {

class AdditiveDebugMenuTest : public FighterTest {
public:
    void SetUp() override {
        FighterTest::SetUp();
        RegisterFighterComponents();
        RegisterUiComponents();
    }
    // A started level of bodiless fighters under a root of the active scene: the hero, then the enemies.
    Level* MakeLevel(const std::string& name, int enemies, bool withHero = true) {
        GameObject* root = GameObject::Create(name);
        Level* level = root->AddComponent<Level>();
        if (withHero)
            GameObject::Create("Hero", root->transform())->AddComponent<Player>()->playable = true;
        for (int i = 0; i < enemies; ++i) {
            GameObject* e = GameObject::Create("Enemy" + std::to_string(i), root->transform());
            e->transform()->SetPosition({1.0f + static_cast<float>(i), 0, 0});
            e->AddComponent<Player>();
        }
        level->ManualStart("", 1, "", 1, &settings, "", nullptr, "", nullptr, "", "", nullptr, 0);
        return level;
    }
    // The panel as the debug menu's template holds it.
    static AdditiveDebugMenu* MakePanel() {
        const Json tpl = Json::parse(R"({"name": "Panel",
            "components": [{"type": "AdditiveDebugMenu", "killEnemyButton": "Kill"}],
            "children": [{"name": "Kill", "components": [{"type": "RectTransform"}, {"type": "Button"}]}]})");
        GameObject* panel = Templates::Instantiate(tpl, nullptr, "test panel");
        return panel ? panel->GetComponent<AdditiveDebugMenu>() : nullptr;
    }
    static void Click(Button* button) {
        PointerEventData e;
        button->OnPointerClick(e);
    }

    Player::Settings settings;
};

TEST_F(AdditiveDebugMenuTest, TheButtonKillsEveryEnemyInEveryLoadedSceneAndSparesTheHero) {
    Level* level = MakeLevel("Level", 2);
    Scene* additive = SceneManager::CreateScene("EnvExtra");
    Scene* main = SceneManager::ActiveScene();
    SceneManager::SetActiveScene(additive);
    Level* other = MakeLevel("Other", 1, false);
    SceneManager::SetActiveScene(main);
    AdditiveDebugMenu* panel = MakePanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->killEnemyButton, nullptr);
    ASSERT_FALSE(level->IsSettled());

    Click(panel->killEnemyButton);

    EXPECT_FALSE(level->Hero()->Dead());
    EXPECT_EQ(level->Hero()->MainHp(), settings.hp.main);
    for (Level* l : {level, other}) {
        for (Player* p : l->Players()) {
            if (!p->Playable()) {
                EXPECT_EQ(p->MainHp(), 0.0f) << p->gameObject()->name;
            }
        }
    }
    EXPECT_TRUE(level->IsSettled()) << "the duel is decided: only the enemies are dead";
    EXPECT_EQ(AdditiveDebugMenu::KillEnemies(), 3);
}

TEST_F(AdditiveDebugMenuTest, AKilledEnemyFadesOutAsADeadFighterDoes) {
    Level* level = MakeLevel("Level", 1);
    Player* enemy = level->Players()[1];
    AdditiveDebugMenu* panel = MakePanel();
    Click(panel->killEnemyButton);
    for (int i = 0; i < 10; ++i)
        level->ManualFixedUpdate(0.02f);
    EXPECT_NEAR(enemy->DeadTimer(), 0.2f, 1e-4f);
    EXPECT_LT(enemy->Strength(), 1.0f);
    EXPECT_EQ(level->Hero()->DeadTimer(), 0.0f);
    EXPECT_EQ(level->Hero()->Strength(), 1.0f);
}

}  // namespace

// The shipped content read as the game reads it: levels with their stored enemy strokes, the equipment cycle
// and the environment scenes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/EnvScene.h"
#include "game/EquipTable.h"
#include "game/GameComponents.h"
#include "game/LevelTable.h"
#include "platform/GameObject.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "platform/SceneLoader.h"
#include "platform/Templates.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

namespace {

// Reads the shipped assets in two ways, as raw JSON and through the game's own loaders, and checks
// that the names in one file lead to something in another. The fixture points the resource root at
// the source tree and registers the components before a test body runs. Tests that need raw fields
// parse a file with Load and then search it with FindComponent, while tables and environment
// scenes go through LevelTable, EquipTable and LoadSceneAdditive. Scenes and cached templates are
// global state, so they are dropped after each test.
class GameContent : public ::testing::Test {
protected:
    void SetUp() override {
        Resources::SetRoot(STROKEBLADE_SOURCE_DIR "/assets");
        Templates::ClearCache();
        RegisterGameComponents();
    }
    // This also runs when an ASSERT has left the test body early, so a scene that the environment
    // loop had not yet unloaded is dropped here.
    void TearDown() override {
        SceneManager::Reset();
        Templates::ClearCache();
    }

    // A file that is missing or does not parse records a failure but does not end the test. The
    // caller then gets an empty object, in which FindComponent finds nothing, so the caller's own
    // ASSERT stops it. For a missing file the error text stays empty, because the parser is never
    // called.
    static Json Load(const std::string& path) {
        std::optional<std::string> text = Resources::LoadText(path);
        std::string error;
        std::optional<Json> json = text ? ParseJson(*text, error) : std::nullopt;
        EXPECT_TRUE(json.has_value()) << path << ": " << error;
        return json ? *json : Json::object();
    }

    // Searches depth first, an object's own components before its children, and returns the first
    // match. The pointer leads into the tree passed in, so the caller must keep that tree alive
    // and unchanged while using it.
    static const Json* FindComponent(const Json& object, const std::string& type) {
        if (object.contains("components")) {
            for (const Json& c : object["components"]) {
                if (c.value("type", "") == type)
                    return &c;
            }
        }
        if (object.contains("children")) {
            for (const Json& child : object["children"]) {
                if (const Json* found = FindComponent(child, type))
                    return found;
            }
        }
        return nullptr;
    }
};

TEST_F(GameContent, EveryLevelHasAHeroAnEnemyAndAStoredStrokeOnTheDrawingPlane) {
    std::optional<LevelTable> table = LevelTable::Load("Default");
    ASSERT_TRUE(table);
    // The set drops repeated names: a table listing one level twice gives a set one smaller than
    // the list.
    std::set<std::string> names(table->levelNames.begin(), table->levelNames.end());
    EXPECT_EQ(names.size(), table->levelNames.size()) << "a level is listed twice";
    for (const std::string& name : table->levelNames) {
        SCOPED_TRACE(name);
        Json level = Load("Levels/" + name);
        const Json* component = FindComponent(level, "Level");
        ASSERT_NE(component, nullptr);
        std::string error;
        // The stroke is stored as JSON text inside a JSON string, so it needs a second parse of
        // its own.
        std::optional<Json> locus = ParseJson(component->value("locusText", ""), error);
        ASSERT_TRUE(locus && locus->contains("points")) << error;
        const Json& points = (*locus)["points"];
        EXPECT_GE(points.size(), 3u);
        for (const Json& p : points) {
            // The default of 1.0 makes a point without a z fail instead of passing as 0.
            EXPECT_EQ(p.value("z", 1.0), 0.0);
            EXPECT_TRUE(p.contains("x") && p.contains("y"));
        }
        // The size check must stop the test, since the lines below index children 0 and 1. The
        // order is a rule of the level files: hero first, enemy second.
        ASSERT_GE(level["children"].size(), 2u);
        const Json* hero = FindComponent(level["children"][0], "Player");
        const Json* enemy = FindComponent(level["children"][1], "Player");
        ASSERT_TRUE(hero && enemy);
        // Both defaults are the opposite of what is expected, so a fighter without the field fails
        // too.
        EXPECT_TRUE(hero->value("playable", false));
        EXPECT_FALSE(enemy->value("playable", true));
        // Hero on the left, enemy on the right, far enough apart to draw between them.
        float heroX = level["children"][0]["position"][0].get<float>();
        float enemyX = level["children"][1]["position"][0].get<float>();
        EXPECT_LT(heroX, 0.0f);
        EXPECT_GT(enemyX, 0.0f);
        // The signs alone would let fighters at -0.1 and 0.1 pass, only 0.2 apart.
        EXPECT_GE(enemyX - heroX, 1.2f);
    }
}

TEST_F(GameContent, EquipmentNamesExistAndTheCycleOffersRewardsRegularly) {
    std::optional<EquipTable> table = EquipTable::Load("Default");
    ASSERT_TRUE(table);
    Json holder = Load("Fighters/BladeMaterials");
    const Json* materials = FindComponent(holder, "BladeMaterialHolder");
    ASSERT_NE(materials, nullptr);
    std::set<std::string> bladeNames;
    for (const Json& m : (*materials)["materials"])
        bladeNames.insert(m.get<std::string>());

    // Walk the cycle as a player who wins every level and takes every reward it offers.
    std::set<std::string> swords = {"DefaultSword"}, blades = {"BlueBlade"};
    // levelsSinceReward includes the level that brings the reward: rewards at index 0 and then
    // index 3 give waits of 1 and 3. longestWait is updated only when a reward arrives.
    int levelsSinceReward = 0, longestWait = 0, rewards = 0;
    for (int i = 0; i <= table->maxIndex; ++i) {
        EquipTable::Entry e = table->Find(i);
        SCOPED_TRACE("cycle index " + std::to_string(i));
        std::string sword = e.swordName.empty() ? "DefaultSword" : e.swordName;
        EXPECT_TRUE(Resources::Exists("Swords/" + sword));
        // A helmet is optional and does not count as a reward.
        if (!e.helmetName.empty()) {
            EXPECT_TRUE(Resources::Exists("Helmets/" + e.helmetName));
        }
        EXPECT_EQ(bladeNames.count(e.bladeMaterialName), 1u) << e.bladeMaterialName;
        ++levelsSinceReward;
        // The || stops at a new sword, so a level gives at most one reward. If its blade is new as
        // well, the blade stays out of the set and counts when a later entry carries it again.
        if (swords.insert(sword).second || blades.insert(e.bladeMaterialName).second) {
            ++rewards;
            longestWait = std::max(longestWait, levelsSinceReward);
            levelsSinceReward = 0;
        }
    }
    EXPECT_GE(swords.size(), 6u) << "the enemy should carry most swords over the cycle";
    EXPECT_GE(blades.size(), 5u) << "the enemy should carry every blade colour over the cycle";
    EXPECT_LE(longestWait, 3) << "a player waits too long between rewards";
    // Each reward adds one item to one set, and each set starts with one item, so rewards equals
    // both sizes together minus 2: 6 swords and 5 blades make 9.
    EXPECT_GE(rewards, 8);
}

TEST_F(GameContent, EnvironmentScenesLoadWithTheirMarkerAndNothingPhysical) {
    Json main = Load("Scenes/Main");
    const Json* controller = FindComponent(main, "Main");
    ASSERT_NE(controller, nullptr);
    std::vector<std::string> names = controller->value("envSceneNames", std::vector<std::string>{});
    EXPECT_GE(names.size(), 3u);
    bool sky = false, solid = false;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // The capture must exist before the scene loads, so that errors logged while loading are
        // counted. Each scene gets a fresh one.
        LogCapture log;
        Scene* scene = LoadSceneAdditive(name);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(log.Count(LogLevel::Error), 0u);
        std::vector<GameObject*> roots;
        scene->GetRootGameObjects(roots);
        // Exactly one root is required, because the checks below look only at roots[0] and what
        // hangs under it.
        ASSERT_EQ(roots.size(), 1u);
        const EnvScene* marker = roots[0]->GetComponent<EnvScene>();
        ASSERT_NE(marker, nullptr);
        (marker->UseBackgroundColor() ? solid : sky) = true;
        std::vector<Collider*> colliders;
        std::vector<Rigidbody*> bodies;
        std::vector<Joint*> joints;
        roots[0]->GetComponentsInChildren(colliders, true);
        roots[0]->GetComponentsInChildren(bodies, true);
        roots[0]->GetComponentsInChildren(joints, true);
        EXPECT_TRUE(colliders.empty() && bodies.empty() && joints.empty())
            << "physics belongs to the level, not the environment";
        std::vector<MeshRenderer*> renderers;
        roots[0]->GetComponentsInChildren(renderers, true);
        EXPECT_GE(renderers.size(), 5u);
        for (const MeshRenderer* r : renderers) {
            for (const MaterialPtr& m : r->sharedMaterials)
                EXPECT_NE(m, Material::Fallback()) << r->gameObject()->name << " names a missing material";
        }
        // Unloading here keeps the next scene from being loaded beside this one.
        SceneManager::UnloadScene(scene);
    }
    EXPECT_TRUE(sky) << "one environment shows the sky";
    EXPECT_TRUE(solid) << "one environment clears to a solid colour";
}

}  // namespace

// The level's contact rules and damage with real contacts: a hero's kinematic sword hand is placed each step
// so that a chosen point of its sword lies inside a chosen body part, and the physics step delivers the
// reports.
#include <cmath>
#include <string>
#include <vector>

#include "FighterTestScene.h"
#include "fighters/FighterComponents.h"
#include "fighters/Helmet.h"
#include "fighters/Level.h"
#include "fighters/LocusData.h"
#include "fighters/Man.h"
#include "fighters/ParticleEffect.h"
#include "fighters/Sword.h"
#include "platform/Log.h"
#include "platform/Templates.h"
#include "platform/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ICollisionHandler.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "services/IVibrator.h"

namespace {

// One physics step in seconds. It is also the damage of one report at attack factor 1, which is
// why the tests below count hit points in multiples of kDt.
constexpr float kDt = 0.02f;

// Counts strong vibrations so that a test can tell one kill from several. Both queries answer
// true, so a caller that asks first is not held back, and weak vibrations go uncounted.
class CountingVibrator : public Oxnar::HyperCasual::IVibrator {
public:
    int strong = 0;
    bool HasVibrator() const override { return true; }
    bool VibrationEnabled() const override { return true; }
    void SetEnableVibration(bool) override {}
    void VibrateWeak() override {}
    void VibrateStrong() override { ++strong; }
};

// Counts the persisting contacts of a body part with colliders that belong to a sword.
class SwordTouchCounter : public Component, public ICollisionHandler {
public:
    int swordStays = 0;
    void OnCollisionStay(const Collision& c) override {
        for (const ContactPoint& p : c.contacts) {
            // Hilt and blade both count here, since the question is only whether the collider
            // belongs to a sword. Leaving at the first match makes swordStays grow by at most one
            // per report, however many contact points the report carries.
            if (Sword::GetSword(p.otherCollider)) {
                ++swordStays;
                return;
            }
        }
    }
};

// The yaw turns the body's local +z: 90 points it along world +x and -90 along -x. DuelJson uses
// this to make the two fighters face each other across 1.8 units.
Json FighterJson(const char* name, float x, float yaw, bool playable) {
    return Json{{"name", name},
                {"position", {x, 0, 0}},
                {"rotation", {{"euler", {0, yaw, 0}}}},
                {"components", Json::array({{{"type", "Player"}, {"playable", playable}}})},
                {"children", Json::array({{{"template", "Fighters/Man"}, {"name", "Body"}}})}};
}

// The floor box is 1 high and centred at y = -0.5, so its top is at y = 0, the height at which the
// fighters are placed. The hero comes before the enemy among the children, and StartDuel takes
// Players()[0] and [1] in that order.
Json DuelJson() {
    Json floor = {{"name", "Floor"},
                  {"position", {0, -0.5, 0}},
                  {"components",
                   Json::array({{{"type", "BoxCollider"}, {"size", {40, 1, 40}}}, {{"type", "Ground"}}})}};
    return Json{{"name", "Duel"},
                {"components", Json::array({{{"type", "Level"}}})},
                {"children", Json::array({FighterJson("Hero", -0.9f, 90, true),
                                          FighterJson("Enemy", 0.9f, -90, false), floor})}};
}

class LevelCombatTest : public FighterTest {
public:
    // The base set-up comes first because it clears the scene and the physics world. The fighter
    // components must be registered before StartDuel instantiates JSON that names them, and the
    // fixed delta time has to agree with the kDt given to each World().Step.
    void SetUp() override {
        FighterTest::SetUp();
        RegisterFighterComponents();
        Time::SetFixedDeltaTime(kDt);
    }

    // Kept out of SetUp so that a test can change settings first, as the head damage test does,
    // and can start a second duel after resetting the scene. The pointers to level, fighters and
    // hand are valid only for the latest duel.
    void StartDuel() {
        GameObject* obj = Templates::Instantiate(DuelJson(), nullptr, "Levels/TestDuel");
        ASSERT_NE(obj, nullptr);
        level = obj->GetComponent<Level>();
        // Settings and vibrator are handed over by address. Both are fixture members, so they
        // outlive the scene, which TearDown resets before the fixture is destroyed.
        level->ManualStart("Effects/LethalEffect", 4, "Effects/HitEffect", 4, &settings, "",
                           Material::Load("BlueBlade"), "", Material::Load("RedBlade"), "", "", &vibrator, 0);
        ASSERT_EQ(level->Players().size(), 2u);
        hero = level->Players()[0];
        enemy = level->Players()[1];
        ASSERT_NE(hero->man, nullptr);
        ASSERT_NE(enemy->man, nullptr);
        World().Step(kDt);
        // The hero is held still, so its body is not dragged into the enemy's sword by its placed hand.
        for (Rigidbody* rb : hero->man->Rigidbodies())
            rb->SetKinematic(true);
        hand = hero->man->SwordHandRigidbody();
    }

    Sword* HeroSword() const { return hero->man->GetSword(); }
    const Man::BodyParts& EnemyParts() const { return enemy->man->Parts(); }

    // Turns the hero's kinematic hand so its sword points along dir, then moves it so the sword point at
    // `along` (sword-local z: 0.59 blade centre, about -0.09 the hilt's end) lies at target.
    void Place(const Vec3& target, const Vec3& dir, float along) {
        // The sword hangs from the hand, so the rotation that brings its forward axis onto dir is
        // applied to the hand body. Turning comes before moving, because the turn itself shifts
        // the chosen sword point.
        Transform* sword = HeroSword()->transform();
        const Quat turn = Quat::FromToRotation(sword->forward(), dir.Normalized());
        hand->SetRotation(turn * hand->rotation());
        // The rotation is copied to the transform at once, because TransformPoint below goes
        // through the transforms. Without it the point would be computed for the old orientation
        // and the sword would miss the target.
        hand->transform()->SetRotation(hand->rotation());
        const Vec3 point = sword->TransformPoint({0, 0, along});
        // A pure shift moves every point of the sword equally, so the hand moves by exactly what
        // the chosen point lacks. With the point at x = 0.2 and the target at x = 0.9, the hand
        // goes 0.7 along x.
        hand->SetPosition(hand->position() + (target - point));
    }

    // steps fixed steps with the blade centre (or another sword point) kept inside part.
    void Press(const Rigidbody* part, int steps, const Vec3& dir = {0, 0, 1}, float along = 0.59f,
               const Vec3& offset = {}) {
        // The target is read again in each round because the enemy's parts are dynamic and drift
        // when pushed. On a fresh contact the first step only begins it, so n steps give at most n
        // - 1 damaging stays.
        for (int i = 0; i < steps; ++i) {
            Place(part->position() + offset, dir, along);
            level->ManualFixedUpdate(kDt);
            World().Step(kDt);
        }
    }

    // Sums play counts rather than counting active objects, so an effect that is played twice from
    // the same pool slot counts twice. Empty slots and objects without a ParticleEffect add
    // nothing.
    int PlayedEffects(const std::vector<Ref<GameObject>>& pool) const {
        int played = 0;
        for (const Ref<GameObject>& e : pool) {
            if (e && e->GetComponent<ParticleEffect>())
                played += e->GetComponent<ParticleEffect>()->PlayCount();
        }
        return played;
    }

    Player::Settings settings;
    CountingVibrator vibrator;
    Level* level = nullptr;
    Player* hero = nullptr;
    Player* enemy = nullptr;
    Rigidbody* hand = nullptr;
};

TEST_F(LevelCombatTest, GroundAndOwnFighterContactsDoNothing) {
    StartDuel();
    // The blade flat in the floor under the hero, then through the hero's own chest.
    const Vec3 floorPoint = hero->CenterPosition() + Vec3(0.4f, 0, 0);
    // y = 0 is the floor's top face and the blade points along z, so it lies level with its centre
    // on the surface. Placing it again in each round keeps the contact going for all six steps.
    for (int i = 0; i < 6; ++i) {
        Place({floorPoint.x, 0.0f, 0.0f}, {0, 0, 1}, 0.59f);
        level->ManualFixedUpdate(kDt);
        World().Step(kDt);
    }
    Press(hero->man->Parts().chest, 6);
    EXPECT_FLOAT_EQ(hero->MainHp(), settings.hp.main);
    EXPECT_FLOAT_EQ(enemy->MainHp(), settings.hp.main);
    EXPECT_EQ(PlayedEffects(level->HitEffects()), 0);
    EXPECT_EQ(PlayedEffects(level->LethalEffects()), 0);
}

TEST_F(LevelCombatTest, BladeOnTheTorsoDamagesPerStayAndKillsOnceWithOneVibration) {
    StartDuel();
    // Along the line of the fight the blade touches the chest alone.
    const Vec3 kAcross{1, 0, 0};
    auto* counter = EnemyParts().chest->gameObject()->AddComponent<SwordTouchCounter>();
    Press(EnemyParts().chest, 1, kAcross);
    // The first step begins the contact: a hit effect, no damage yet.
    EXPECT_EQ(PlayedEffects(level->HitEffects()), 1);
    EXPECT_FLOAT_EQ(enemy->MainHp(), settings.hp.main);
    Press(EnemyParts().chest, 3, kAcross);
    // Proves that the contact really persisted before the damage is judged. The four steps so far
    // are one begin and three stays, and three stays cost 3 * 0.02 = 0.06.
    ASSERT_GE(counter->swordStays, 3);
    EXPECT_NEAR(enemy->MainHp(), settings.hp.main - 3 * kDt, 1e-5f);
    // At most 17 stays have now been reported, worth 0.34 in all. The test relies on this emptying
    // the default main hit points, with steps to spare that must not raise a second effect or
    // vibration.
    Press(EnemyParts().chest, 14, kAcross);
    EXPECT_FALSE(hero->Dead()) << hero->MainHp() << " " << hero->CurrentHp().head;
    EXPECT_TRUE(enemy->Dead());
    EXPECT_TRUE(level->IsSettled());
    EXPECT_EQ(vibrator.strong, 1);
    EXPECT_EQ(PlayedEffects(level->LethalEffects()), 1);
    // Dead: the torso takes nothing more and shows nothing more.
    const float hpDead = enemy->MainHp();
    // The value at death is compared with itself and not with zero, since the last report can
    // carry the hit points below zero.
    Press(EnemyParts().chest, 5, kAcross);
    EXPECT_FLOAT_EQ(enemy->MainHp(), hpDead);
    EXPECT_EQ(PlayedEffects(level->LethalEffects()), 1);
    EXPECT_EQ(vibrator.strong, 1);
}

TEST_F(LevelCombatTest, HiltDealsNothing) {
    StartDuel();
    auto* counter = EnemyParts().chest->gameObject()->AddComponent<SwordTouchCounter>();
    // The hilt's end pushed into the chest's front, the blade pointing back toward the hero.
    const Vec3 towardHero = (hero->CenterPosition() - enemy->CenterPosition()).Normalized();
    // The hilt's end sits 0.1 in front of the chest's centre and the blade runs on toward the
    // hero. Its centre is 0.59 + 0.09 = 0.68 further out, so only the hilt reaches the chest.
    Press(EnemyParts().chest, 8, towardHero, -0.09f, towardHero * 0.1f);
    // Shows that the sword did touch the chest for several stays. Without this check, a sword that
    // missed altogether would also leave the hit points and effects untouched.
    EXPECT_GT(counter->swordStays, 3);
    EXPECT_FLOAT_EQ(enemy->MainHp(), settings.hp.main);
    EXPECT_EQ(PlayedEffects(level->HitEffects()), 0);
}

TEST_F(LevelCombatTest, TwoBladesSetTheClashFlagOnceAndDealNothing) {
    StartDuel();
    Transform* enemyBlade = enemy->man->GetSword()->transform()->Find("Blade");
    ASSERT_NE(enemyBlade, nullptr);
    // The centre of the hero's blade is put on the position of the enemy's blade, so the first
    // contact is blade against blade.
    Place(enemyBlade->position(), {0, 0, 1}, 0.59f);
    level->ManualFixedUpdate(kDt);
    World().Step(kDt);
    EXPECT_TRUE(level->BladeContact());
    // The flag is raised during the physics step and stays up until ManualUpdate takes it down.
    // The loop below makes no such call, so it shows that stays do not raise it again.
    level->ManualUpdate(kDt);
    EXPECT_FALSE(level->BladeContact());
    // The blades keep touching: a persisting clash raises nothing new.
    for (int i = 0; i < 3; ++i) {
        Place(enemyBlade->position(), {0, 0, 1}, 0.59f);
        level->ManualFixedUpdate(kDt);
        World().Step(kDt);
    }
    EXPECT_FALSE(level->BladeContact());
    EXPECT_FLOAT_EQ(enemy->MainHp(), settings.hp.main);
    // The hand is checked as well as the main hit points, because it is the body that carries the
    // struck sword.
    EXPECT_FLOAT_EQ(enemy->CurrentHp().rightHand, settings.hp.hand);
}

TEST_F(LevelCombatTest, RightHandIsCutAtTheStayThatTakesItToZeroAndDropsTheSword) {
    StartDuel();
    const Rigidbody* enemyHand = EnemyParts().rightHand;
    Joint* wrist = enemyHand->GetComponent<Joint>();
    ASSERT_NE(wrist, nullptr);
    // This step only begins the contact and costs nothing, so every pass of the loop below stands
    // for exactly one damaging stay.
    Press(enemyHand, 1);
    int stays = 0;
    float previous = enemy->CurrentHp().rightHand;
    // The bound of 20 ends the loop if damage never arrives, and the checks on stays below then
    // fail. While any hand is left, the sword must still be held and the wrist must be
    // unbreakable, so both change only with the cutting report.
    while (enemy->CurrentHp().rightHand > 0.0f && stays < 20) {
        EXPECT_TRUE(enemy->HasSword());
        EXPECT_TRUE(std::isinf(wrist->breakForce()));
        Press(enemyHand, 1);
        ++stays;
        const float now = enemy->CurrentHp().rightHand;
        EXPECT_NEAR(previous - now, kDt, 1e-5f);
        previous = now;
    }
    // 0.1 of hand at 0.02 per report: the fifth or (with float rounding) sixth report cuts.
    EXPECT_GE(stays, 5);
    EXPECT_LE(stays, 6);
    EXPECT_FALSE(enemy->HasSword());
    EXPECT_TRUE(enemy->man->GetSword()->Released());
    // Cutting sets the joint's limits to zero but does not remove it. The component disappears in
    // the next physics step, so it can still be read here.
    EXPECT_EQ(wrist->breakForce(), 0.0f);
    EXPECT_EQ(wrist->breakTorque(), 0.0f);
    EXPECT_FALSE(enemy->Dead());
    EXPECT_EQ(PlayedEffects(level->LethalEffects()), 1);
    // The next step breaks the wrist: the hand falls away with the sword it no longer holds.
    hand->SetPosition(hero->CenterPosition() + Vec3(0, 2.0f, -1.0f));
    level->ManualFixedUpdate(kDt);
    World().Step(kDt);
    EXPECT_EQ(enemyHand->GetComponent<Joint>(), nullptr);
    // Measured just after the wrist broke. Over the next 40 steps, or 0.8 s, the hand must move at
    // least 0.1 further from the forearm, which a joint still holding it would prevent.
    const float gap = Vec3::Distance(enemyHand->position(), EnemyParts().rightForearm->position());
    for (int i = 0; i < 40; ++i) {
        level->ManualFixedUpdate(kDt);
        World().Step(kDt);
    }
    EXPECT_GT(Vec3::Distance(enemyHand->position(), EnemyParts().rightForearm->position()), gap + 0.1f);
}

TEST_F(LevelCombatTest, HeadDamageCostsLifeScaledByTheHitPointRatio) {
    struct Case {
        float main;
        float head;
    };
    for (const Case c : {Case{0.3f, 0.1f}, Case{0.6f, 0.1f}}) {
        SCOPED_TRACE(c.main);
        // SetUp runs once per test and not once per case, so the loop clears the scene and the
        // physics world itself. The hit points must be set before StartDuel for the new fighters
        // to start with them.
        SceneManager::Reset();
        PhysicsWorld::ResetCurrent();
        settings.hp.main = c.main;
        settings.hp.head = c.head;
        StartDuel();
        Press(EnemyParts().head, 1);  // begins
        Press(EnemyParts().head, 2);
        EXPECT_NEAR(enemy->CurrentHp().head, c.head - 2 * kDt, 1e-5f);
        // Two stays take 0.04 from the head. With 0.3 main and 0.1 head the ratio is 3, so life
        // loses 0.12 and 0.18 is left; with 0.6 main it loses 0.24 and 0.36 is left. A head worn
        // down to zero thus uses up the whole life.
        EXPECT_NEAR(enemy->MainHp(), c.main - 2 * kDt * (c.main / c.head), 1e-5f);
    }
}

TEST_F(LevelCombatTest, AfterDeathLimbsStillCutAndShowTheirEffect) {
    StartDuel();
    // DebugKill empties the main hit points without a lethal effect or a vibration, so both
    // counters still read zero and whatever they show later comes from the blows.
    enemy->DebugKill();
    Press(EnemyParts().chest, 6);
    EXPECT_EQ(enemy->MainHp(), 0.0f);
    EXPECT_EQ(PlayedEffects(level->LethalEffects()), 0);
    EXPECT_EQ(vibrator.strong, 0);
    // Eight steps are one begin and up to seven stays. At 0.02 a stay, 0.1 of hand is gone by the
    // fifth or sixth, which is step six or seven, and a further step remains in which the joint
    // can break.
    Press(EnemyParts().leftHand, 8);
    EXPECT_LE(enemy->CurrentHp().leftHand, 0.0f);
    EXPECT_EQ(PlayedEffects(level->LethalEffects()), 1);
    EXPECT_EQ(EnemyParts().leftHand->GetComponent<Joint>(), nullptr);
}

// Calls OnDamage directly, so no contact or physics step takes part. The second argument is the
// attack factor, and the result tells whether this blow cut the part or killed.
TEST_F(LevelCombatTest, DamageTableByPart) {
    StartDuel();
    const Man::BodyParts& p = EnemyParts();
    const float dmg = kDt;
    // A torso part costs life one for one; a limb costs only itself and reports its cut.
    EXPECT_FALSE(enemy->OnDamage(p.pelvis, 1.0f));
    EXPECT_NEAR(enemy->MainHp(), settings.hp.main - dmg, 1e-6f);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(enemy->OnDamage(p.leftFoot, 1.0f));
    // Four blows have taken 0.08. Float rounding decides whether the fifth or the sixth takes the
    // foot to zero, and the || makes the sixth call only when the fifth returned false.
    EXPECT_TRUE(enemy->OnDamage(p.leftFoot, 1.0f) || enemy->OnDamage(p.leftFoot, 1.0f));
    EXPECT_FALSE(enemy->OnDamage(p.leftFoot, 1.0f));  // already off: nothing more
    EXPECT_NEAR(enemy->MainHp(), settings.hp.main - dmg, 1e-6f);
    // The attack factor scales the damage.
    EXPECT_TRUE(enemy->OnDamage(p.chest, 100.0f));
    EXPECT_TRUE(enemy->Dead());
    EXPECT_EQ(vibrator.strong, 1);
}

TEST_F(LevelCombatTest, ViewPositionsLeaveOutACutArm) {
    StartDuel();
    // Starts with one point already in the vector to show that the call appends and does not
    // clear. The 78 new ones fit six for each of the thirteen body parts.
    std::vector<Vec3> points{Vec3{}};
    enemy->GetBodyPartViewPositions(points, 0.3f);
    EXPECT_EQ(points.size(), 1u + 78u);
    const Vec3 head = EnemyParts().head->transform()->position();
    EXPECT_EQ(points.back(), head + Vec3(0, 0, 0.3f));
    while (enemy->CurrentHp().rightUpperArm > 0.0f)
        enemy->OnDamage(EnemyParts().rightUpperArm, 1.0f);
    points.clear();
    enemy->GetBodyPartViewPositions(points, 0.3f);
    // Cutting the upper arm also loses the forearm and hand that hang from it: three parts of six
    // points, so 78 - 18 = 60. The sword goes with them.
    EXPECT_EQ(points.size(), 60u);
    EXPECT_FALSE(enemy->HasSword());
}

TEST_F(LevelCombatTest, HelmetNeedsBothBodyAndJointColours) {
    StartDuel();
    hero->EquipHelmet("Helmets/Knight");
    ASSERT_NE(hero->GetHelmet(), nullptr);
    EXPECT_EQ(hero->GetHelmet()->transform()->parent(), hero->man->Parts().head->transform());
    // Without any material named "Joint" nothing is attached.
    std::vector<MeshRenderer*> renderers;
    enemy->gameObject()->GetComponentsInChildren<MeshRenderer>(renderers);
    for (MeshRenderer* r : renderers) {
        // Taken by reference, so the renderer's own slot is changed. Only the slot gets another
        // material; the shared "Joint" material itself is not altered.
        for (MaterialPtr& m : r->sharedMaterials) {
            if (m && m->name.find("Joint") != std::string::npos)
                m = Material::Load("Floor");
        }
    }
    enemy->EquipHelmet("Helmets/Knight");
    EXPECT_EQ(enemy->GetHelmet(), nullptr);
}

TEST_F(LevelCombatTest, DeadFighterFadesAndDropsTheSwordAfterLn5OverDyingSpeed) {
    StartDuel();
    enemy->DebugKill();
    int steps = 0;
    while (enemy->HasSword() && steps < 100) {
        level->ManualFixedUpdate(kDt);
        World().Step(kDt);
        ++steps;
    }
    // Strength decays as exp(-dyingSpeed * t) and the sword falls once it is under 0.2, so t =
    // ln(5) / dyingSpeed. A speed of 2, for example, gives about 0.80 s, which is reached in the
    // 41st step.
    const float expected = std::log(5.0f) / settings.dyingSpeed;
    EXPECT_NEAR(steps * kDt, expected, kDt + 1e-4f);
    EXPECT_LT(enemy->Strength(), 0.2f);
    // The drop comes in the first step below 0.2, so strength can be at most one step's decay
    // lower. At a speed of 2 that limit is about 0.192.
    EXPECT_GT(enemy->Strength(), 0.2f * std::exp(-settings.dyingSpeed * kDt) - 1e-4f);
}

// Checks the level's own decisions, its path text and its effect pools. The fighters are bare
// Player components without a body, so no physics step is needed.
class LevelRulesTest : public FighterTest {
public:
    void SetUp() override {
        FighterTest::SetUp();
        RegisterFighterComponents();
    }
    // A level of bodiless fighters: the hero and enemies at x = 1, 2, ...
    Level* Make(int enemies) {
        GameObject* root = GameObject::Create("Rules");
        Level* level = root->AddComponent<Level>();
        GameObject* h = GameObject::Create("Hero", root->transform());
        h->AddComponent<Player>()->playable = true;
        for (int i = 0; i < enemies; ++i) {
            GameObject* e = GameObject::Create("Enemy" + std::to_string(i), root->transform());
            e->transform()->SetPosition({1.0f + static_cast<float>(i), 0, 0});
            e->AddComponent<Player>();
        }
        // Comes after all the fighters have been added, because this call is where the level looks
        // for its players. The hero ends up at index 0 and the enemies follow in order of
        // creation.
        level->ManualStart("", 1, "", 1, &settings, "", nullptr, "", nullptr, "", "", nullptr, 0);
        return level;
    }
    Player::Settings settings;
};

TEST_F(LevelRulesTest, HeroTargetIsTheLastLivingEnemyOrTheFirst) {
    struct Case {
        bool firstDead;
        bool secondDead;
        int expected;
    };
    for (const Case c :
         {Case{false, false, 2}, Case{false, true, 1}, Case{true, false, 2}, Case{true, true, 1}}) {
        SCOPED_TRACE(testing::Message() << c.firstDead << c.secondDead);
        Level* level = Make(2);
        if (c.firstDead)
            level->Players()[1]->DebugKill();
        if (c.secondDead)
            level->Players()[2]->DebugKill();
        // Expected values index Players(), where 0 is the hero. With both enemies alive the later
        // one wins, with one dead the survivor does, and with both dead the choice falls back to
        // index 1.
        EXPECT_EQ(level->ChooseHeroTarget(), level->Players()[static_cast<size_t>(c.expected)]);
        GameObject::Destroy(level->gameObject());
    }
}

TEST_F(LevelRulesTest, SettledWhenTheHeroOrEveryEnemyIsDead) {
    Level* level = Make(2);
    EXPECT_EQ(level->Hero(), level->Players()[0]);
    EXPECT_FALSE(level->IsSettled());
    level->Players()[1]->DebugKill();
    EXPECT_FALSE(level->IsSettled());
    level->Players()[2]->DebugKill();
    EXPECT_TRUE(level->IsSettled());
    Level* other = Make(1);
    other->Players()[0]->DebugKill();
    EXPECT_TRUE(other->IsSettled());
}

TEST_F(LevelRulesTest, ALevelWithoutFightersSaysSo) {
    LogCapture log;
    GameObject* root = GameObject::Create("Empty");
    Level* level = root->AddComponent<Level>();
    level->ManualStart("", 1, "", 1, &settings, "", nullptr, "", nullptr, "", "", nullptr, 0);
    EXPECT_TRUE(log.Contains(LogLevel::Exception, "No Player In Level: Empty"));
    EXPECT_TRUE(level->Players().empty());
    EXPECT_EQ(level->Hero(), nullptr);
}

TEST_F(LevelRulesTest, EnemyPathIsReadFromTheLevelTextAndABadOneLeavesItEmpty) {
    struct Case {
        const char* text;
        int points;
        bool logged;
    };
    for (const Case c : {Case{R"({"points":[{"x":1,"y":2,"z":0},{"x":3,"y":4,"z":0}]})", 2, false},
                         Case{"{not json", 0, true}, Case{R"({"points":[{"x":1,"y":)", 0, true},
                         Case{R"({"points":[{"x":"one","y":0,"z":0}]})", 0, true}, Case{"[1,2,3]", 0, true},
                         Case{"", 0, false}}) {
        SCOPED_TRACE(c.text);
        // Must exist before Configure and ManualStart so that an exception logged by either one is
        // counted.
        LogCapture log;
        GameObject* root = GameObject::Create("Path");
        Level* level = root->AddComponent<Level>();
        Json fields = {{"locusText", c.text}};
        FieldReader reader(fields, root, "Levels/Path");
        level->Configure(reader);
        // The level needs a fighter here. Without one, ManualStart would log its own "No Player In
        // Level" exception and upset the count below.
        GameObject::Create("Hero", root->transform())->AddComponent<Player>()->playable = true;
        level->ManualStart("", 1, "", 1, &settings, "", nullptr, "", nullptr, "", "", nullptr, 0);
        EXPECT_EQ(level->EnemyLocusPointCount(), c.points);
        EXPECT_EQ(log.Count(LogLevel::Exception), c.logged ? 1u : 0u);
        EXPECT_EQ(log.Contains(LogLevel::Exception, "Level Path"), c.logged);
        if (c.points == 2) {
            EXPECT_EQ(level->EnemyLocusPoints()[1], Vec3(3, 4, 0));
        }
    }
}

TEST(LocusDataTest, ReadsAndWritesTheStoredForm) {
    LocusData data;
    std::string error;
    ASSERT_TRUE(LocusData::Parse(R"({"points":[{"x":1,"y":2.5,"z":0},{"x":-3,"y":0,"z":0}]})", data, error))
        << error;
    EXPECT_EQ(data.points, (std::vector<Vec3>{{1, 2.5f, 0}, {-3, 0, 0}}));
    EXPECT_EQ(data.ToJson(), R"({"points":[{"x":1.0,"y":2.5,"z":0.0},{"x":-3.0,"y":0.0,"z":0.0}]})");
    // The same data object is used again on purpose: it still holds two points from the first
    // parse, and a failed parse must leave it empty. The error names the element and field at
    // fault.
    EXPECT_FALSE(LocusData::Parse(R"({"points":[{"x":1,"y":true,"z":0}]})", data, error));
    EXPECT_NE(error.find("points[0].y"), std::string::npos) << error;
    EXPECT_TRUE(data.points.empty());
}

TEST_F(LevelRulesTest, EffectPoolsAreFilledInactiveUnderTheLevel) {
    GameObject* root = GameObject::Create("Pools");
    Level* level = root->AddComponent<Level>();
    GameObject::Create("Hero", root->transform())->AddComponent<Player>()->playable = true;
    // The two pool sizes differ, so a mix-up of the lethal and the hit pool would show in the
    // counts.
    level->ManualStart("Effects/LethalEffect", 2, "Effects/HitEffect", 3, &settings, "", nullptr, "", nullptr,
                       "", "", nullptr, 0);
    ASSERT_EQ(level->LethalEffects().size(), 2u);
    ASSERT_EQ(level->HitEffects().size(), 3u);
    for (const Ref<GameObject>& e : level->HitEffects()) {
        ASSERT_TRUE(e);
        EXPECT_FALSE(e->activeSelf());
        EXPECT_EQ(e->transform()->parent(), root->transform());
    }
}

}  // namespace

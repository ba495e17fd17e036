/*
 * Checks the gear fighters carry: swords with their trails and contact rules, helmets, crystals
 * and the blade material lookup. Some tests build small objects by hand to pin one rule; others
 * instantiate the shipped templates and check that they meet what the code relies on, mainly
 * material names and child objects. Materials are matched by name but compared by pointer, so a
 * replaced slot can be told from one that was left alone. A sword is started with its owner first,
 * reports through the hand while held, and reports through its own body after release.
 */
#include <algorithm>
#include <memory>
#include <string>

#include "FighterTestScene.h"
#include "fighters/BladeMaterialHolder.h"
#include "fighters/Crystal.h"
#include "fighters/Helmet.h"
#include "fighters/ISwordTrajectory.h"
#include "fighters/Sword.h"
#include "fighters/SwordBlade.h"
#include "fighters/SwordHand.h"
#include "platform/Templates.h"
#include "platform/physics/Rigidbody.h"

namespace {

// Makes a new object on each call, so two materials with the same name still compare unequal as
// pointers.
MaterialPtr Mat(const std::string& name) {
    return std::make_shared<Material>(name, Color::White());
}

// Records what a sword asks of its trail. It is a Component so that it can be attached to an
// object, and an ISwordTrajectory so that the sword can drive it. Starting the trail and changing
// its material both store into the same field, so that field shows the latest material whichever
// way it came.
class FakeTrail : public Component, public ISwordTrajectory {
public:
    MaterialPtr material;
    int started = 0;
    int updates = 0;
    void StartTrail(const MaterialPtr& m, Transform*, Transform*) override {
        ++started;
        material = m;
    }
    void UpdateTrail(float, Transform*, Transform*) override { ++updates; }
    void SetTrailMaterial(const MaterialPtr& m) override { material = m; }
};

using SwordTest = FighterTest;

TEST_F(SwordTest, BladeMaterialReplacesOnlyBladeSlots) {
    GameObject* obj = GameObject::Create("Sword");
    Sword* sword = obj->AddComponent<Sword>();
    auto* r = obj->AddComponent<MeshRenderer>();
    MaterialPtr guard = Mat("Guard");
    // Slot 0 has a blade material and slot 1 does not, so one renderer shows both the replaced and
    // the untouched case.
    r->sharedMaterials = {Mat("OldBlade"), guard};
    sword->bladeRenderers = {r};
    auto* trail = obj->AddComponent<FakeTrail>();
    sword->trajectory = trail;
    MaterialPtr red = Mat("RedBlade");
    sword->SetBladeMaterial(red);
    EXPECT_EQ(r->sharedMaterials[0], red);
    EXPECT_EQ(r->sharedMaterials[1], guard);
    EXPECT_EQ(trail->material, red);

    sword->SetBladeMaterial(nullptr);  // nothing without a material
    EXPECT_EQ(r->sharedMaterials[0], red);
    EXPECT_EQ(trail->material, red);
}

TEST_F(SwordTest, ManualStartStartsTheTrailOnlyWithTipRootAndTrail) {
    GameObject* obj = GameObject::Create("Sword");
    Sword* sword = obj->AddComponent<Sword>();
    auto* trail = obj->AddComponent<FakeTrail>();
    sword->trajectory = trail;
    // The trail is set but tip and root are still null, so this start must leave it alone; the
    // second start, with both in place, must reach it.
    sword->ManualStart(Mat("BlueBlade"), nullptr);
    EXPECT_EQ(trail->started, 0);
    sword->tipTransform = GameObject::Create("Tip", obj->transform())->transform();
    sword->bladeRootTransform = GameObject::Create("Root", obj->transform())->transform();
    sword->ManualStart(Mat("BlueBlade"), nullptr);
    EXPECT_EQ(trail->started, 1);
    // One update of the sword passes on exactly one update to the trail.
    sword->ManualUpdate(0.016f);
    EXPECT_EQ(trail->updates, 1);
}

TEST_F(SwordTest, ReleaseAddsOneBodyOnce) {
    GameObject* obj = GameObject::Create("Sword");
    Sword* sword = obj->AddComponent<Sword>();
    sword->OnRelease();
    // The second release must find the body added by the first and not add another.
    sword->OnRelease();
    std::vector<Rigidbody*> bodies;
    obj->GetComponents<Rigidbody>(bodies);
    EXPECT_EQ(bodies.size(), 1u);
    EXPECT_TRUE(sword->Released());
    EXPECT_EQ(sword->GetRigidbody(), bodies[0]);

    GameObject* other = GameObject::Create("Other");
    // A body that is there before the release is taken over instead of being doubled.
    Rigidbody* own = other->AddComponent<Rigidbody>();
    Sword* s2 = other->AddComponent<Sword>();
    s2->OnRelease();
    bodies.clear();
    other->GetComponents<Rigidbody>(bodies);
    EXPECT_EQ(bodies.size(), 1u);
    EXPECT_EQ(s2->GetRigidbody(), own);
}

// Two swords, a body part and contacts between their colliders.
class ContactRulesTest : public FighterTest {
public:
    void SetUp() override {
        FighterTest::SetUp();
        mine = MakeSword("Mine", &me);
        theirs = MakeSword("Theirs", &them);
        part = GameObject::Create("Arm")->AddComponent<BoxCollider>();
    }
    // Builds a root with the Sword and two child colliders. The blade child also has a SwordBlade
    // and the hilt child does not; that component is the difference the contact rules go by.
    // ManualStart ties the sword to its owner, which the damage rule compares with the fighter
    // asked about.
    Sword* MakeSword(const char* name, Player* owner) {
        GameObject* root = GameObject::Create(name);
        Sword* s = root->AddComponent<Sword>();
        GameObject* blade = GameObject::Create("Blade", root->transform());
        blade->AddComponent<SwordBlade>();
        blade->AddComponent<BoxCollider>();
        GameObject::Create("Hilt", root->transform())->AddComponent<BoxCollider>();
        s->ManualStart(nullptr, owner);
        return s;
    }
    // Looks the child up by the name MakeSword gave it, so the two must be changed together.
    static Collider* BladeOf(Sword* s) {
        return s->transform()->Find("Blade")->gameObject()->GetComponent<Collider>();
    }
    static Collider* HiltOf(Sword* s) {
        return s->transform()->Find("Hilt")->gameObject()->GetComponent<Collider>();
    }
    // Builds a contact of one point as seen from self. The point is kept in a member that outlives
    // the returned Collision, and the next call overwrites it.
    Collision Contact(Collider* self, Collider* other) {
        points = {ContactPoint{{}, {0, 1, 0}, self, other, 0.0f}};
        Collision c;
        c.contacts = points;
        return c;
    }

    RecordingFighter me;
    RecordingFighter them;
    Sword* mine = nullptr;
    Sword* theirs = nullptr;
    Collider* part = nullptr;
    std::vector<ContactPoint> points;
};

TEST_F(ContactRulesTest, DamageAndBladeContacts) {
    // Damage needs the blade of the fighter's own sword against something that is no sword,
    // whichever side reports it, as the first two rows show. A blade contact needs a blade on both
    // sides, so a hilt on either side rules it out.
    struct Case {
        const char* name;
        Collider* self;
        Collider* other;
        bool damage;
        bool blade;
    } cases[] = {
        {"own blade on a part", BladeOf(mine), part, true, false},
        {"part reporting own blade", part, BladeOf(mine), true, false},
        {"own hilt on a part", HiltOf(mine), part, false, false},
        {"other's blade on a part", BladeOf(theirs), part, false, false},
        {"blade on blade", BladeOf(mine), BladeOf(theirs), false, true},
        {"blade on other hilt", BladeOf(mine), HiltOf(theirs), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Collision contact = Contact(c.self, c.other);
        // Asked for the owner of the first sword, so the other fighter's blade on the part counts
        // as no damage here.
        EXPECT_EQ(Sword::IsDamageContact(contact, &me), c.damage);
        EXPECT_EQ(Sword::IsBladeContact(contact), c.blade);
    }
    // The collider sits on a child, so the sword is found on its parent. A collider without a
    // sword, and a null collider, both give null.
    EXPECT_EQ(Sword::GetSword(BladeOf(mine)), mine);
    EXPECT_EQ(Sword::GetSword(part), nullptr);
    EXPECT_EQ(Sword::GetSword(nullptr), nullptr);
}

TEST_F(FighterTest, HeldSwordReportsThroughTheHandReleasedThroughTheSword) {
    Floor();
    GameObject* handObj = GameObject::Create("Hand");
    handObj->transform()->SetPosition({0, 1.3f, 0});
    handObj->AddComponent<BoxCollider>()->size = {0.1f, 0.1f, 0.1f};
    // The held sword has no body of its own, so its colliders belong to this one and the contacts
    // arrive at the hand.
    handObj->AddComponent<Rigidbody>();
    auto* hand = handObj->AddComponent<SwordHand>();
    GameObject* swordObj = Templates::Instantiate("Swords/DefaultSword", handObj->transform());
    ASSERT_NE(swordObj, nullptr);
    swordObj->transform()->SetLocalRotation(
        Quat::AngleAxis(90.0f, Vec3::Right()));  // blade down to the floor
    Sword* sword = swordObj->GetComponent<Sword>();
    RecordingFighter owner;
    // Both the sword and the hand need the owner before the first physics step, since contacts can
    // begin at once.
    sword->ManualStart(nullptr, &owner);
    hand->ManualStart(&owner);
    StepFor(0.5f);
    EXPECT_GE(owner.hits, 1);
    EXPECT_GT(owner.stays, 0);

    // Counts are saved so that the next two phases can be compared with them: first no change,
    // then an increase.
    int hits = owner.hits;
    int stays = owner.stays;
    // Between this call and OnRelease neither side reports: the hand has let go, and the sword is
    // not yet released.
    hand->ReleaseSword();
    StepFor(0.1f);
    EXPECT_EQ(owner.hits, hits);  // the hand no longer forwards, the held sword reports nothing itself
    EXPECT_EQ(owner.stays, stays);

    sword->OnRelease();
    StepFor(0.5f);
    EXPECT_GT(owner.hits, hits);  // the dropped sword's own body begins touching
    EXPECT_GT(owner.stays, stays);
}

TEST_F(FighterTest, HelmetRecoloursNamedMaterialsOnActiveRenderers) {
    GameObject* helmet = GameObject::Create("Helmet");
    Helmet* h = helmet->AddComponent<Helmet>();
    auto* a = GameObject::Create("Dome", helmet->transform())->AddComponent<MeshRenderer>();
    auto* hidden = GameObject::Create("Hidden", helmet->transform());
    auto* b = hidden->AddComponent<MeshRenderer>();
    // The renderer on the inactive object has a matching name but must be skipped, so its material
    // keeps its name below.
    hidden->SetActive(false);
    // Begins with a name that is recoloured but is not equal to it, so matching by prefix would
    // wrongly replace this slot.
    MaterialPtr keep = Mat("metal_black_2");
    a->sharedMaterials = {Mat("metal_black"), Mat("plastic_white"), keep};
    b->sharedMaterials = {Mat("metal_black")};
    MaterialPtr body = Mat("HeroBody");
    MaterialPtr joint = Mat("HeroJoint");
    // metal_black takes the first material and plastic_white the second.
    h->SetMaterials(body, joint);
    EXPECT_EQ(a->sharedMaterials[0], body);
    EXPECT_EQ(a->sharedMaterials[1], joint);
    EXPECT_EQ(a->sharedMaterials[2], keep);
    EXPECT_EQ(b->sharedMaterials[0]->name, "metal_black");
}

TEST_F(FighterTest, CrystalPicksColourByName) {
    // The index is the place of the colour in the order blue, green, purple, red, yellow.
    // RedBlueBlade gives 0, so blue wins although red stands earlier in the name, and a colour
    // outside the list, as in BlackBlade, falls back to 0.
    const std::pair<const char*, int> cases[] = {
        {"BlueBlade", 0},   {"GreenBlade", 1},   {"PurpleBlade", 2}, {"RedBlade", 3},
        {"YellowBlade", 4}, {"RedBlueBlade", 0}, {"BlackBlade", 0},  {"", 0}};
    for (const auto& [name, index] : cases)
        EXPECT_EQ(Crystal::ColorIndex(name), index) << name;
}

TEST_F(FighterTest, CrystalTemplateShowsColoursAndSpins) {
    GameObject* obj = Templates::Instantiate("Crystals/Crystal", nullptr);
    ASSERT_NE(obj, nullptr);
    auto* crystal = obj->GetComponent<Crystal>();
    ASSERT_NE(crystal, nullptr);
    ASSERT_EQ(crystal->materials.size(), 5u);
    // Without a second material the colour comes from the blade name.
    crystal->ManualStart("GreenBlade", nullptr);
    EXPECT_EQ(crystal->renderer->sortingOrder, 32767);
    EXPECT_EQ(crystal->renderer->sharedMaterial()->name, "CrystalGreen");
    crystal->SetColor(Mat("YellowBlade"));
    EXPECT_EQ(crystal->renderer->sharedMaterial()->name, "CrystalYellow");
    MaterialPtr locked = Mat("LockedCrystal");
    // A given material takes precedence over the colour in the name, so RedBlade has no effect
    // here.
    crystal->ManualStart("RedBlade", locked);
    EXPECT_EQ(crystal->renderer->sharedMaterial(), locked);

    Quat before = crystal->renderer->transform()->localRotation();
    crystal->ManualUpdate(0.5f);  // 45 degrees about the parent's y
    // The turn is multiplied from the left, which rotates about the parent's axis. From the right
    // it would turn about the crystal's own, possibly tilted, axis. Half a second for 45 degrees
    // means a default speed of 90 degrees per second.
    Quat expected = Quat::AngleAxis(45.0f, Vec3::Up()) * before;
    EXPECT_NEAR(Quat::Angle(crystal->renderer->transform()->localRotation(), expected), 0.0f, 0.05f);
    // With zero angular velocity another update must leave the rotation as it was, so the same
    // expected value is used again.
    crystal->angularVelocity = Vec3{};
    crystal->ManualUpdate(0.5f);
    EXPECT_NEAR(Quat::Angle(crystal->renderer->transform()->localRotation(), expected), 0.0f, 0.05f);
}

TEST_F(FighterTest, BladeMaterialHolderFindsByExactName) {
    GameObject* obj = Templates::Instantiate("Fighters/BladeMaterials", nullptr);
    ASSERT_NE(obj, nullptr);
    auto* holder = obj->GetComponent<BladeMaterialHolder>();
    for (const char* name :
         {"BlueBlade", "GreenBlade", "PurpleBlade", "RedBlade", "YellowBlade", "LockedBlade"}) {
        MaterialPtr m = holder->Find(name);
        ASSERT_NE(m, nullptr) << name;
        EXPECT_EQ(m->name, name);
    }
    // Part of a name or another letter case finds nothing and gives null.
    EXPECT_EQ(holder->Find("Blue"), nullptr);
    EXPECT_EQ(holder->Find("blueblade"), nullptr);
}

TEST_F(FighterTest, HelmetTemplatesUseTheRecolouredNames) {
    for (const char* path : {"Helmets/Knight", "Helmets/Samurai", "Helmets/Visor"}) {
        SCOPED_TRACE(path);
        GameObject* obj = Templates::Instantiate(path, nullptr);
        ASSERT_NE(obj, nullptr);
        Helmet* helmet = obj->GetComponent<Helmet>();
        ASSERT_NE(helmet, nullptr);
        // Fresh objects that no template can hold, so each slot found with one of them was set by
        // SetMaterials.
        MaterialPtr body = Mat("B");
        MaterialPtr joint = Mat("J");
        helmet->SetMaterials(body, joint);
        std::vector<MeshRenderer*> renderers;
        obj->GetComponentsInChildren<MeshRenderer>(renderers);
        int b = 0, j = 0;
        for (MeshRenderer* r : renderers) {
            for (const MaterialPtr& m : r->sharedMaterials) {
                // The comparison adds 1 or 0. If a template used other material names, its slots
                // would be skipped and the count would stay 0.
                b += m == body;
                j += m == joint;
            }
        }
        EXPECT_GT(b, 0);
        EXPECT_GT(j, 0);
    }
}

}  // namespace

namespace {

// What the fighters and the level rely on in every shipped sword.
TEST_F(FighterTest, SwordTemplatesAreComplete) {
    const char* swords[] = {"DefaultSword", "Katana", "Broadsword", "Dagger",
                            "Greatsword",   "Rapier", "Spear"};
    // Gathered over all swords, because the check on lengths needs the whole set. A failed ASSERT
    // in the loop ends the test before that check.
    std::vector<float> lengths;
    for (const char* name : swords) {
        SCOPED_TRACE(name);
        GameObject* obj = Templates::Instantiate(std::string("Swords/") + name, nullptr);
        ASSERT_NE(obj, nullptr);
        Sword* sword = obj->GetComponent<Sword>();
        ASSERT_NE(sword, nullptr);
        // Without tip and blade root, ManualStart would not start the trail.
        ASSERT_NE(sword->tipTransform, nullptr);
        ASSERT_NE(sword->bladeRootTransform, nullptr);
        EXPECT_NE(obj->transform()->Find("Trail"), nullptr);
        EXPECT_EQ(obj->GetComponent<Rigidbody>(), nullptr);  // held swords are part of the hand's body
        std::vector<Collider*> colliders;
        obj->GetComponentsInChildren<Collider>(colliders);
        int blades = 0;
        int hilts = 0;
        // The conditional picks which counter is incremented. Both must end above 0, since a sword
        // without blade colliders could deal no damage.
        for (Collider* c : colliders)
            (Sword::IsBladeCollider(c) ? blades : hilts)++;
        EXPECT_GT(blades, 0);
        EXPECT_GT(hilts, 0);
        ASSERT_FALSE(sword->bladeRenderers.empty());
        for (MeshRenderer* r : sword->bladeRenderers) {
            // Each listed renderer needs at least one material with Blade in its name; otherwise
            // setting the blade material would change nothing on it.
            bool bladeSlot = false;
            for (const MaterialPtr& m : r->sharedMaterials)
                bladeSlot |= m->name.find("Blade") != std::string::npos;
            EXPECT_TRUE(bladeSlot);
        }
        // Length is measured from the sword's origin to its tip, so it includes any part of the
        // grip in between.
        lengths.push_back(Vec3::Distance(sword->TipPosition(), obj->transform()->position()));
    }
    // Clearly different lengths: no two within 3 cm of each other.
    std::sort(lengths.begin(), lengths.end());
    // In sorted order it is enough to compare neighbours: if each gap is above 0.03, no other pair
    // can be closer.
    for (size_t i = 1; i < lengths.size(); ++i)
        EXPECT_GT(lengths[i] - lengths[i - 1], 0.03f);
}

}  // namespace

// The selection wheel: its start angle and range, damping, bounce and cursors, locked items, colour picks.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "UiTestScene.h"
#include "fighters/BladeMaterialHolder.h"
#include "fighters/Sword.h"
#include "platform/GameObject.h"
#include "platform/input/Input.h"
#include "platform/render/MeshRenderer.h"
#include "ui/ColorSelectionItem.h"
#include "ui/DownButton.h"
#include "ui/IUnlockedItems.h"
#include "ui/SwordSelection.h"
#include "ui/SwordSelectionItem.h"

namespace {

// An in-memory save with one sword and one blade colour unlocked. Tests change the sets and the
// equipped name before Start(), so that the wheel is built from the changed state.
class FakeSave : public IUnlockedItems {
public:
    std::set<std::string> swords{"DefaultSword"};
    std::set<std::string> blades{"BlueBlade"};
    std::string using_ = "DefaultSword";
    bool IsUnlockedSword(const std::string& n) const override { return swords.count(n) > 0; }
    bool IsUnlockedBladeMaterial(const std::string& n) const override { return blades.count(n) > 0; }
    const std::string& UsingSwordName() const override { return using_; }
};

// The order here is the order on the wheel: items[1] is the Dagger, and items[2], the Katana, is
// the middle one of five.
const char* const kSwords[] = {"DefaultSword", "Dagger", "Katana", "Rapier", "Spear"};

// A wheel of five swords and two colours, laid out like the shipped screen.
std::string WheelTemplate() {
    std::string items, itemPaths;
    // Each sword gets an item with its model and a button. The comma goes in front of every entry
    // but the first, which keeps the joined list valid JSON.
    for (const char* s : kSwords) {
        std::string name = s;
        items +=
            std::string(items.empty() ? "" : ",") + R"({"name":")" + name +
            R"(Item","components":[{"type":"RectTransform"},{"type":"SwordSelectionItem","button":"Center/)" +
            name + R"(Item/Button"}],"children":[{"template":"Swords/)" + name + R"(","name":")" + name +
            R"("},{"name":"Button","components":[{"type":"RectTransform"},{"type":"Image"},)" +
            R"({"type":"DownButton","useClick":true}]}]})";
        // Item paths start below the wheel's root, where "Center" is a child. The button paths
        // inside the items also start there and not at the item.
        itemPaths += std::string(itemPaths.empty() ? "" : ",") + "\"Center/" + name + "Item\"";
    }
    std::string colors;
    // These buttons have no useClick and act on the press, while the sword buttons above have it
    // and need press and click. The tests send their events accordingly.
    for (const char* c : {"BlueBlade", "GreenBlade"}) {
        std::string name = c;
        colors +=
            std::string(colors.empty() ? "" : ",") + R"({"name":")" + name +
            R"(","components":[{"type":"RectTransform"},{"type":"ColorSelectionItem","bladeMaterialName":")" +
            name + R"(","button":")" + name + R"(/Button","crystal":")" + name +
            R"(/Crystal"}],"children":[{"template":"Crystals/Crystal","name":"Crystal"},)" +
            R"({"name":"Button","components":[{"type":"RectTransform"},{"type":"Image"},{"type":"DownButton"}]}]})";
    }
    return R"({"name":"Wheel","components":[{"type":"RectTransform"},{"type":"Canvas","renderMode":"WorldSpace"},
        {"type":"SwordSelection","stepAngle":5,"canvas":".","rotationCenter":"Center","contentsRoot":"Contents",
         "leftCursor":"Left","rightCursor":"Right","lockedMaterial":"LockedCrystal",
         "items":[)" +
           itemPaths + R"(],"colorItems":["BlueBlade","GreenBlade"]}],
      "children":[{"name":"Contents","components":[{"type":"RectTransform"}]},
        {"name":"Center","components":[{"type":"RectTransform"}],"children":[)" +
           items + R"(]},
        {"name":"Left","components":[{"type":"RectTransform"},{"type":"Image"},{"type":"DownButton"}]},
        {"name":"Right","components":[{"type":"RectTransform"},{"type":"Image"},{"type":"DownButton"}]},)" +
           colors + R"(]})";
}

// Sets up the wheel but leaves ManualStart to each test through Start(), so that a test can first
// decide what is unlocked and equipped.
class SwordSelectionTest : public UiTestScene {
protected:
    void SetUp() override {
        UiTestScene::SetUp();
        GameObject* holderObject = GameObject::Create("Blades");
        holder = holderObject->AddComponent<BladeMaterialHolder>();
        for (const char* m : {"BlueBlade", "GreenBlade", "RedBlade"})
            holder->materials.push_back(Material::Load(m));
        GameObject* wheel = Instantiate(WheelTemplate());
        ASSERT_NE(wheel, nullptr);
        selection = wheel->GetComponent<SwordSelection>();
        ASSERT_NE(selection, nullptr);
        // The tests index the items directly, so a template that lost one must stop here.
        ASSERT_EQ(selection->items.size(), 5u);
    }
    void Start() { selection->ManualStart(camera, save, holder->Find("BlueBlade"), holder); }
    // An angle and axis pair carries the sign in the axis: -5 degrees can come back as 5 about -z.
    // The sign of z restores it, which holds only while the items turn about z alone.
    float ItemAngle(size_t i) const {
        float angle = 0.0f;
        Vec3 axis;
        selection->items[i]->transform()->localRotation().ToAngleAxisRad(angle, axis);
        return angle * Mathf::Rad2Deg * (axis.z < 0.0f ? -1.0f : 1.0f);
    }
    // Gives the first material in the blade renderers with "Blade" in its name, or an empty string
    // if there is none. "LockedCrystal" does not match, so a locked blade would not pass for a
    // coloured one.
    static std::string BladeName(const Sword& sword) {
        for (MeshRenderer* r : sword.bladeRenderers) {
            for (const MaterialPtr& m : r->sharedMaterials) {
                if (m && m->name.find("Blade") != std::string::npos)
                    return m->name;
            }
        }
        return "";
    }

    PointerEventData e;
    FakeSave save;
    BladeMaterialHolder* holder = nullptr;
    SwordSelection* selection = nullptr;
};

TEST_F(SwordSelectionTest, FiveSwordsSpanTenDegreesEachWayAndTheEquippedOneStartsInTheMiddle) {
    save.swords.insert("Katana");
    save.using_ = "Katana";
    Start();
    // Five swords have four gaps of 5 degrees, 20 in all and so 10 each way. Item i sits at 10 - 5
    // * i, which puts the Katana, index 2, at 0 with no turn of the wheel.
    EXPECT_FLOAT_EQ(selection->AngleRange(), 10.0f);
    const float expected[] = {10, 5, 0, -5, -10};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(ItemAngle(i), expected[i], 1e-3f) << i;
    EXPECT_FLOAT_EQ(selection->Rotation(), 0.0f);
}

TEST_F(SwordSelectionTest, WithoutTheEquippedSwordOnTheWheelTheFirstStartsInTheMiddle) {
    // This sword is not among the five, so the wheel falls back to the first item. That one sits
    // at +10, and the wheel turns by -10 to bring it to the middle.
    save.using_ = "Greatsword";
    Start();
    EXPECT_FLOAT_EQ(selection->Rotation(), -10.0f);
    EXPECT_NEAR(ItemAngle(0) + selection->Rotation(), 0.0f, 1e-3f);
}

TEST_F(SwordSelectionTest, AFastSpinStopsAtTheEndAndComesBackAtAFifthOfTheSpeed) {
    Start();
    for (float speed : {300.0f, -300.0f}) {
        // For 300 the speed is first damped to 270, and 0.1 s of it would turn 27 degrees. The
        // wheel stops at 10 and the speed becomes -270 * 0.2 = -54. Setting both values again
        // makes the second direction start from the same place.
        selection->SetRotation(0.0f, speed);
        selection->ManualUpdate(camera, 0.1f);
        float damped = speed * 0.9f;  // rotationD 1 for 0.1 s
        EXPECT_FLOAT_EQ(selection->Rotation(), speed > 0 ? 10.0f : -10.0f);
        EXPECT_NEAR(selection->RotationSpeed(), -damped * 0.2f, 1e-3f);
    }
}

TEST_F(SwordSelectionTest, DampingIsStrongerWhileAFingerIsDown) {
    Start();
    selection->SetRotation(0.0f, 10.0f);
    selection->ManualUpdate(camera, 0.05f);
    EXPECT_NEAR(selection->RotationSpeed(), 10.0f * 0.95f, 1e-4f);
    selection->OnPointerDown(e);
    // The factor of 0.6 over 0.05 s means a rate of 8 with the finger down. Over a whole second 1
    // - 8 would be -7 and would throw the wheel backwards, so the factor stops at 0.
    selection->ManualUpdate(camera, 0.05f);
    EXPECT_NEAR(selection->RotationSpeed(), 10.0f * 0.95f * 0.6f, 1e-4f);
    selection->ManualUpdate(camera, 1.0f);
    EXPECT_FLOAT_EQ(selection->RotationSpeed(), 0.0f) << "the factor never goes below 0";
}

TEST_F(SwordSelectionTest, HeldLeftCursorTurnsTenDegreesPerSecondAndReleaseStopsItsDriveAtOnce) {
    Start();  // the default sword is first: the wheel starts at -10
    // Starting from the middle leaves 10 degrees of room, so the 5 degrees turned by the cursor
    // are not cut off by the end of the range.
    selection->SetRotation(0.0f, 0.0f);
    selection->leftCursor->OnPointerDown(e);
    EXPECT_EQ(selection->Cursor(), -1);
    // The left cursor reads -1 but turns the wheel towards positive angles: 10 degrees per second
    // for 0.5 s gives 5.
    selection->ManualUpdate(camera, 0.5f);
    EXPECT_NEAR(selection->Rotation(), 5.0f, 1e-4f);
    e.delta = {-54.0f, 0.0f};  // a drag to the left adds speed towards positive angles
    selection->OnDrag(e);
    float dragSpeed = selection->RotationSpeed();
    EXPECT_NEAR(dragSpeed, 54.0f / 960.0f, 1e-5f);
    selection->leftCursor->OnPointerUp(e);
    EXPECT_EQ(selection->Cursor(), 0);
    // The cursor's drive is kept apart from the drag speed. After the release only the drag
    // counts, 0.05625 * 0.9 * 0.1, about 0.005 degrees; a drive still running would add a whole
    // degree.
    selection->ManualUpdate(camera, 0.1f);
    EXPECT_NEAR(selection->Rotation(), 5.0f + dragSpeed * 0.9f * 0.1f, 1e-4f);
    selection->ManualUpdate(camera, 2.0f);
    EXPECT_LE(selection->Rotation(), 10.0f);
}

// A short press and release on a cursor: the wheel glides on until the next sword stands in the middle,
// exactly one step whatever the press lasted; two quick taps go two steps; at the end nothing moves.
TEST_F(SwordSelectionTest, ATappedCursorMovesExactlyOneSword) {
    Start();  // the default sword is first: the wheel starts at -10, its end
    // Holds the cursor for two frames, about 0.033 s, which is short enough to count as a tap.
    auto tap = [this](DownButton* cursor) {
        cursor->OnPointerDown(e);
        selection->ManualUpdate(camera, 1.0f / 60.0f);
        selection->ManualUpdate(camera, 1.0f / 60.0f);
        cursor->OnPointerUp(e);
    };
    // Runs frames until the glide is over, but at most 120, or 2 s. A step that never finishes
    // then fails the next check instead of hanging the test.
    auto settle = [this] {
        for (int i = 0; i < 120 && selection->Stepping(); ++i)
            selection->ManualUpdate(camera, 1.0f / 60.0f);
    };
    tap(selection->leftCursor);
    EXPECT_TRUE(selection->Stepping());
    settle();
    EXPECT_FALSE(selection->Stepping());
    EXPECT_FLOAT_EQ(selection->Rotation(), selection->ItemRotation(1)) << "the second sword in the middle";
    // The second tap comes while the first glide is still under way. It has to count on from the
    // first one's target, so that index 1 becomes 3 and not 2.
    tap(selection->leftCursor);
    tap(selection->leftCursor);
    settle();
    EXPECT_FLOAT_EQ(selection->Rotation(), selection->ItemRotation(3));
    tap(selection->rightCursor);
    settle();
    EXPECT_FLOAT_EQ(selection->Rotation(), selection->ItemRotation(2));
    // At the last sword a further tap has no next item, so the wheel must stay at its end and also
    // let go of the cursor.
    selection->SetRotation(selection->ItemRotation(4), 0.0f);
    tap(selection->leftCursor);
    settle();
    EXPECT_FLOAT_EQ(selection->Rotation(), selection->ItemRotation(4)) << "the last sword stays";
    EXPECT_EQ(selection->Cursor(), 0);
}

// Held past a tap, a cursor only turns the wheel while it is down: no step follows the release.
TEST_F(SwordSelectionTest, AHeldCursorTurnsWhileHeldAndTakesNoStepAfter) {
    Start();
    selection->SetRotation(0.0f, 0.0f);
    selection->leftCursor->OnPointerDown(e);
    // Thirty frames make 0.5 s, which at 10 degrees per second is 5 degrees. The looser tolerance
    // leaves room for the rounding of thirty additions.
    for (int i = 0; i < 30; ++i)
        selection->ManualUpdate(camera, 1.0f / 60.0f);
    selection->leftCursor->OnPointerUp(e);
    EXPECT_FALSE(selection->Stepping());
    EXPECT_NEAR(selection->Rotation(), 5.0f, 1e-3f);
}

// The back key closes the screen as if nothing had been chosen: the equipped sword, no colour.
TEST_F(SwordSelectionTest, TheBackKeyChoosesTheEquippedSwordAndNoColour) {
    save.blades.insert("GreenBlade");
    save.swords.insert("Katana");
    save.using_ = "Katana";
    Start();
    // A colour is picked first, so that the back key has a choice to discard. That is why the
    // green blade had to be unlocked above.
    selection->colorItems[1]->button->OnPointerDown(e);
    ASSERT_EQ(selection->SelectedBladeMaterialName(), "GreenBlade");
    selection->ManualUpdate(camera, 1.0f / 60.0f);
    EXPECT_TRUE(selection->SelectedSwordName().empty()) << "no key, nothing closes";
    // The flag reports the back key for this frame. The input state is global, so it is reset
    // right after the update to keep the key from reaching other tests.
    Input::BeginFrame(true);
    selection->ManualUpdate(camera, 1.0f / 60.0f);
    Input::Reset();
    EXPECT_EQ(selection->SelectedSwordName(), "Katana");
    EXPECT_TRUE(selection->SelectedBladeMaterialName().empty());
}

TEST_F(SwordSelectionTest, LockedSwordsRefusePicksButTurnTheWheelWhenDragged) {
    Start();
    SwordSelectionItem* dagger = selection->items[1];
    // The Dagger is not in the save's set of swords. Its button is switched off as a result, which
    // refuses picks and still lets drags through.
    ASSERT_TRUE(dagger->Locked());
    EXPECT_FALSE(dagger->button->enabled);
    // Its blade shows the current colour; every other slot of the model is in the locked material.
    EXPECT_EQ(BladeName(*dagger->GetSword()), "BlueBlade");
    std::vector<MeshRenderer*> renderers;
    dagger->GetSword()->gameObject()->GetComponentsInChildren<MeshRenderer>(renderers, true);
    // Counts the slots that were checked, so that a model with nothing but blade slots cannot pass
    // the loop without testing anything.
    int lockedSlots = 0;
    for (MeshRenderer* r : renderers) {
        for (const MaterialPtr& m : r->sharedMaterials) {
            if (m->name != "BlueBlade") {
                EXPECT_EQ(m->name, "LockedCrystal") << r->gameObject()->name;
                ++lockedSlots;
            }
        }
    }
    EXPECT_GT(lockedSlots, 0);
    dagger->button->OnPointerDown(e);
    dagger->button->OnPointerClick(e);
    EXPECT_TRUE(selection->SelectedSwordName().empty());
    // 96 / 960 gives 0.1, with the sign turned round. Begin and move are both sent through the
    // item's button, which hands the drag on to the wheel.
    e.delta = {96.0f, 0.0f};
    dagger->button->OnBeginDrag(e);
    dagger->button->OnDrag(e);
    EXPECT_NEAR(selection->RotationSpeed(), -0.1f, 1e-5f) << "dragging right turns towards negative angles";

    SwordSelectionItem* first = selection->items[0];
    EXPECT_FALSE(first->Locked());
    // A sword is picked by press and click together. The drag above was on another button, so it
    // does not spoil this click.
    first->button->OnPointerDown(e);
    first->button->OnPointerClick(e);
    EXPECT_EQ(selection->SelectedSwordName(), "DefaultSword");
    EXPECT_TRUE(selection->Down());
}

TEST_F(SwordSelectionTest, AColourPickRecoloursEverySwordAndKeepsTheScreenOpen) {
    save.blades.insert("GreenBlade");
    Start();
    ColorSelectionItem* green = selection->colorItems[1];
    ASSERT_FALSE(green->Locked());
    // The press alone picks the colour. The sword name stays empty, and this is what keeps the
    // screen open, since only a chosen sword closes it.
    green->button->OnPointerDown(e);
    EXPECT_EQ(selection->SelectedBladeMaterialName(), "GreenBlade");
    EXPECT_TRUE(selection->SelectedSwordName().empty());
    EXPECT_EQ(BladeName(*selection->items[0]->GetSword()), "GreenBlade");
    // The Katana is not unlocked here, so this covers the locked case, in which the blade must
    // follow the colour while the rest of the model stays in the locked material.
    EXPECT_EQ(BladeName(*selection->items[2]->GetSword()), "GreenBlade")
        << "a locked sword's blade takes the picked colour too";
}

TEST_F(SwordSelectionTest, ALockedColourRefusesPicks) {
    Start();
    ColorSelectionItem* green = selection->colorItems[1];
    EXPECT_TRUE(green->Locked());
    // With only the blue blade unlocked, this press must leave no trace: no colour name is stored
    // and the swords keep the material given at the start.
    green->button->OnPointerDown(e);
    EXPECT_TRUE(selection->SelectedBladeMaterialName().empty());
    EXPECT_EQ(BladeName(*selection->items[0]->GetSword()), "BlueBlade");
}

}  // namespace

// The reward screen: the spin a finger adds through the grab sphere, the spin's damping, and the routine
// that shows the offered item until it is declined.
#include <gtest/gtest.h>

#include <cmath>

#include "UiTestScene.h"
#include "fighters/Crystal.h"
#include "fighters/Sword.h"
#include "platform/GameObject.h"
#include "platform/render/Material.h"
#include "platform/ui/RectTransform.h"
#include "ui/NewSwordUi.h"
#include "ui/RewardButton.h"

namespace {

// The ray runs at height 0.5 and meets the unit sphere at z = -sqrt(1 - 0.25) = -0.866, on the
// side facing the viewer. The speed is the drag as a share of 960 times the factor: 96 / 960 * 2 =
// 0.2.
TEST(NewSwordUiDragSpin, ARayThroughTheSphereSpinsAboutTheAxisAcrossTheGrabPointAndTheDrag) {
    // Looking along +z at a sphere of radius 1 at the origin, grabbing it just above its centre.
    Vec3 origin{0, 0.5f, -5};
    Vec3 spin = NewSwordUi::DragSpin(origin, {0, 0, 1}, {}, 1.0f, {96, 0}, 960.0f, 2.0f);
    // Grab point (0, 0.5, -0.866); drag to the right (1, 0, 0): axis along cross(h, n), normalised.
    Vec3 h{0, 0.5f, -std::sqrt(0.75f)};
    // The cross product is (0, -0.866, -0.5), already of length 1, so the expected spin is about
    // (0, -0.173, -0.1).
    Vec3 axis = Vec3::Cross(h, {1, 0, 0}).Normalized();
    EXPECT_NEAR(spin.x, axis.x * 0.2f, 1e-5f);
    EXPECT_NEAR(spin.y, axis.y * 0.2f, 1e-5f);
    EXPECT_NEAR(spin.z, axis.z * 0.2f, 1e-5f);
    EXPECT_NEAR(Vec3::Dot(spin, h), 0.0f, 1e-5f);
    // A longer step spins faster.
    Vec3 faster = NewSwordUi::DragSpin(origin, {0, 0, 1}, {}, 1.0f, {192, 0}, 960.0f, 2.0f);
    EXPECT_NEAR(faster.Magnitude(), 2.0f * spin.Magnitude(), 1e-5f);
}

TEST(NewSwordUiDragSpin, ARayThatMissesTheSphereAddsNoSpin) {
    // One ray passes 1.5 above the centre and the other 3 to the side, both outside the radius of
    // 1. The drag is not zero, so only the miss can make the result zero.
    for (Vec3 origin : {Vec3{0, 1.5f, -5}, Vec3{3, 0, -5}}) {
        Vec3 spin = NewSwordUi::DragSpin(origin, {0, 0, 1}, {}, 1.0f, {96, 40}, 960.0f, 1.0f);
        EXPECT_EQ(spin.SqrMagnitude(), 0.0f);
    }
    // A zero direction must give exactly zero. The equality would also fail on NaN, which dividing
    // by the length of that direction could produce.
    EXPECT_EQ(NewSwordUi::DragSpin({0, 0, -5}, {}, {}, 1.0f, {96, 0}, 960.0f, 1.0f).SqrMagnitude(), 0.0f)
        << "no direction, no ray";
}

// Builds a small reward screen from a template. The paths in it are resolved from the object that
// carries the screen, and the damping rates 2 and 16 set there are what the expected numbers of
// the spin test rest on.
class NewSwordUiTest : public UiTestScene {
protected:
    void SetUp() override {
        UiTestScene::SetUp();
        GameObject* root = Instantiate(R"({"name":"Reward","components":[{"type":"RectTransform"},
            {"type":"Canvas","renderMode":"WorldSpace"},
            {"type":"NewSwordUi","canvas":".","swordRoot":"Root","contentsRoot":"Contents","acceptButton":"Accept",
             "declineButton":"Decline","crystal":"Root/Crystal","rotationD":2,"rotationDownD":16}],
          "children":[{"name":"Contents","components":[{"type":"RectTransform"}]},
            {"name":"Root","components":[{"type":"RectTransform"}],
             "children":[{"template":"Crystals/Crystal","name":"Crystal"}]},
            {"name":"Accept","components":[{"type":"RectTransform"},{"type":"RewardButton"}]},
            {"name":"Decline","components":[{"type":"RectTransform"},{"type":"DownButton"}]}]})");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the screen
        // without checking it for null.
        ASSERT_NE(root, nullptr);
        screen = root->GetComponent<NewSwordUi>();
        ASSERT_NE(screen, nullptr);
    }
    NewSwordUi* screen = nullptr;
    PointerEventData e;
};

TEST_F(NewSwordUiTest, SpinDampsFasterWhileAFingerIsDownAndTurnsTheHolder) {
    Routine show = screen->CoShow(camera, nullptr, "", Material::Load("RedBlade"));
    show.Step(0.0f);
    screen->SetSwordAngularVelocity({0, 1, 0});
    // The damping factor is linear, 1 - rate * time: 1 - 2 * 0.1 = 0.8. An exponential decay would
    // give about 0.819 and fail the tolerance.
    screen->ManualUpdate(camera, 0.1f);
    EXPECT_NEAR(screen->SwordAngularVelocity().y, 0.8f, 1e-5f);
    screen->OnPointerDown(e);
    // With the finger down the rate is 16, so 0.05 s leaves 1 - 16 * 0.05 = 0.2 of the speed, and
    // 0.8 becomes 0.16.
    screen->ManualUpdate(camera, 0.05f);
    EXPECT_NEAR(screen->SwordAngularVelocity().y, 0.8f * 0.2f, 1e-5f);
    screen->OnPointerUp(e);
    const Quat& q = screen->SwordRotation();
    // Turning the holder must keep its quaternion at unit length; a drift here would add up over
    // the frames.
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    EXPECT_EQ(screen->swordRoot->transform()->localRotation().w, q.w);
    EXPECT_GT(Quat::Angle(q, Quat::AngleAxis(45.0f, Vec3::Forward())), 0.1f) << "the holder turned";
}

TEST_F(NewSwordUiTest, ABladeColourOfferShowsTheCrystalAndASwordOfferHidesIt) {
    Routine crystalOffer = screen->CoShow(camera, nullptr, "", Material::Load("RedBlade"));
    crystalOffer.Step(0.0f);
    EXPECT_TRUE(screen->crystal->gameObject()->activeSelf());
    EXPECT_EQ(screen->ShownSword(), nullptr);
    // The second routine starts on the same screen while the first has not ended, so the sword
    // offer itself has to hide the crystal that the colour offer left showing.
    Routine swordOffer = screen->CoShow(camera, nullptr, "Swords/Katana", Material::Load("GreenBlade"));
    swordOffer.Step(0.0f);
    ASSERT_NE(screen->ShownSword(), nullptr);
    EXPECT_FALSE(screen->crystal->gameObject()->activeSelf());
    EXPECT_EQ(screen->ShownSword()->transform()->localScale().x, screen->swordScale);
}

TEST_F(NewSwordUiTest, AnAcceptWithoutAGrantedRewardReturnsToBrowsingAndDeclineEndsTheScreen) {
    Routine show = screen->CoShow(camera, nullptr, "", Material::Load("RedBlade"));
    // Step returns false while the routine still has work and true once it has ended, so these
    // results tell whether the screen is still open.
    EXPECT_FALSE(show.Step(1.0f / 60));
    screen->OnDownAccept();  // no service: the advertisement grants nothing
    // An accept that grants nothing must neither end the routine nor block it. It goes on for two
    // more frames, and the later decline is still obeyed.
    EXPECT_FALSE(show.Step(1.0f / 60));
    EXPECT_FALSE(show.Step(1.0f / 60));
    EXPECT_FALSE(screen->Gotten());
    screen->OnDownDecline("");
    EXPECT_TRUE(show.Step(1.0f / 60));
    EXPECT_FALSE(screen->Gotten());
}

}  // namespace

// The overlay's pieces: the level number, the game's button, the finger animation and the black frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "UiTestScene.h"
#include "platform/GameObject.h"
#include "platform/input/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UiAtlas.h"
#include "ui/DownButton.h"
#include "ui/Instruction.h"
#include "ui/LevelIndexView.h"
#include "ui/MainUi.h"
#include "ui/RewardButton.h"
#include "ui/SwordIcon.h"

namespace {

// Holds a level number view with ten digit sprites and five digit positions. The position index
// counts from the units, so digits[0] is the rightmost digit.
class LevelIndexViewTest : public UiTestScene {
protected:
    void SetUp() override {
        UiTestScene::SetUp();
        GameObject* root = GameObject::Create("LevelIndex");
        view = root->AddComponent<LevelIndexView>();
        // The sprites are added in order of value, because the index in digitSprites is taken as
        // the digit it shows.
        for (int d = 0; d < 10; ++d)
            view->digitSprites.push_back(UiAtlas::Get().FindSprite("Digit" + std::to_string(d)));
        for (int p = 0; p < 5; ++p) {
            GameObject* o = GameObject::Create("D" + std::to_string(p), root->transform());
            o->AddComponent<RectTransform>();
            view->digits.push_back(o->AddComponent<Image>());
        }
        GameObject* label = GameObject::Create("Label", root->transform());
        label->AddComponent<RectTransform>();
        view->label = label->AddComponent<Image>();
    }
    // The digit shown at each position, units first; -1 where none shows.
    std::vector<int> Shown() const {
        // Turns the sprites back into numbers by comparing pointers. A position counts as shown
        // only if its image is enabled and its object is active; a shown image with a sprite from
        // outside the list also gives -1.
        std::vector<int> out;
        for (Image* image : view->digits) {
            bool on = image->enabled && image->gameObject()->activeSelf();
            int digit = -1;
            for (int d = 0; on && d < 10; ++d) {
                if (image->sprite == view->digitSprites[static_cast<size_t>(d)])
                    digit = d;
            }
            out.push_back(on ? digit : -1);
        }
        return out;
    }
    LevelIndexView* view = nullptr;
};

TEST_F(LevelIndexViewTest, ShowsDigitsWithoutLeadingZerosAndCapsAt99999) {
    struct Case {
        int value;
        std::vector<int> digits;
        int index;
    };
    // 120 is split from the units up into 0, 2, 1, and the two positions above stay off. Zero
    // still shows one digit, and 100000 is capped in the stored index as well as in the digits.
    for (const Case& c : {Case{7, {7, -1, -1, -1, -1}, 7}, Case{120, {0, 2, 1, -1, -1}, 120},
                          Case{100000, {9, 9, 9, 9, 9}, 99999}, Case{0, {0, -1, -1, -1, -1}, 0}}) {
        // The cases share one view, so their order matters: going from 99999 to 0 checks that four
        // positions in use are switched off again.
        view->Show(c.value);
        EXPECT_EQ(Shown(), c.digits) << c.value;
        EXPECT_EQ(view->Index(), c.index) << c.value;
        EXPECT_TRUE(view->label->enabled);
    }
}

TEST_F(LevelIndexViewTest, ShownDigitsTakeTheirSpriteSizeAndSitLeftToRight) {
    view->Show(120);
    const Sprite* one = view->digitSprites[1];
    // With 120 shown, position 2 holds the 1, so its width must be that of the "Digit1" sprite.
    EXPECT_EQ(view->digits[2]->rectTransform()->sizeDelta.x, one->size.x);
    float x2 = view->digits[2]->rectTransform()->anchoredPosition.x;
    float x1 = view->digits[1]->rectTransform()->anchoredPosition.x;
    float x0 = view->digits[0]->rectTransform()->anchoredPosition.x;
    float label = view->label->rectTransform()->anchoredPosition.x;
    // Reading from left to right gives the label, the hundreds, the tens and the units, so x grows
    // as the position index falls.
    EXPECT_LT(label, x2);
    EXPECT_LT(x2, x1);
    EXPECT_LT(x1, x0);
}

TEST_F(LevelIndexViewTest, HideDisablesDigitsAndLabelButKeepsTheirObjects) {
    view->Show(45);
    view->Hide();
    for (Image* image : view->digits)
        EXPECT_FALSE(image->enabled);
    EXPECT_FALSE(view->label->enabled);
    // Hiding goes through the enabled flags only. Code that looks just at activeSelf would still
    // take a hidden digit for a shown one.
    EXPECT_TRUE(view->digits[0]->gameObject()->activeSelf());
}

// Drives a button by calling its pointer handlers directly, without an event system. The begin,
// move and end callbacks share one counter, so a complete drag adds 3 to it.
class DownButtonTest : public UiTestScene {
protected:
    void SetUp() override {
        UiTestScene::SetUp();
        GameObject* o = GameObject::Create("Button");
        o->AddComponent<RectTransform>();
        graphic = o->AddComponent<Image>();
        // An unusual colour, so that a release that restores some default instead of the colour
        // found at the start is noticed.
        graphic->color = {0.2f, 0.4f, 0.6f, 1.0f};
        button = o->AddComponent<DownButton>();
        button->graphic = graphic;
        button->message = "go";
        button->ManualStart([this](const std::string& m) {
            ++fired;
            lastMessage = m;
        });
        button->DragCallback = [this](PointerEventData&) { ++drags; };
        button->BeginDragCallback = [this](PointerEventData&) { ++drags; };
        button->EndDragCallback = [this](PointerEventData&) { ++drags; };
        button->DownCallback = [this](PointerEventData&) { ++downs; };
    }
    void Press() { button->OnPointerDown(e); }
    void Drag() {
        button->OnBeginDrag(e);
        button->OnDrag(e);
        button->OnEndDrag(e);
    }
    // Sends the release and then the click of the same press, so a button that acts on both the
    // press and the click would be caught firing twice.
    void Release() {
        button->OnPointerUp(e);
        button->OnPointerClick(e);
    }

    PointerEventData e;
    Image* graphic = nullptr;
    DownButton* button = nullptr;
    int fired = 0, drags = 0, downs = 0;
    std::string lastMessage;
};

TEST_F(DownButtonTest, FiresOnceOnPressWithoutUseClick) {
    Press();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(lastMessage, "go");
    EXPECT_EQ(graphic->color, button->downColor);
    // The click that follows must not fire again, and the release puts the graphic's own colour
    // back.
    Release();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(graphic->color, (Color{0.2f, 0.4f, 0.6f, 1.0f}));
}

TEST_F(DownButtonTest, WithUseClickFiresOnClickOnlyWhenNoDragBeganAfterThePress) {
    button->useClick = true;
    Press();
    EXPECT_EQ(fired, 0);
    Release();
    EXPECT_EQ(fired, 1);
    Press();
    // Beginning a drag spoils the click of this press only. The count stays at 1 here and reaches
    // 2 after the next press, which clears the mark.
    Drag();
    Release();
    EXPECT_EQ(fired, 1) << "a dragged press is no click";
    Press();
    Release();
    EXPECT_EQ(fired, 2) << "the next press starts undragged";
}

// Disabling stops the press callback, the message and the colour change, but not the drag
// callbacks. The selection wheel relies on this: a locked sword has a disabled button and can
// still be dragged.
TEST_F(DownButtonTest, DisabledButtonIgnoresPressReleaseAndClickButPassesDrags) {
    button->useClick = true;
    button->enabled = false;
    Press();
    Release();
    Drag();
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(downs, 0);
    EXPECT_EQ(drags, 3);
    EXPECT_EQ(graphic->color, (Color{0.2f, 0.4f, 0.6f, 1.0f}));
}

// The activity of the object gates only the message. The down callback still runs, so a listener
// there cannot take it as proof that the button fired.
TEST_F(DownButtonTest, DoesNotFireWhileItsObjectIsInactive) {
    button->gameObject()->SetActive(false);
    Press();
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(downs, 1);
}

class InstructionTest : public UiTestScene {};

TEST_F(InstructionTest, SweepEasesOutFadesAndRestartsEveryMoveDuration) {
    GameObject* root = GameObject::Create("Instruction");
    auto* instruction = root->AddComponent<Oxnar::HyperCasual::Instruction>();
    GameObject* finger = GameObject::Create("Finger", root->transform());
    finger->AddComponent<RectTransform>();
    instruction->fingerImage = finger->AddComponent<Image>();
    instruction->root = root;
    instruction->start = {0, 0};
    instruction->end = {100, 50};
    instruction->moveDuration = 2.0f;
    // Hidden first, so that a full second of updates shows that the clock stands still and a later
    // Show starts from the beginning of the sweep.
    instruction->Hide();
    instruction->ManualUpdate(1.0f);
    EXPECT_FLOAT_EQ(instruction->Time(), 0.0f) << "no time passes while hidden";
    instruction->Show();
    RectTransform* r = instruction->fingerImage->rectTransform();
    EXPECT_FLOAT_EQ(r->anchoredPosition.x, 0.0f);
    EXPECT_FLOAT_EQ(instruction->fingerImage->color.a, 1.0f);
    // Time runs to t = 1 / 2 = 0.5 and the eased share is 1 - (1 - t)^2 = 0.75, which puts the
    // finger at (75, 37.5) on the way to (100, 50). The opacity is what remains, 0.25.
    instruction->ManualUpdate(1.0f);  // half way in time: e = 1 - 0.25
    EXPECT_NEAR(r->anchoredPosition.x, 75.0f, 1e-4f);
    EXPECT_NEAR(r->anchoredPosition.y, 37.5f, 1e-4f);
    EXPECT_NEAR(instruction->fingerImage->color.a, 0.25f, 1e-5f);
    // Both updates together make 2 s, equal to moveDuration, so the time wraps to 0 instead of
    // resting at the end, where the finger would be invisible.
    instruction->ManualUpdate(1.0f);  // exactly one sweep: back at the start, opaque
    EXPECT_NEAR(r->anchoredPosition.x, 0.0f, 1e-4f);
    EXPECT_NEAR(instruction->fingerImage->color.a, 1.0f, 1e-5f);
}

class MainUiTest : public UiTestScene {};

TEST_F(MainUiTest, BlackFrameFadesTowardsOpaqueAndEveryShowRestartsFromTransparent) {
    GameObject* root = GameObject::Create("MainUi");
    auto* ui = root->AddComponent<MainUi>();
    GameObject* frame = GameObject::Create("BlackFrame", root->transform());
    frame->AddComponent<RectTransform>();
    ui->blackFrame = frame->AddComponent<Image>();
    // The alpha starts at 1, so ShowBlackFrame has to clear it itself. The small red part shows
    // that the fade changes the alpha and leaves the colour alone.
    ui->blackFrame->color = {0.1f, 0.0f, 0.0f, 1.0f};
    ui->blackFrameSpeed = 2.0f;
    ui->ManualStart(nullptr);
    EXPECT_FALSE(ui->blackFrame->enabled);
    ui->ShowBlackFrame();
    EXPECT_FLOAT_EQ(ui->BlackFrameAlpha(), 0.0f);
    // Each update covers speed * time = 2 * 0.25 = 0.5 of the distance still left to opaque: 0 to
    // 0.5, then 0.5 to 0.75. A linear fade would already be at 1 after the second one.
    ui->ManualUpdate(0.25f);
    EXPECT_FLOAT_EQ(ui->BlackFrameAlpha(), 0.5f);
    ui->ManualUpdate(0.25f);
    EXPECT_FLOAT_EQ(ui->BlackFrameAlpha(), 0.75f);
    EXPECT_FLOAT_EQ(ui->blackFrame->color.r, 0.1f);
    // Showing the frame again in the middle of a fade starts over from transparent; it does not go
    // on from 0.75.
    ui->ShowBlackFrame();
    EXPECT_FLOAT_EQ(ui->BlackFrameAlpha(), 0.0f);
    ui->HideBlackFrame();
    ui->ManualUpdate(0.25f);
    EXPECT_FLOAT_EQ(ui->BlackFrameAlpha(), 0.0f) << "a hidden frame does not fade";
}

// Builds a reward button whose three images have known colours. The callback given to ManualStart
// counts only the presses that the button accepts.
class RewardButtonTest : public UiTestScene {
protected:
    void SetUp() override {
        UiTestScene::SetUp();
        GameObject* o = GameObject::Create("Accept");
        button = o->AddComponent<Oxnar::HyperCasual::RewardButton>();
        button->baseImage = AddImage(o, "Base", {0, 0.8f, 0.2f, 1});
        button->movieIcon = AddImage(o, "Movie", {1, 1, 1, 1});
        button->loadingIcon = AddImage(o, "Spinner", {1, 1, 1, 1});
        button->inactiveColorTint = {0.5f, 0.5f, 0.5f, 1};
        button->ManualStart([this] { ++downs; }, false, "", nullptr);
    }
    // Makes a child object under the parent and returns its image. The RectTransform is there
    // because the button's pictures are interface elements.
    static Image* AddImage(GameObject* parent, const char* name, Color c) {
        GameObject* o = GameObject::Create(name, parent->transform());
        o->AddComponent<RectTransform>();
        Image* image = o->AddComponent<Image>();
        image->color = c;
        return image;
    }
    PointerEventData e;
    Oxnar::HyperCasual::RewardButton* button = nullptr;
    int downs = 0;
};

TEST_F(RewardButtonTest, RefusesPressesAndSpinsWhileTheAdIsNotReady) {
    // The first argument says whether the advertisement is ready. While it is not, a press does
    // not reach the callback and the spinner is shown.
    button->ManualUpdate(false, 0.25f);
    button->OnPointerDown(e);
    EXPECT_EQ(downs, 0);
    EXPECT_TRUE(button->loadingIcon->enabled);
    // The tint replaces the colour and is not multiplied with it: multiplying would give (0, 0.4,
    // 0.1) instead of the tint itself.
    EXPECT_EQ(button->baseImage->color, button->inactiveColorTint);
    float angle = Quat::Angle(button->loadingIcon->transform()->localRotation(), Quat::Identity());
    // A quarter of a second turns the spinner 90 degrees, one full turn per second. The angle has
    // no sign, so the direction is left open.
    EXPECT_NEAR(angle, 90.0f, 0.01f);
    button->ManualUpdate(true, 0.25f);
    EXPECT_FALSE(button->loadingIcon->enabled);
    // Getting the first colour back means that the button must have kept it before tinting.
    EXPECT_EQ(button->baseImage->color, (Color{0, 0.8f, 0.2f, 1}));
}

TEST_F(RewardButtonTest, AnAcceptedPressHoldsTheButtonInactiveUntilReset) {
    button->ManualUpdate(true, 0.1f);
    button->OnPointerDown(e);
    // The second press comes before any Reset and is swallowed, so one offer cannot start two
    // advertisements.
    button->OnPointerDown(e);
    EXPECT_EQ(downs, 1);
    EXPECT_TRUE(button->Pressed());
    button->ManualUpdate(true, 0.1f);
    // A pressed button stays tinted even though the advertisement is ready. It shows no spinner,
    // since that belongs to waiting for the advertisement.
    EXPECT_EQ(button->movieIcon->color, button->inactiveColorTint);
    EXPECT_FALSE(button->loadingIcon->enabled);
    button->Reset();
    button->ManualUpdate(true, 0.1f);
    button->OnPointerDown(e);
    EXPECT_EQ(downs, 2);
}

}  // namespace

namespace {

// The sword-select button's picture of a sword template: one bar per box and one disc per sphere, the blade
// in the blade material's look (with a glow behind it), the length fitted; the same sword again changes
// nothing, and a template that cannot be read leaves the last picture.
TEST_F(MainUiTest, TheSwordIconDrawsTheTemplatesPartsWithTheBladeInItsColour) {
    GameObject* obj = GameObject::Create("Icon");
    obj->AddComponent<RectTransform>();
    SwordIcon* icon = obj->AddComponent<SwordIcon>();
    icon->length = 120.0f;
    const MaterialPtr green = Material::Load("GreenBlade");
    icon->Show("Swords/Rapier", green);  // a box hilt, a sphere guard, a box blade
    // Collects the images again on each call, inactive ones included, so that a later call can be
    // compared with the first.
    auto parts = [obj] {
        std::vector<Image*> out;
        obj->GetComponentsInChildren<Image>(out, true);
        return out;
    };
    std::vector<Image*> shown = parts();
    ASSERT_EQ(shown.size(), 4u) << "three parts and the blade's glow";
    int discs = 0, blades = 0;
    float low = 1e9f, high = -1e9f;
    for (Image* image : shown) {
        // The rect is measured from the part's own pivot, so the anchored position is added to
        // bring all parts onto one vertical axis before taking the extremes.
        const Rect r = image->rectTransform()->rect();
        const float y = image->rectTransform()->anchoredPosition.y;
        // The glow is left out, because the fitted length and the count of blade-coloured parts
        // concern only the sword's own parts.
        if (image->sprite && image->sprite->name == "Glow")
            continue;
        low = std::min(low, y + r.yMin());
        high = std::max(high, y + r.yMax());
        discs += image->sprite && image->sprite->name == "Circle" ? 1 : 0;
        const Color c = SwordIcon::IconColor(*green);
        // Only red, green and blue are compared, so the blade may have an alpha of its own.
        blades += image->color.r == c.r && image->color.g == c.g && image->color.b == c.b ? 1 : 0;
    }
    EXPECT_EQ(discs, 1);
    EXPECT_EQ(blades, 1);
    EXPECT_NEAR(high - low, 120.0f, 0.5f);
    icon->Show("Swords/Rapier", green);
    // The vectors hold pointers, so this asks for the very same image objects. Rebuilding an equal
    // picture would fail.
    EXPECT_EQ(parts(), shown) << "the same sword keeps its picture";
    icon->Show("Swords/NoSuchSword", green);
    EXPECT_EQ(icon->ShownPrefab(), "Swords/Rapier");
}

}  // namespace

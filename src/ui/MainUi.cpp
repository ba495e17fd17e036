/*
 * Passes the game's requests on to the overlay's elements and records them in its own flags. Each
 * element is optional, so a request still updates the recorded state when there is nothing to
 * draw. ManualStart sets the opening state and hands the button its handler; after that
 * ManualUpdate must run each frame to fade the black frame and move the instruction's finger.
 */
#include "ui/MainUi.h"

#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/DownButton.h"
#include "ui/Instruction.h"
#include "ui/LevelIndexView.h"
#include "ui/SwordIcon.h"

void MainUi::Configure(FieldReader& fields) {
    fields.Read("blackFrameSpeed", blackFrameSpeed);
    fields.ReadObject("viewRoot", viewRoot);
    fields.ReadRef("levelComplete", levelComplete);
    fields.ReadRef("levelFailed", levelFailed);
    fields.ReadRef("swordIcon", swordIcon);
    fields.ReadRef("debugText", debugText);
    fields.ReadRef("blackFrame", blackFrame);
    fields.ReadRef("swordSelectButton", swordSelectButton);
    fields.ReadRef("levelIndexView", levelIndexView);
    fields.ReadRef("instruction", instruction);
}

void MainUi::ManualStart(std::function<void(const std::string&)> onSwordSelectButtonDown) {
    Show();
    HideBlackFrame();
    HideInstruction();
    if (levelIndexView)
        levelIndexView->Hide();
    if (swordSelectButton)
        swordSelectButton->ManualStart(std::move(onSwordSelectButtonDown));
}

void MainUi::ManualUpdate(float deltaTime) {
    UpdateBlackFrame(deltaTime);
    if (instruction)
        instruction->ManualUpdate(deltaTime);
}

// The frame closes in on full opacity: each frame it covers the same share of what is left.
void MainUi::UpdateBlackFrame(float deltaTime) {
    // Fading goes on only while the frame is enabled, so HideBlackFrame also stops it.
    if (!blackFrame || !blackFrame->enabled)
        return;
    float a = blackFrame->color.a;
    // At speed 1 with steps of 0.1 seconds, alpha goes 0, 0.1, 0.19, 0.271, slowing as it nears 1.
    blackFrame->SetAlpha(a + (1.0f - a) * deltaTime * blackFrameSpeed);
}

float MainUi::BlackFrameAlpha() const {
    // Hiding the frame does not clear its alpha, so this can be above 0 while the frame is hidden;
    // BlackFrameShown tells whether it is up.
    return blackFrame ? blackFrame->color.a : 0.0f;
}

void MainUi::Show() {
    shown_ = true;
    if (viewRoot)
        viewRoot->SetActive(true);
}

// Switches the root alone: the elements keep their own state and come back unchanged with the next
// Show.
void MainUi::Hide() {
    shown_ = false;
    if (viewRoot)
        viewRoot->SetActive(false);
}

void MainUi::ShowBlackFrame() {
    blackFrameShown_ = true;
    if (levelFailed)
        levelFailed->Show();
    if (!blackFrame)
        return;
    // Cleared before the frame is enabled, so each showing fades in from fully transparent instead
    // of from the last alpha.
    blackFrame->SetAlpha(0.0f);
    blackFrame->enabled = true;
}

void MainUi::HideBlackFrame() {
    blackFrameShown_ = false;
    if (levelFailed)
        levelFailed->Hide();
    if (blackFrame)
        blackFrame->enabled = false;
}

void MainUi::ShowLevelIndex(int index) {
    // Keeps the number as given, while the view limits what it draws to its own range.
    levelNumber_ = index;
    if (levelIndexView)
        levelIndexView->Show(index);
}

void MainUi::ShowInstruction() {
    instructionShown_ = true;
    if (instruction)
        instruction->Show();
}

void MainUi::HideInstruction() {
    instructionShown_ = false;
    if (instruction)
        instruction->Hide();
}

void MainUi::ShowSwordSelectButton() {
    swordSelectButtonShown_ = true;
    if (swordSelectButton)
        swordSelectButton->gameObject()->SetActive(true);
}

void MainUi::ShowEquippedSword(const std::string& swordPrefab, const MaterialPtr& bladeMaterial) {
    if (swordIcon)
        swordIcon->Show(swordPrefab, bladeMaterial);
}

void MainUi::HideSwordSelectButton() {
    swordSelectButtonShown_ = false;
    if (swordSelectButton)
        swordSelectButton->gameObject()->SetActive(false);
}

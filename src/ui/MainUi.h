#pragma once

#include <functional>
#include <string>

#include "platform/Component.h"
#include "platform/render/Material.h"
#include "ui/LevelComplete.h"

class DownButton;
class GameObject;
class Image;
class LevelIndexView;
class SwordIcon;
class Text;
namespace Oxnar::HyperCasual {
class Instruction;
}

// The in-game overlay: level number, sword-select button (drawn with the equipped sword), instruction,
// level-complete picture, and the black frame with the level-failed picture over it. It also remembers what
// it was asked to show, so it reads the same with or without its elements (tests and tools run it bare).
class MainUi : public Component {
public:
    float blackFrameSpeed = 1.0f;
    GameObject* viewRoot = nullptr;
    Oxnar::HyperCasual::LevelComplete* levelComplete = nullptr;
    // Optional: the loss banner, shown and hidden with the black frame.
    Oxnar::HyperCasual::LevelComplete* levelFailed = nullptr;
    Text* debugText = nullptr;
    Image* blackFrame = nullptr;
    DownButton* swordSelectButton = nullptr;
    LevelIndexView* levelIndexView = nullptr;
    // Optional: the equipped sword drawn on the sword-select button.
    SwordIcon* swordIcon = nullptr;
    Oxnar::HyperCasual::Instruction* instruction = nullptr;

    void ManualStart(std::function<void(const std::string&)> onSwordSelectButtonDown);
    void ManualUpdate(float deltaTime);

    void Show();
    void Hide();
    void ShowBlackFrame();
    void HideBlackFrame();
    void ShowLevelIndex(int index);
    void ShowInstruction();
    void HideInstruction();
    void ShowSwordSelectButton();
    void HideSwordSelectButton();
    // Draws the sword template at swordPrefab in bladeMaterial on the sword-select button.
    void ShowEquippedSword(const std::string& swordPrefab, const MaterialPtr& bladeMaterial);

    // The scene's picture, or a stand-in without one.
    Oxnar::HyperCasual::LevelComplete& LevelComplete() { return levelComplete ? *levelComplete : standIn_; }
    bool LevelFailedShown() const { return levelFailed && levelFailed->IsShown(); }

    bool Shown() const { return shown_; }
    bool SwordSelectButtonShown() const { return swordSelectButtonShown_; }
    bool InstructionShown() const { return instructionShown_; }
    bool BlackFrameShown() const { return blackFrameShown_; }
    // The black frame's current alpha (0 without a frame).
    float BlackFrameAlpha() const;
    // The number last shown.
    int LevelNumber() const { return levelNumber_; }

    // Fields: blackFrameSpeed, viewRoot (object path), levelComplete, levelFailed, debugText, blackFrame,
    // swordSelectButton, swordIcon, levelIndexView, instruction (object paths with those components).
    void Configure(FieldReader& fields) override;

private:
    void UpdateBlackFrame(float deltaTime);

    Oxnar::HyperCasual::LevelComplete standIn_;
    bool shown_ = false;
    bool swordSelectButtonShown_ = false;
    bool instructionShown_ = false;
    bool blackFrameShown_ = false;
    int levelNumber_ = 0;
};

#pragma once

#include <functional>
#include <string>

#include "platform/Component.h"

// The in-game overlay: level number, sword-select button, instruction, level-complete picture and black
// frame. This holds the show/hide state the level loop drives; the drawn elements hang off it.
class MainUi : public Component {
public:
    class LevelCompleteView {
    public:
        void Show() { shown_ = true; }
        void Hide() { shown_ = false; }
        bool IsShown() const { return shown_; }

    private:
        bool shown_ = false;
    };

    void ManualStart(std::function<void(const std::string&)> onSwordSelectButtonDown);
    void ManualUpdate(float deltaTime) { (void)deltaTime; }

    void ShowSwordSelectButton() { swordSelectButtonShown_ = true; }
    void HideSwordSelectButton() { swordSelectButtonShown_ = false; }
    void ShowInstruction() { instructionShown_ = true; }
    void HideInstruction() { instructionShown_ = false; }
    void ShowBlackFrame() { blackFrameShown_ = true; }
    void HideBlackFrame() { blackFrameShown_ = false; }
    void ShowLevelIndex(int number) { levelNumber_ = number; }

    LevelCompleteView& LevelComplete() { return levelComplete_; }
    bool SwordSelectButtonShown() const { return swordSelectButtonShown_; }
    bool InstructionShown() const { return instructionShown_; }
    bool BlackFrameShown() const { return blackFrameShown_; }
    int LevelNumber() const { return levelNumber_; }

private:
    std::function<void(const std::string&)> onSwordSelectButtonDown_;
    LevelCompleteView levelComplete_;
    bool swordSelectButtonShown_ = false;
    bool instructionShown_ = false;
    bool blackFrameShown_ = false;
    int levelNumber_ = 0;
};

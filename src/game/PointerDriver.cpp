#include "game/PointerDriver.h"

#include "game/Main.h"

void PointerDriver::Step(const Main& main, bool& pointerDown, Vec2& position) {
    bool drawingNewLevel =
        main.state() == Main::State::Drawing && main.level() && main.levelsFinished() != levelsSeen_;
    switch (phase_) {
        case Phase::WaitingForLevel:
        case Phase::Done:
            if (drawingNewLevel) {
                levelsSeen_ = main.levelsFinished();
                phase_ = Phase::Waiting;
                frames_ = 0;
            }
            pointerDown = false;
            return;
        case Phase::Waiting:
            if (++frames_ < waitFrames_)
                return;
            phase_ = Phase::Drawing;
            next_ = 0;
            if (stroke_.empty()) {
                phase_ = Phase::Done;  // an empty stroke never presses: the level stays in its drawing phase
                return;
            }
            [[fallthrough]];
        case Phase::Drawing:
            if (next_ < stroke_.size()) {
                position = stroke_[next_++];
                pointerDown = true;
            } else {
                pointerDown = false;
                phase_ = Phase::Done;
            }
            return;
    }
}

#pragma once

#include <string>

#include "platform/Component.h"

class Graphic;

namespace Oxnar::HyperCasual {

// The level-complete picture. The picture may be made of several graphics (a banner with its caption):
// every graphic on the picture's object and below it shows and hides together. Hidden when created. When
// it has a sound, the sound plays each time the picture appears.
class LevelComplete : public Component {
public:
    Graphic* image = nullptr;
    std::string soundName;

    void Show();
    void Hide() { SetShown(false); }
    bool IsShown() const { return shown_; }

    // Fields: image (object path with a Graphic), soundName.
    void Configure(FieldReader& fields) override;
    // Hidden; its sound starts loading, so it plays the moment the picture first appears.
    void OnCreated() override;

private:
    void SetShown(bool shown);
    bool shown_ = false;
};

}  // namespace Oxnar::HyperCasual

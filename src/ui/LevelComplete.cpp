/*
 * Shows or hides a picture by switching its graphics on and off together, and plays its sound on
 * the change from hidden to shown. The state is kept even without an image.
 */
#include "ui/LevelComplete.h"

#include <vector>

#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/ui/Graphic.h"
#include "sound/SoundManager.h"

namespace Oxnar::HyperCasual {

void LevelComplete::Configure(FieldReader& fields) {
    fields.ReadRef("image", image);
    fields.Read("soundName", soundName);
}

void LevelComplete::OnCreated() {
    Hide();
    if (SoundManager* sound = SoundManager::Instance(); sound && !soundName.empty())
        sound->Preload(soundName);
}

void LevelComplete::Show() {
    // A repeated Show while the picture is up stays silent; Hide arms the sound again.
    if (!shown_ && !soundName.empty()) {
        if (SoundManager* sound = SoundManager::Instance())
            sound->PlaySe(soundName);
    }
    SetShown(true);
}

void LevelComplete::SetShown(bool shown) {
    shown_ = shown;
    if (!image)
        return;
    // Kept between calls to reuse its storage, hence the clear before each search.
    static thread_local std::vector<Graphic*> graphics;
    graphics.clear();
    image->gameObject()->GetComponentsInChildren<Graphic>(graphics, true);
    for (Graphic* g : graphics)
        g->enabled = shown;
}

}  // namespace Oxnar::HyperCasual

/*
 * Fills the environment scene's background switch and colour from its fields.
 */
#include "game/EnvScene.h"

#include "platform/FieldReader.h"

void EnvScene::Configure(FieldReader& fields) {
    fields.Read("useBackgroundColor", useBackgroundColor);
    fields.Read("backgroundColor", backgroundColor);
}

#include "game/GameComponents.h"

#include "fighters/Level.h"
#include "fighters/Player.h"
#include "game/EnvScene.h"
#include "game/Main.h"
#include "locus/LocusDrawer.h"
#include "platform/ComponentRegistry.h"
#include "platform/render/RenderComponents.h"
#include "sound/SoundComponents.h"
#include "services/SystemService.h"
#include "ui/FullScreenInputHandler.h"
#include "ui/MainUi.h"

void RegisterGameComponents() {
    RegisterRenderComponents();
    RegisterSoundComponents();
    ComponentRegistry::Register<Main>("Main");
    ComponentRegistry::Register<EnvScene>("EnvScene");
    ComponentRegistry::Register<MainUi>("MainUi");
    ComponentRegistry::Register<LocusDrawer>("LocusDrawer");
    ComponentRegistry::Register<Level>("Level");
    ComponentRegistry::Register<Player>("Player");
    ComponentRegistry::Register<Oxnar::HyperCasual::SystemService>("SystemService");
    ComponentRegistry::Register<Oxnar::FullScreenInputHandler>("FullScreenInputHandler");
}

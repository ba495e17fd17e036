/*
 * Registers the game's component types with ComponentRegistry, in part through helpers that belong
 * to the modules and in part directly under a name. A new component class of the game needs its
 * entry here or in one of those helpers.
 */
#include "game/GameComponents.h"

#include "fighters/FighterComponents.h"
#include "fighters/Level.h"
#include "fighters/Player.h"
#include "game/EnvScene.h"
#include "game/Main.h"
#include "locus/LocusComponents.h"
#include "platform/ComponentRegistry.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/render/RenderComponents.h"
#include "platform/sdk/SdkComponents.h"
#include "services/AdComponents.h"
#include "services/SystemService.h"
#include "sound/SoundComponents.h"
#include "ui/FullScreenInputHandler.h"
#include "ui/UiScreenComponents.h"

void RegisterGameComponents() {
    RegisterRenderComponents();
    RegisterSoundComponents();
    RegisterPhysicsComponents();
    RegisterFighterComponents();
    RegisterLocusComponents();
    ComponentRegistry::Register<Main>("Main");
    ComponentRegistry::Register<EnvScene>("EnvScene");
    RegisterUiScreenComponents();
    RegisterAdComponents();
    RegisterSdkComponents();
    // The registered name is a string of its own, without the namespace, so renaming the class in
    // C++ leaves it unchanged.
    ComponentRegistry::Register<Oxnar::HyperCasual::SystemService>("SystemService");
    ComponentRegistry::Register<Oxnar::FullScreenInputHandler>("FullScreenInputHandler");
}

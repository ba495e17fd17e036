/*
 * Enters the fighter, level, effect and debug panel types in the component registry, each under a
 * text name that templates use. The body and equipment types come in through a call to their own
 * function.
 */
#include "fighters/FighterComponents.h"

#include "fighters/AdditiveDebugMenu.h"
#include "fighters/BloodEffect.h"
#include "fighters/BodyMaterialSet.h"
#include "fighters/FighterEquipmentComponents.h"
#include "fighters/Ground.h"
#include "fighters/Level.h"
#include "fighters/ParticleEffect.h"
#include "fighters/Player.h"
#include "platform/ComponentRegistry.h"
#include "platform/render/ParticleSystem.h"

void RegisterFighterComponents() {
    // This call already covers the equipment types, so a caller of this function need not register
    // them separately.
    RegisterFighterEquipmentComponents();
    ComponentRegistry::Register<Player>("Player");
    ComponentRegistry::Register<Level>("Level");
    ComponentRegistry::Register<Ground>("Ground");
    ComponentRegistry::Register<ParticleEffect>("ParticleEffect");
    // The effect templates carry the particles their ParticleEffect plays.
    ComponentRegistry::Register<ParticleSystem>("ParticleSystem");
    ComponentRegistry::Register<BloodEffect>("BloodEffect");
    ComponentRegistry::Register<BodyMaterialSet>("BodyMaterialSet");
    ComponentRegistry::Register<AdditiveDebugMenu>("AdditiveDebugMenu");
}

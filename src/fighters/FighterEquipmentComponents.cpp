/*
 * Enters the body and equipment types in the component registry, each under its class name as
 * text. RegisterFighterComponents calls this as its first step.
 */
#include "fighters/FighterEquipmentComponents.h"

#include "fighters/BladeMaterialHolder.h"
#include "fighters/Crystal.h"
#include "fighters/Helmet.h"
#include "fighters/Man.h"
#include "fighters/Sword.h"
#include "fighters/SwordBlade.h"
#include "fighters/SwordHand.h"
#include "platform/ComponentRegistry.h"

void RegisterFighterEquipmentComponents() {
    // The text is the key, so it must stay as content spells it even if the class is renamed.
    ComponentRegistry::Register<Man>("Man");
    ComponentRegistry::Register<Sword>("Sword");
    ComponentRegistry::Register<SwordBlade>("SwordBlade");
    ComponentRegistry::Register<SwordHand>("SwordHand");
    ComponentRegistry::Register<Helmet>("Helmet");
    ComponentRegistry::Register<Crystal>("Crystal");
    ComponentRegistry::Register<BladeMaterialHolder>("BladeMaterialHolder");
}

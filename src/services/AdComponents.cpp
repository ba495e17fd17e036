/*
 * Ties five service classes to their names in the component registry; the names leave out the
 * namespaces, so classes of Oxnar and Oxnar::HyperCasual stand side by side in one flat list.
 */
#include "services/AdComponents.h"

#include "platform/ComponentRegistry.h"
#include "services/AdService.h"
#include "services/DebugMenuBase.h"
#include "services/GdprDialog.h"
#include "services/HiddenCommand.h"
#include "services/ScalabilityAdWrapper.h"

void RegisterAdComponents() {
    ComponentRegistry::Register<Oxnar::HyperCasual::AdService>("AdService");
    ComponentRegistry::Register<Oxnar::ScalabilityAdWrapper>("ScalabilityAdWrapper");
    ComponentRegistry::Register<Oxnar::HiddenCommand>("HiddenCommand");
    ComponentRegistry::Register<Oxnar::HyperCasual::GdprDialog>("GdprDialog");
    ComponentRegistry::Register<Oxnar::DebugMenuBase>("DebugMenuBase");
}

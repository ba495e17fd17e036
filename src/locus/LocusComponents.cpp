/*
 * Binds two component classes to their string names when called, not at static initialisation.
 */
#include "locus/LocusComponents.h"

#include "locus/LocusDrawer.h"
#include "locus/SwordTrajectory.h"
#include "platform/ComponentRegistry.h"

void RegisterLocusComponents() {
    ComponentRegistry::Register<LocusDrawer>("LocusDrawer");
    ComponentRegistry::Register<SwordTrajectory>("SwordTrajectory");
}

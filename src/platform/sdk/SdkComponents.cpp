/*
 * Makes LocalAdScreen creatable by its name through the component registry.
 */
#include "platform/sdk/SdkComponents.h"

#include "platform/ComponentRegistry.h"
#include "platform/sdk/LocalAdScreen.h"

void RegisterSdkComponents() {
    ComponentRegistry::Register<LocalAdScreen>("LocalAdScreen");
}

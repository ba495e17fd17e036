/*
 * Ties component names to their classes in the registry, so the string given here is the name each
 * class is registered under.
 */
#include "platform/render/RenderComponents.h"

#include "platform/ComponentRegistry.h"
#include "platform/render/Bloom.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/UiComponents.h"

void RegisterRenderComponents() {
    ComponentRegistry::Register<Camera>("Camera");
    ComponentRegistry::Register<Bloom>("Bloom");
    ComponentRegistry::Register<MeshRenderer>("MeshRenderer");
    ComponentRegistry::Register<LineRenderer>("LineRenderer");
    ComponentRegistry::Register<MeshFilter>("MeshFilter");
    ComponentRegistry::Register<ParticleSystem>("ParticleSystem");
    // The user-interface components are registered from here as well, so a caller of this function
    // needs no separate call for them.
    RegisterUiComponents();
}

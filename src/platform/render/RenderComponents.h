#pragma once

// Registers the rendering components (Camera, MeshRenderer, MeshFilter, LineRenderer, ParticleSystem) and
// the user-interface components (RegisterUiComponents) with the component registry under their class names.
// Safe to call more than once.
void RegisterRenderComponents();

#pragma once

// Registers the rendering components (Camera, MeshRenderer, MeshFilter, LineRenderer) with the component
// registry under their class names. Safe to call more than once.
void RegisterRenderComponents();

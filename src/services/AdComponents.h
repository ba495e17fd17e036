#pragma once

// Registers the service components for templates: "AdService", "ScalabilityAdWrapper", "HiddenCommand", the
// consent dialog "GdprDialog" and the debug menu "DebugMenuBase".
void RegisterAdComponents();

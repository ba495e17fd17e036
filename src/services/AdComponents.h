#pragma once

// Registers the service components for templates: "AdService", "ScalabilityAdWrapper", "HiddenCommand" and
// the consent dialog "GdprDialog".
void RegisterAdComponents();

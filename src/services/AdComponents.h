#pragma once

// Registers the advertising components for templates: "AdService", "ScalabilityAdWrapper", "HiddenCommand".
void RegisterAdComponents();

#pragma once

// Registers the SDK stand-ins' scene components for templates: "LocalAdScreen". Safe to call more than once.
void RegisterSdkComponents();

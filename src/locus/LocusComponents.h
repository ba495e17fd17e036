#pragma once

// Registers the stroke and locus layer's components ("LocusDrawer", "SwordTrajectory") with the component
// registry, so templates can name them.
void RegisterLocusComponents();

#pragma once

// Registers the sound layer's components (SoundManager) with the template loader; the game calls it once at
// start-up, before the main scene is instantiated.
void RegisterSoundComponents();

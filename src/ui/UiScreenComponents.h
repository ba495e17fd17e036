#pragma once

// Registers the game's screens and their pieces (overlay, buttons, selection wheel, reward screen) with the
// component registry under their class names. Safe to call more than once.
void RegisterUiScreenComponents();

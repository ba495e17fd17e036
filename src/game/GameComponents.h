#pragma once

// Registers every component type the game's templates and scenes may name. Call once before loading content.
void RegisterGameComponents();

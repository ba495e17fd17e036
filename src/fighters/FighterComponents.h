#pragma once

// Registers the fighter and level component types (Player, Level, Ground, ParticleEffect, BloodEffect), the
// debug menu's kill-enemy panel (AdditiveDebugMenu) and those of the body and equipment for templates. Call
// once before loading content.
void RegisterFighterComponents();

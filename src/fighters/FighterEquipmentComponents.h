#pragma once

// Registers the body and equipment component types (Man, Sword, SwordBlade, SwordHand, Helmet, Crystal,
// BladeMaterialHolder) for templates. Call once before loading content.
void RegisterFighterEquipmentComponents();

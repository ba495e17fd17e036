#pragma once

// Registers the user-interface components (Canvas, RectTransform, Image, Text, Button, Toggle,
// GraphicRaycaster) with the component registry under their class names. Safe to call more than once.
void RegisterUiComponents();

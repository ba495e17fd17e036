#pragma once

#include <string>

class Scene;

// Loads the scene resource "Scenes/<name>" (a template whose root becomes the scene's root object) beside the
// scenes already loaded, without making it active. None, logged, when it can't be loaded.
Scene* LoadSceneAdditive(const std::string& name);

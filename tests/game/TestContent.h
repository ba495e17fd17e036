#pragma once

// A main scene and a duel level with two plain fighters, for tests of the level loop.
namespace {

inline const char* kScene = R"({
  "name": "Main",
  "children": [
    { "name": "Camera", "position": [0, 1, -10], "components": [ { "type": "Camera" } ] },
    { "name": "Services", "components": [ { "type": "SystemService" } ] },
    { "name": "MainUi", "components": [ { "type": "MainUi" } ] },
    { "name": "Input", "components": [ { "type": "FullScreenInputHandler", "receiver": "Game", "camera": "Camera" } ] },
    { "name": "Locus", "components": [ { "type": "LocusDrawer" } ] },
    { "name": "Game", "components": [ { "type": "Main", "judgeWait": 1.5, "interstitialInterval": 60,
        "defaultLevelTableName": "Test", "defaultEquipTableName": "Test",
        "mainUi": "MainUi", "camera": "Camera", "inputHandler": "Input", "systemService": "Services",
        "locusDrawer": "Locus", "locusSettings": { "equalizeStep": 0.1 } } ] }
  ]
})";

inline const char* kLevel = R"({
  "name": "Duel", "components": [ { "type": "Level" } ],
  "children": [
    { "name": "Hero", "position": [-1, 0, 0], "components": [ { "type": "Player", "playable": true } ] },
    { "name": "Enemy", "position": [1, 0, 0], "components": [ { "type": "Player" } ] }
  ]
})";

}  // namespace

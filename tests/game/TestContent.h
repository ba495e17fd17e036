#pragma once

#include "support/TempDir.h"

// A main scene and a duel level with two plain fighters, for tests of the level loop.
namespace {

inline const char* kScene = R"({
  "name": "Main",
  "children": [
    { "name": "Camera", "position": [0, 1, -10], "components": [ { "type": "Camera" } ] },
    { "name": "AdWrapper", "components": [ { "type": "ScalabilityAdWrapper", "bannerEnabled": false } ] },
    { "name": "AdService", "components": [ { "type": "AdService" } ] },
    { "name": "Services", "components": [ { "type": "SystemService", "adService": "AdService" } ] },
    { "name": "MainUi", "components": [ { "type": "MainUi" } ] },
    { "name": "Input", "components": [ { "type": "FullScreenInputHandler", "receiver": "Game", "camera": "Camera" } ] },
    { "name": "Locus", "components": [ { "type": "LocusDrawer" } ] },
    { "name": "Game", "components": [ { "type": "Main", "judgeWait": 1.5, "interstitialInterval": 60,
        "defaultLevelTableName": "Test", "defaultEquipTableName": "Test",
        "mainUi": "MainUi", "camera": "Camera", "inputHandler": "Input", "systemService": "Services",
        "locusDrawer": "Locus", "locusSettings": { "equalizeStep": 0.1 } } ] }
  ]
})";

// Keys of the right forms, so the ad service runs against the local mediation SDK.
[[maybe_unused]] inline const char* kAdKeys = R"({
  "mediationSdkKey": "test-mediation-key-0000000000000000000000000000000000000000000000000000000000000000000",
  "interstitialAdUnitId": "00000000000000a1", "rewardedAdUnitId": "00000000000000b2", "bannerAdUnitId": "",
  "conversionApiKey": "", "attributionAppToken": ""
})";

inline const char* kLevel = R"({
  "name": "Duel", "components": [ { "type": "Level" } ],
  "children": [
    { "name": "Hero", "position": [-1, 0, 0], "components": [ { "type": "Player", "playable": true } ] },
    { "name": "Enemy", "position": [1, 0, 0], "components": [ { "type": "Player" } ] }
  ]
})";

// The test game in an assets folder: the main scene, a one-level table, no equipment, the duel and the keys.
[[maybe_unused]] inline void WriteTestGame(TempDir& assets) {
    assets.Write("Scenes/Test.json", kScene);
    assets.Write("LevelTables/Test.json", R"({"levelNames":["Duel"]})");
    assets.Write("EquipTables/Test.json", R"({"entries":[]})");
    assets.Write("Levels/Duel.json", kLevel);
    assets.Write("Config/AdKeys.json", kAdKeys);
}

}  // namespace

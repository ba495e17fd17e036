#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fighters/Level.h"
#include "fighters/Player.h"
#include "game/CameraController.h"
#include "game/EquipTable.h"
#include "game/LevelTable.h"
#include "game/SaveData.h"
#include "locus/LocusDrawer.h"
#include "platform/Component.h"
#include "platform/FieldReader.h"
#include "platform/Routine.h"
#include "platform/Vec2.h"
#include "platform/input/PointerEventData.h"
#include "platform/render/Material.h"
#include "services/SystemService.h"

class BladeMaterialHolder;
class Camera;
class EnvScene;
class MainUi;
class SwordSelection;
namespace Oxnar {
class FullScreenInputHandler;
}

// The game controller: the engine calls its start-up, per-frame update and fixed step, and hands it pointer
// presses and releases on the play area. It runs the endless level loop and drives every other component.
class Main : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    enum class State : int { Drawing = 0, Playing = 1, Settled = 2, Draw = 3 };
    enum class AbTest : int { EquipOnGet = 1, Instruction = 2, SeVersion = 3, Count = 4 };
    enum class Outcome { None, Win, Loss, Draw };
    // How a duel was judged, taken at the fixed step of the verdict: what happens after it (the fall of the
    // dead, the settled view) changes nothing.
    struct Verdict {
        Outcome outcome = Outcome::None;
        float playTime = 0.0f;
        float heroHp = 0.0f;
        float enemyHp = 0.0f;
    };
    // Where a level's duel stands; advanced only by fixed steps, so the verdict never depends on how long
    // the frames were.
    enum class DuelPhase { NotStarted, Playing, Judging, Judged };
    struct RefBool {
        bool value = false;
    };
    using AbTestEntry = Oxnar::HyperCasual::SystemService::AbTestEntry;
    // A sword or helmet template with the resource name and path it was loaded by.
    struct Prefab {
        std::string name;
        std::string path;
        std::shared_ptr<const Json> tpl;
        explicit operator bool() const { return tpl != nullptr; }
        // The template's resource path, or "" for none.
        std::string PathOrNone() const { return tpl ? path : std::string(); }
    };
    // The enemy's equipment for the current level.
    struct EquipSet {
        Prefab swordPrefab;
        MaterialPtr bladeMaterial;
        Prefab helmetPrefab;
    };

    static Prefab LoadSwordPrefab(const std::string& name);
    static Prefab LoadHelmetPrefab(const std::string& name);
    // The enemy's blade: the table's, else defaults[0]; never the hero's own (then defaults[0], or
    // defaults[1] when the hero's is defaults[0]).
    static MaterialPtr ChooseEnemyBlade(const MaterialPtr& tableBlade, const MaterialPtr& heroBlade,
                                        const std::vector<MaterialPtr>& defaults);
    // Re-equips the hero on the spot with a sword and blade material by name (the selection screen).
    void EquipHeroSword(const std::string& swordPrefabName, const std::string& bladeMaterialName);

    struct CameraSettings {
        float Stiffness = 4.0f;
        float TopMargin = 0.1f;
        float LeftMargin = 0.05f;
        float RightMargin = 0.05f;
        float BottomMargin = 0.2f;
        Vec3 drawingViewVector{0, -0.1f, 1};
        Vec3 playingViewVector{0.5f, -0.1f, 1};
        Vec3 settledViewVector{1, -1, 1};
        Vec3 drawViewVector{0, -0.3f, 1};
    };

    // Settings (scene fields).
    CameraSettings cameraSettings;
    float interstitialInterval = 60.0f;
    Player::Settings playerSettings;
    LocusDrawer::Settings locusSettings;
    float swordSpeed = 1.0f;
    float judgeWait = 1.5f;
    int envSceneChangeInterval = 10;
    std::vector<std::string> envSceneNames;
    std::string defaultLevelTableName;
    std::string defaultEquipTableName;
    int defaultSeVersion = 17;
    MainUi* mainUi = nullptr;
    Camera* camera = nullptr;
    Oxnar::FullScreenInputHandler* inputHandler = nullptr;
    Oxnar::HyperCasual::SystemService* systemService = nullptr;
    BladeMaterialHolder* bladeMaterialHolder = nullptr;
    // Enemy blade fallbacks: [0] when the table names none, [1] when [0] is the hero's own.
    std::vector<MaterialPtr> defaultEnemyBladeMaterials;
    std::string hitEffectPrefab;
    int hitEffectCapacity = 16;
    std::string lethalEffectPrefab;
    int lethalEffectCapacity = 8;
    std::string swordSelectionPrefab;
    std::string newSwordUiPrefab;
    LocusDrawer* locusDrawer = nullptr;

    void Configure(FieldReader& fields) override;

    // Engine entry points.
    void Start();
    void Update(float dt);
    void FixedUpdate(float dt);
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;

    void LoadSaveData();
    void SaveSaveData();

    // Run-time state, readable by tools and tests.
    State state() const { return state_; }
    Level* level() const { return level_.Get(); }
    int levelIndex() const { return levelIndex_; }
    int loadedLevelIndex() const { return loadedLevelIndex_; }
    float playingTime() const { return playingTime_; }
    float interstitialTimer() const { return interstitialTimer_; }
    bool physicsPaused() const { return physicsPaused_; }
    void SetPhysicsPaused(bool paused) { physicsPaused_ = paused; }
    const SaveData& saveData() const { return saveData_; }
    SaveData& mutableSaveData() { return saveData_; }
    const std::optional<LevelTable>& levelTable() const { return levelTable_; }
    const std::optional<EquipTable>& equipTable() const { return equipTable_; }
    const std::array<std::optional<AbTestEntry>, 4>& abTestEntries() const { return abTestEntries_; }
    Oxnar::CameraController* cameraController() const { return cameraController_.get(); }
    int levelsFinished() const { return levelsFinished_; }
    const EquipSet& enemyEquipSet() const { return enemyEquipSet_; }
    EnvScene* envScene() const { return envScene_.Get(); }
    // The open selection screen, or none.
    SwordSelection* swordSelection() const { return swordSelection_.Get(); }

    // Called once per finished level with whether it was won (the headless runner prints it).
    std::function<void(bool win)> onLevelFinished;
    // Headless runs have no player to accept or decline a reward offer: they pass it by, as if declined.
    bool skipRewardOffers = false;
    // Headless runs have nobody to fix a level file that does not load: the run ends with exit code 1.
    bool stopOnLevelLoadFailure = false;
    // How the last finished level ended.
    Outcome lastOutcome() const { return lastOutcome_; }
    // The last verdict (its outcome is lastOutcome()).
    const Verdict& verdict() const { return verdict_; }
    DuelPhase duelPhase() const { return duelPhase_; }

    bool HasRewardedSword() const;
    bool HasRewardedBladeMaterial() const;
    bool HasRewarded() const { return HasRewardedSword() || HasRewardedBladeMaterial(); }

private:
    void UpdatePlaying(float deltaTime);
    // After each fixed step of play: ends the play phase, counts the judge wait and takes the verdict.
    void JudgeFixedStep(float deltaTime);
    bool PlayOver() const;
    void TakeVerdict();
    Routine CoGameLoop();
    Routine CoLevel();
    Routine CoDraw();
    Routine CoPlay();
    Routine CoLevelLoadFailed();
    Routine CoTryLoadEnvScene();
    void ApplyEnvironmentBackground(const EnvScene& env);
    Routine CoRewarded(RefBool& ret);
    bool LoadLevel();
    void LoadEnemyEquipSet();
    MaterialPtr FindBladeMaterial(const std::string& name) const;
    void UpdateCamera(float deltaTime);
    const Vec3& ViewVector() const;

public:
    // Opens the selection screen (the overlay's sword-select button).
    void OnSwordSelectButtonDown(const std::string& message);

private:
    void UpdateSwordSelection(float deltaTime);
    void CloseSwordSelection();
    Player* PlayerAt(size_t i) const;
    bool PlayerDead(size_t i) const;
    bool LevelActive() const;
    static void StopAllSounds();

    std::array<std::optional<AbTestEntry>, 4> abTestEntries_;
    SaveData saveData_;
    State state_ = State::Drawing;
    Ref<Level> level_;
    int levelIndex_ = 0;
    int loadedLevelIndex_ = -1;
    bool pointerDown_ = false;
    Vec2 prevPointer_{};
    std::unique_ptr<Oxnar::CameraController> cameraController_;
    float playingTime_ = 0.0f;
    float interstitialTimer_ = 0.0f;
    bool physicsPaused_ = false;
    std::optional<LevelTable> levelTable_;
    std::optional<EquipTable> equipTable_;
    int levelsFinished_ = 0;
    Outcome lastOutcome_ = Outcome::None;
    Verdict verdict_;
    DuelPhase duelPhase_ = DuelPhase::NotStarted;
    float judgeTimer_ = 0.0f;
    EquipSet enemyEquipSet_;
    bool loadFailureLogged_ = false;
    std::vector<Vec3> cameraPoints_;
    Ref<EnvScene> envScene_;
    Ref<SwordSelection> swordSelection_;
};

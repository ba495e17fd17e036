#include "game/Main.h"

#include <fmt/format.h>

#include "fighters/BladeMaterialHolder.h"
#include "game/EnvScene.h"
#include "game/LevelFileWatch.h"
#include "platform/App.h"
#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "platform/SceneLoader.h"
#include "platform/Templates.h"
#include "platform/Time.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "sound/SoundManager.h"
#include "ui/FullScreenInputHandler.h"
#include "ui/IUnlockedItems.h"
#include "ui/MainUi.h"
#include "ui/NewSwordUi.h"
#include "ui/SwordSelection.h"

namespace {
constexpr const char* kLevelIndexKey = "levelIndex";
constexpr const char* kSaveDataKey = "saveData";
constexpr float kSamePointEpsilonSq = 1e-10f;

// The save data as the selection screen sees it.
class SaveDataItems : public IUnlockedItems {
public:
    explicit SaveDataItems(const SaveData& save) : save_(save) {}
    bool IsUnlockedSword(const std::string& name) const override { return save_.IsUnlockedSword(name); }
    bool IsUnlockedBladeMaterial(const std::string& name) const override {
        return save_.IsUnlockedBladeMaterial(name);
    }
    const std::string& UsingSwordName() const override { return save_.UsingSwordName(); }

private:
    const SaveData& save_;
};
}  // namespace

void Main::Configure(FieldReader& f) {
    f.Read("interstitialInterval", interstitialInterval);
    f.Read("swordSpeed", swordSpeed);
    f.Read("judgeWait", judgeWait);
    f.Read("envSceneChangeInterval", envSceneChangeInterval);
    f.Read("envSceneNames", envSceneNames);
    f.Read("defaultLevelTableName", defaultLevelTableName);
    f.Read("defaultEquipTableName", defaultEquipTableName);
    f.Read("defaultSeVersion", defaultSeVersion);
    f.ReadRef("mainUi", mainUi);
    f.ReadRef("camera", camera);
    FieldReader cam = f.Nested("cameraSettings");
    cam.Read("Stiffness", cameraSettings.Stiffness);
    cam.Read("TopMargin", cameraSettings.TopMargin);
    cam.Read("LeftMargin", cameraSettings.LeftMargin);
    cam.Read("RightMargin", cameraSettings.RightMargin);
    cam.Read("BottomMargin", cameraSettings.BottomMargin);
    cam.Read("drawingViewVector", cameraSettings.drawingViewVector);
    cam.Read("playingViewVector", cameraSettings.playingViewVector);
    cam.Read("settledViewVector", cameraSettings.settledViewVector);
    cam.Read("drawViewVector", cameraSettings.drawViewVector);
    f.ReadRef("inputHandler", inputHandler);
    f.ReadRef("systemService", systemService);
    f.ReadRef("locusDrawer", locusDrawer);
    f.ReadRef("bladeMaterialHolder", bladeMaterialHolder);
    f.Read("hitEffectPrefab", hitEffectPrefab);
    f.Read("hitEffectCapacity", hitEffectCapacity);
    f.Read("lethalEffectPrefab", lethalEffectPrefab);
    f.Read("lethalEffectCapacity", lethalEffectCapacity);
    f.Read("swordSelectionPrefab", swordSelectionPrefab);
    f.Read("newSwordUiPrefab", newSwordUiPrefab);
    std::vector<std::string> defaultBlades;
    f.Read("defaultEnemyBladeMaterials", defaultBlades);
    for (const std::string& name : defaultBlades) {
        if (MaterialPtr m = Material::Load(name))
            defaultEnemyBladeMaterials.push_back(m);
    }
    if (defaultEnemyBladeMaterials.size() < 2 && !defaultBlades.empty())
        Log::Errorf("{}: defaultEnemyBladeMaterials needs two materials that load", f.source());
    FieldReader player = f.Nested("playerSettings");
    ReadPlayerSettings(player, playerSettings);
    FieldReader locus = f.Nested("locusSettings");
    locus.Read("lineWidth", locusSettings.lineWidth);
    locus.Read("equalizeStep", locusSettings.equalizeStep);
    locus.Read("splineMaxError", locusSettings.splineMaxError);
    locus.Read("splineEvaluateStep", locusSettings.splineEvaluateStep);
    locus.Read("zLerp", locusSettings.zLerp);
    if (envSceneChangeInterval <= 0) {
        Log::Errorf("{}: envSceneChangeInterval must be above 0; using 10", f.source());
        envSceneChangeInterval = 10;
    }
}

// ---- Engine entry points ----

void Main::Start() {
    abTestEntries_[static_cast<int>(AbTest::EquipOnGet)] = AbTestEntry::CreateBool(1, "EquipOnGet");
    abTestEntries_[static_cast<int>(AbTest::Instruction)] = AbTestEntry::CreateBool(2, "Instruction");
    if (systemService) {
        systemService->ManualStart(
            Oxnar::HyperCasual::SystemService::Entries(abTestEntries_.begin(), abTestEntries_.end()),
            nullptr);
    }
    Time::SetTargetFrameRate(60);
    cameraController_ =
        std::make_unique<Oxnar::CameraController>(camera, camera ? camera->transform() : nullptr, false);
    cameraController_->UpVectorGoal = Vec3(0, 1, 0);
    levelIndex_ = LevelTable::ClampLevelIndex(PlayerPrefs::GetInt(kLevelIndexKey, 0));
    loadedLevelIndex_ = -1;
    LoadSaveData();
    levelTable_ = LevelTable::Load(defaultLevelTableName);
    equipTable_ = EquipTable::Load(defaultEquipTableName);
    if (locusDrawer)
        locusDrawer->ManualStart(locusSettings);
    if (mainUi)
        mainUi->ManualStart([this](const std::string& m) { OnSwordSelectButtonDown(m); });
    App::Routines().Start(CoGameLoop());
}

void Main::Update(float dt) {
    if (mainUi)
        mainUi->ManualUpdate(dt);
    if (LevelActive()) {
        level_->ManualUpdate(dt);
        // The view holds still while the player draws and until the stroke has become the curves, so the
        // stroke stays under the finger (it is recorded in the world) and the curves do not depend on how
        // the frames fell.
        if (!physicsPaused_ && duelPhase_ != DuelPhase::NotStarted)
            UpdateCamera(dt);
    }
    if (!systemService || !systemService->AdPlaying())
        interstitialTimer_ += dt;
    if (swordSelection_)
        UpdateSwordSelection(dt);
}

void Main::FixedUpdate(float dt) {
    if (physicsPaused_)
        return;
    if (LevelActive()) {
        level_->ManualFixedUpdate(dt);
        if (state_ == State::Playing)
            UpdatePlaying(dt);
    }
    PhysicsWorld::Current().Step(dt);
    if (LevelActive())
        JudgeFixedStep(dt);
}

// Play ends when a fighter dies, when neither holds a sword, or when the curve of each fighter that still
// holds one has been travelled (the longer of the two when both do).
bool Main::PlayOver() const {
    if (PlayerDead(0) || PlayerDead(1))
        return true;
    Player* hero = PlayerAt(0);
    Player* enemy = PlayerAt(1);
    const bool heroHas = hero && hero->HasSword();
    const bool enemyHas = enemy && enemy->HasSword();
    if (!heroHas && !enemyHas)
        return true;
    float duration = 0.0f;
    if (locusDrawer) {
        duration = heroHas && enemyHas
                       ? locusDrawer->Duration()
                       : (heroHas ? locusDrawer->HeroDuration() : locusDrawer->EnemyDuration());
    }
    return playingTime_ >= duration;
}

void Main::JudgeFixedStep(float deltaTime) {
    if (duelPhase_ == DuelPhase::Playing && PlayOver()) {
        duelPhase_ = DuelPhase::Judging;
        judgeTimer_ = judgeWait;
    }
    if (duelPhase_ != DuelPhase::Judging)
        return;
    // A dead hero is judged at once; otherwise the judge waits, so a dying enemy's last blow still counts.
    judgeTimer_ -= deltaTime;
    if (PlayerDead(0) || judgeTimer_ <= 0.0f)
        TakeVerdict();
}

void Main::TakeVerdict() {
    duelPhase_ = DuelPhase::Judged;
    lastOutcome_ = PlayerDead(0) ? Outcome::Loss : (PlayerDead(1) ? Outcome::Win : Outcome::Draw);
    verdict_.outcome = lastOutcome_;
    verdict_.playTime = playingTime_;
    verdict_.heroHp = PlayerAt(0) ? PlayerAt(0)->MainHp() : 0.0f;
    verdict_.enemyHp = PlayerAt(1) ? PlayerAt(1)->MainHp() : 0.0f;
    for (size_t i = 0; i < 2; ++i) {
        if (Player* p = PlayerAt(i))
            p->OnJudged();
    }
    // What follows is only the level's end: the fighters come to rest on a cheaper solver.
    PhysicsWorld::Current().SetSettling(true);
}

void Main::OnPointerDown(PointerEventData&) {
    pointerDown_ = true;
    prevPointer_ = inputHandler ? inputHandler->ScreenPosition() : Vec2{};
}

void Main::OnPointerUp(PointerEventData&) {
    pointerDown_ = false;
    if (state_ == State::Drawing) {
        playingTime_ = 0.0f;
        state_ = State::Playing;
    }
}

void Main::StopAllSounds() {
    if (Oxnar::SoundManager* sound = Oxnar::SoundManager::Instance())
        sound->StopAll(false);
}

bool Main::LevelActive() const {
    return level_ && level_->gameObject()->activeInHierarchy();
}

Player* Main::PlayerAt(size_t i) const {
    if (!level_)
        return nullptr;
    const auto& players = level_->Players();
    return i < players.size() ? players[i] : nullptr;
}

bool Main::PlayerDead(size_t i) const {
    Player* p = PlayerAt(i);
    return p && p->Dead();
}

void Main::UpdatePlaying(float deltaTime) {
    Player* hero = PlayerAt(0);
    Player* enemy = PlayerAt(1);
    // Each fighter also learns the next step's goal: its fixed step runs before the goal moves, so that is
    // where its sword must be when the next step's physics has run.
    const float next = playingTime_ + swordSpeed / locusSettings.equalizeStep * deltaTime;
    // Once judged the fighters hold their guards (Player::OnJudged): the curves steer no more.
    if (locusDrawer && duelPhase_ != DuelPhase::Judged) {
        if (const ISpline3d* spline = locusDrawer->HeroSpline(); spline && hero && !hero->Dead())
            hero->MoveSword(spline->Evaluate(playingTime_), spline->Evaluate(next));
        if (const ISpline3d* spline = locusDrawer->EnemySpline(); spline && enemy && !enemy->Dead())
            enemy->MoveSword(spline->Evaluate(playingTime_), spline->Evaluate(next));
    }
    playingTime_ = next;
}

const Vec3& Main::ViewVector() const {
    static const Vec3 kDefault{0, 0, 1};
    switch (state_) {
        case State::Drawing:
            return cameraSettings.drawingViewVector;
        case State::Playing:
            return cameraSettings.playingViewVector;
        case State::Settled:
            return cameraSettings.settledViewVector;
        case State::Draw:
            return cameraSettings.drawViewVector;
    }
    return kDefault;
}

// Frames every visible body part of both fighters with the current phase's view direction.
void Main::UpdateCamera(float deltaTime) {
    if (!cameraController_)
        return;
    cameraPoints_.clear();
    if (level_) {
        for (Player* p : level_->Players())
            p->GetBodyPartViewPositions(cameraPoints_, 0.3f);
    }
    cameraController_->Stiffness = cameraSettings.Stiffness;
    cameraController_->FitByMove(ViewVector(), cameraSettings.TopMargin, cameraSettings.BottomMargin,
                                 cameraSettings.LeftMargin, cameraSettings.RightMargin, cameraPoints_);
    cameraController_->ManualUpdate(deltaTime);
}

// ---- Sword selection ----

void Main::OnSwordSelectButtonDown(const std::string&) {
    if (swordSelection_)
        return;
    GameObject* screen =
        swordSelectionPrefab.empty() ? nullptr : Templates::Instantiate(swordSelectionPrefab, transform());
    SwordSelection* selection = screen ? screen->GetComponent<SwordSelection>() : nullptr;
    if (!selection) {
        Log::Error("OnSwordSelectButtonDown: no SwordSelection in '" + swordSelectionPrefab + "'");
        GameObject::Destroy(screen);
        return;
    }
    swordSelection_ = selection;
    selection->ManualStart(camera, SaveDataItems(saveData_),
                           FindBladeMaterial(saveData_.UsingBladeMaterialName()), bladeMaterialHolder);
    if (mainUi)
        mainUi->Hide();
    physicsPaused_ = true;
}

// Once a sword is picked: the hero takes the choice at once and it is saved; the enemy never keeps the
// hero's blade colour. Then the screen closes.
void Main::UpdateSwordSelection(float deltaTime) {
    swordSelection_->ManualUpdate(camera, deltaTime);
    std::string name = swordSelection_->SelectedSwordName();
    if (name.empty())
        return;
    std::string blade = swordSelection_->SelectedBladeMaterialName();
    if (blade.empty())
        blade = saveData_.UsingBladeMaterialName();
    if (name != saveData_.UsingSwordName() || blade != saveData_.UsingBladeMaterialName()) {
        EquipHeroSword(name, blade);
        saveData_.EquipSword(name, blade);
        Player* enemy = PlayerAt(1);
        MaterialPtr enemyMaterial = enemy ? enemy->BladeMaterial() : nullptr;
        if (enemyMaterial && blade == enemyMaterial->name && defaultEnemyBladeMaterials.size() >= 2) {
            enemyMaterial = blade == defaultEnemyBladeMaterials[0]->name ? defaultEnemyBladeMaterials[1]
                                                                         : defaultEnemyBladeMaterials[0];
        }
        if (locusDrawer)
            locusDrawer->SetMaterials(FindBladeMaterial(blade), enemyMaterial);
        if (enemy)
            enemy->EquipSword("", enemyMaterial);
        SaveSaveData();
    }
    CloseSwordSelection();
}

void Main::CloseSwordSelection() {
    GameObject::Destroy(swordSelection_->gameObject());
    swordSelection_.Reset();
    if (mainUi)
        mainUi->Show();
    physicsPaused_ = false;
}

// ---- Save data ----

void Main::LoadSaveData() {
    std::string text = PlayerPrefs::GetString(kSaveDataKey, "");
    std::optional<SaveData> loaded;
    if (!text.empty()) {
        Log::Info("[SaveData]\n" + text);
        std::string error;
        loaded = SaveData::Parse(text, error);
        if (!loaded)
            Log::Error(error);
    }
    saveData_ = loaded ? std::move(*loaded) : SaveData();
}

void Main::SaveSaveData() {
    PlayerPrefs::SetString(kSaveDataKey, saveData_.ToJson(true));
    PlayerPrefs::Save();
}

// ---- Rewards ----

namespace {
const char* TrueFalse(bool b) {
    return b ? "True" : "False";
}
}  // namespace

bool Main::HasRewardedSword() const {
    if (!enemyEquipSet_.swordPrefab)
        return false;
    const std::string& name = enemyEquipSet_.swordPrefab.name;
    bool unlocked = saveData_.IsUnlockedSword(name);
    Log::Info(std::string("HasRewareded: newSwordName=") + name + " unlocked=" + TrueFalse(unlocked));
    return !unlocked;
}

bool Main::HasRewardedBladeMaterial() const {
    if (!enemyEquipSet_.bladeMaterial)
        return false;
    const std::string& name = enemyEquipSet_.bladeMaterial->name;
    bool unlocked = saveData_.IsUnlockedBladeMaterial(name);
    Log::Info(std::string("HasRewareded: newBladeMaterialName=") + name + " unlocked=" + TrueFalse(unlocked));
    return !unlocked;
}

// The reward offer after a win: the reward screen shows the enemy's new sword (in the player's colour) or,
// when only its blade colour is new, a crystal in that colour. A sword offer takes precedence. The reward
// is unlocked and saved only when the rewarded advertisement granted it.
Routine Main::CoRewarded(RefBool& ret) {
    if (!HasRewardedSword() && !HasRewardedBladeMaterial())
        co_return;
    if (mainUi)
        mainUi->Hide();
    StopAllSounds();
    physicsPaused_ = true;
    Ref<GameObject> screenObject =
        newSwordUiPrefab.empty() ? nullptr : Templates::Instantiate(newSwordUiPrefab, transform());
    Ref<NewSwordUi> screen = screenObject ? screenObject->GetComponent<NewSwordUi>() : nullptr;
    if (!screen)
        Log::Error("CoRewarded: no NewSwordUi in '" + newSwordUiPrefab + "'");
    bool sword = HasRewardedSword();
    std::string swordPath;
    MaterialPtr material;
    if (sword) {
        Log::Info("RewardedSword " + enemyEquipSet_.swordPrefab.name);
        swordPath = enemyEquipSet_.swordPrefab.path;
        material = FindBladeMaterial(saveData_.UsingBladeMaterialName());
    } else {
        Log::Info("BladeCrystal");
        material = enemyEquipSet_.bladeMaterial;
    }
    if (screen)
        co_await screen->CoShow(camera, systemService, swordPath, material);
    if (screen && screen->Gotten()) {
        bool equipOnGet = systemService && systemService->GetTestGroupBoolValue(
                                               abTestEntries_[static_cast<int>(AbTest::EquipOnGet)], false);
        ret.value = true;
        if (HasRewardedSword()) {
            saveData_.UnlockSword(enemyEquipSet_.swordPrefab.name);
            if (equipOnGet)
                saveData_.EquipSword(enemyEquipSet_.swordPrefab.name, "");
        } else if (HasRewardedBladeMaterial()) {
            saveData_.UnlockBladeMaterial(enemyEquipSet_.bladeMaterial->name);
            if (equipOnGet)
                saveData_.EquipSword("", enemyEquipSet_.bladeMaterial->name);
        }
        SaveSaveData();
    }
    GameObject::Destroy(screenObject.Get());
    physicsPaused_ = false;
    if (mainUi)
        mainUi->Show();
}

// ---- Level loading ----

// Swaps the environment scene when the level index enters the next block of envSceneChangeInterval levels.
Routine Main::CoTryLoadEnvScene() {
    if (envSceneNames.empty())
        co_return;
    int cur = levelIndex_ / envSceneChangeInterval;
    int prev = loadedLevelIndex_ / envSceneChangeInterval;
    if (cur == prev && envScene_)
        co_return;
    const std::string& name = envSceneNames[static_cast<size_t>(cur) % envSceneNames.size()];
    Log::Info("LoadScene: " + name);
    Scene* newScene = LoadSceneAdditive(name);
    if (!newScene)
        co_return;
    if (envScene_) {
        Scene* old = envScene_->gameObject()->scene();
        if (old && old != newScene) {
            std::vector<GameObject*> roots;
            old->GetRootGameObjects(roots);
            for (GameObject* r : roots)
                r->SetActive(false);
            Log::Info("UnloadScene: " + old->name());
            SceneManager::UnloadScene(old);
        }
    }
    std::vector<GameObject*> roots;
    newScene->GetRootGameObjects(roots);
    for (GameObject* r : roots) {
        envScene_ = r->GetComponent<EnvScene>();
        if (envScene_ && camera)
            ApplyEnvironmentBackground(*envScene_);
    }
    SceneManager::SetActiveScene(newScene);
}

void Main::ApplyEnvironmentBackground(const EnvScene& env) {
    camera->clearFlags =
        env.UseBackgroundColor() ? Camera::ClearFlags::SolidColor : Camera::ClearFlags::Skybox;
    if (env.UseBackgroundColor())
        camera->backgroundColor = env.BackgroundColor();
}

void Main::LoadEnemyEquipSet() {
    enemyEquipSet_ = EquipSet{};
    if (!equipTable_)
        return;
    EquipTable::Entry e = equipTable_->Find(levelIndex_);
    enemyEquipSet_.swordPrefab = LoadSwordPrefab(e.swordName);
    enemyEquipSet_.helmetPrefab = LoadHelmetPrefab(e.helmetName);
    enemyEquipSet_.bladeMaterial = FindBladeMaterial(e.bladeMaterialName);
    Log::Info("enemyBladeMaterial: " + e.bladeMaterialName);
}

MaterialPtr Main::FindBladeMaterial(const std::string& name) const {
    return bladeMaterialHolder ? bladeMaterialHolder->Find(name) : nullptr;
}

// The enemy never fights with the hero's blade material.
MaterialPtr Main::ChooseEnemyBlade(const MaterialPtr& tableBlade, const MaterialPtr& heroBlade,
                                   const std::vector<MaterialPtr>& defaults) {
    MaterialPtr first = defaults.size() > 0 ? defaults[0] : nullptr;
    MaterialPtr second = defaults.size() > 1 ? defaults[1] : first;
    MaterialPtr enemyBlade = tableBlade ? tableBlade : first;
    if (heroBlade && enemyBlade == heroBlade) {
        enemyBlade = heroBlade != first ? first : second;
        Log::Info("replace enemyBladeMaterial: " + (enemyBlade ? enemyBlade->name : std::string()));
    }
    return enemyBlade;
}

void Main::EquipHeroSword(const std::string& swordPrefabName, const std::string& bladeMaterialName) {
    Prefab sword = LoadSwordPrefab(swordPrefabName);
    MaterialPtr material = FindBladeMaterial(bladeMaterialName);
    Player* hero = level_ ? level_->Hero() : nullptr;
    if (sword && material && hero) {
        hero->EquipSword(sword.path, material);
        if (mainUi)
            mainUi->ShowEquippedSword(sword.path, material);
        return;
    }
    Log::Error("can't load " + swordPrefabName + " " + bladeMaterialName);
}

Main::Prefab Main::LoadSwordPrefab(const std::string& name) {
    std::string n = name.empty() ? SaveData::DefaultSwordName : name;
    std::shared_ptr<const Json> tpl =
        Resources::Exists("Swords/" + n) ? Templates::Load("Swords/" + n) : nullptr;
    if (!tpl)
        Log::Error("LoadSwordPrefab: Can't Load " + n);
    return {n, "Swords/" + n, tpl};
}

Main::Prefab Main::LoadHelmetPrefab(const std::string& name) {
    if (name.empty() || !Resources::Exists("Helmets/" + name))
        return {name, "", nullptr};
    return {name, "Helmets/" + name, Templates::Load("Helmets/" + name)};
}

bool Main::LoadLevel() {
    StopAllSounds();
    if (level_) {
        level_->gameObject()->SetActive(false);
        GameObject::Destroy(level_->gameObject());
        level_.Reset();
    }
    Level* placed = gameObject()->GetComponentInChildren<Level>(false);
    if (placed) {
        Log::Warning("A level placed in the scene is used; no level is loaded from the resources.");
        level_ = placed;
    } else {
        // Every level from the table simulates in a fresh world, so it plays the same whatever was played
        // before it (replays and balancing rely on that). Everything physical belongs to the level's
        // template.
        PhysicsWorld::ResetCurrent();
        // The level's fixed steps start in phase with its frames, however long the level before it ran.
        if (App* app = App::Current())
            app->SetAccumulator(0.0f);
        level_ = levelTable_ ? levelTable_->Instantiate(levelIndex_, transform()) : nullptr;
        loadedLevelIndex_ = levelIndex_;
    }
    LoadEnemyEquipSet();
    if (!level_)
        return false;
    Prefab heroSword = LoadSwordPrefab(saveData_.UsingSwordName());
    MaterialPtr heroBlade = FindBladeMaterial(saveData_.UsingBladeMaterialName());
    MaterialPtr enemyBlade =
        ChooseEnemyBlade(enemyEquipSet_.bladeMaterial, heroBlade, defaultEnemyBladeMaterials);
    int seVersion = systemService ? systemService->GetTestGroupIntValue(
                                        abTestEntries_[static_cast<int>(AbTest::SeVersion)], defaultSeVersion)
                                  : defaultSeVersion;
    level_->ManualStart(lethalEffectPrefab, lethalEffectCapacity, hitEffectPrefab, hitEffectCapacity,
                        &playerSettings, heroSword.PathOrNone(), heroBlade,
                        enemyEquipSet_.swordPrefab.PathOrNone(), enemyBlade, "",
                        enemyEquipSet_.helmetPrefab.PathOrNone(), systemService, seVersion);
    level_->BringFightersToRest();
    if (locusDrawer)
        locusDrawer->OnLevelStart(level_.Get(), camera, PlayerAt(1), heroBlade, enemyBlade);
    if (mainUi) {
        mainUi->ShowLevelIndex(levelIndex_ + 1);
        mainUi->ShowEquippedSword(heroSword.PathOrNone(), heroBlade);
    }
    state_ = State::Drawing;
    duelPhase_ = DuelPhase::NotStarted;
    UpdateCamera(0.0f);
    if (cameraController_)
        cameraController_->Converge();
    if (systemService)
        systemService->OnLevelStart(true);
    return true;
}

// ---- The level loop ----

Routine Main::CoGameLoop() {
    for (;;) {
        co_await CoLevel();
        // A run that ends after this frame (its last level played) loads no further level.
        if (App* app = App::Current(); app && app->quitRequested())
            co_return;
    }
}

Routine Main::CoLevel() {
    co_await CoTryLoadEnvScene();
    if (mainUi) {
        mainUi->ShowSwordSelectButton();
        mainUi->LevelComplete().Hide();
        mainUi->HideBlackFrame();
    }
    if (levelIndex_ == 0 && systemService &&
        systemService->GetTestGroupBoolValue(abTestEntries_[static_cast<int>(AbTest::Instruction)], false) &&
        mainUi) {
        mainUi->ShowInstruction();
    }
    if (!LoadLevel()) {
        co_await CoLevelLoadFailed();
        co_return;
    }
    loadFailureLogged_ = false;
    if (HasRewardedSword() || HasRewardedBladeMaterial()) {
        if (systemService)
            systemService->LoadRewarded();
    }
    co_await CoDraw();
    if (mainUi)
        mainUi->HideSwordSelectButton();
    co_await CoPlay();
    // A hero who died before the judge wait ended sees the screen go dark.
    if (judgeWait > 0.0f && PlayerDead(0) && mainUi)
        mainUi->ShowBlackFrame();

    bool rewardGotten = false;
    bool win = false;
    if (lastOutcome_ == Outcome::Loss) {
        co_await Routine::Seconds(1.0f);
        state_ = State::Settled;
        co_await Routine::Seconds(2.0f);
    } else if (lastOutcome_ == Outcome::Win) {
        if (mainUi)
            mainUi->LevelComplete().Show();
        co_await Routine::Seconds(1.0f);
        state_ = State::Settled;
        co_await Routine::Seconds(1.0f);
        RefBool ret;
        // With nobody at the screen (headless runs, the balancer) an offer would wait for ever, so it is
        // passed by.
        if (!skipRewardOffers)
            co_await CoRewarded(ret);
        if (ret.value) {
            rewardGotten = true;
            interstitialTimer_ = 0.0f;
        }
        win = true;
    }

    if (win) {
        levelIndex_ = LevelTable::NextLevelIndex(levelIndex_);
        PlayerPrefs::SetInt(kLevelIndexKey, levelIndex_);
        PlayerPrefs::Save();
        if (systemService)
            systemService->OnLevelEnd(true);
    } else if (systemService) {
        systemService->OnLevelFail(true);
    }
    StopAllSounds();
    ++levelsFinished_;
    if (onLevelFinished)
        onLevelFinished(win);
    if (rewardGotten)
        co_return;

    Log::Info(fmt::format("InterstitialTimer: {:.1f} <> {}", interstitialTimer_, interstitialInterval));
    if (interstitialTimer_ >= interstitialInterval && systemService) {
        StopAllSounds();
        physicsPaused_ = true;
        co_await systemService->CoShowInterstitial();
        physicsPaused_ = false;
        if (systemService->LastAdShown())
            interstitialTimer_ = 0.0f;
    }
}

// Without a level there is nothing to play. A headless run has nobody to fix the file: it ends with exit
// code 1. A windowed one says so once and tries again when the level's file changes, so a designer who fixes
// it sees the game pick it up.
Routine Main::CoLevelLoadFailed() {
    const LevelFileWatch watch(levelTable_ ? &*levelTable_ : nullptr, defaultLevelTableName, levelIndex_);
    if (stopOnLevelLoadFailure) {
        Log::Errorf("Main: {} could not be loaded; the run stops", watch.Describe());
        if (App* app = App::Current())
            app->RequestQuit(1);
        for (;;)
            co_await Routine::NextFrame();  // the run ends after this frame; no other level starts
    }
    if (!loadFailureLogged_)
        Log::Errorf("Main: {} could not be loaded; trying again when the file changes", watch.Describe());
    loadFailureLogged_ = true;
    co_await watch.CoWaitForChange();
}

Routine Main::CoDraw() {
    bool firstPoint = true;
    while (state_ == State::Drawing && level_ && !level_->IsSettled()) {
        if (pointerDown_) {
            Vec2 p = inputHandler ? inputHandler->ScreenPosition() : Vec2{};
            bool same = !firstPoint && (p - prevPointer_).SqrMagnitude() < kSamePointEpsilonSq;
            if (!same) {
                if (mainUi)
                    mainUi->HideInstruction();
                firstPoint = false;
                if (locusDrawer)
                    locusDrawer->AddSample(camera, p);
                prevPointer_ = p;
            }
        }
        co_await Routine::NextFrame();
    }
    // From the next fixed step on, play is judged.
    duelPhase_ = DuelPhase::Playing;
    if (mainUi)
        mainUi->HideInstruction();
    if (!level_ || !locusDrawer)
        co_return;
    locusDrawer->EndSamples(camera, level_->Hero(), PlayerAt(1));
    if (locusDrawer->HeroSpline() && PlayerAt(0))
        PlayerAt(0)->OnStartPlay(locusDrawer->HeroSpline()->Evaluate(playingTime_));
    if (locusDrawer->EnemySpline() && PlayerAt(1)) {
        PlayerAt(1)->OnStartPlay(locusDrawer->EnemySpline()->Evaluate(playingTime_));
    }
    // The duel starts from the fighters as they stand, however long the player took to draw, on the full
    // solver (a level placed in the scene keeps its world from the level before).
    PhysicsWorld::Current().ResetBroadphase();
    PhysicsWorld::Current().SetSettling(false);
}

// Play and the judge wait run in fixed steps (JudgeFixedStep); the routine only waits for the verdict.
Routine Main::CoPlay() {
    while (duelPhase_ != DuelPhase::Judged) {
        if (!LevelActive()) {
            TakeVerdict();
            co_return;
        }
        co_await Routine::NextFrame();
    }
}

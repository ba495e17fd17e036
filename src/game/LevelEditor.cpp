/*
 * Runs the real game on one level and lays a drawing pane, texts and three buttons over it.
 * Preview and Redraw only record a wanted restart in pending_; the next Update carries it out
 * through Restart, which resets the engine, starts a new GameHost and rebuilds the overlay, while
 * the stroke, the status and the balance live on in the editor. Save acts at once: it writes the
 * level file and starts the balancer, whose result Update polls. The command-line entry checks
 * level, table, stroke and script before the app opens and turns failures into exit codes.
 */
#include "game/LevelEditor.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "fighters/Level.h"
#include "fighters/Player.h"
#include "game/CommandLine.h"
#include "game/LevelFile.h"
#include "game/LevelSimulator.h"
#include "game/Main.h"
#include "game/StrokeScript.h"
#include "locus/LocusDrawer.h"
#include "platform/GameObject.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/Ray.h"
#include "platform/Resources.h"
#include "platform/Templates.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/input/EventSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderComponents.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/MainUi.h"

// The full-screen area under the buttons that takes the designer's pointer while the editor draws, so the
// game controller never sees it and stays in its drawing view.
class LevelEditorPane : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    // Not owned. BuildUi sets it right after adding the component, so both handlers allow for null
    // until then.
    LevelEditor* editor = nullptr;
    void OnPointerDown(PointerEventData&) override {
        if (editor)
            editor->OnPanePressed();
    }
    void OnPointerUp(PointerEventData&) override {
        if (editor)
            editor->OnPaneReleased();
    }
};

namespace {

// A repeated pointer position adds no sample (the same test as the game's drawing phase).
constexpr float kSamePointEpsilonSq = 1e-10f;
// Each string is the button's label, its object's name and the key that BuildUi and ButtonCentre
// look it up by, so a rename has to reach the listen calls and the pointer scripts too. The order
// matches the x positions in BuildUi.
constexpr const char* kButtons[] = {"Preview", "Redraw", "Save"};
// The same colour as the Balance text has in the template below; RefreshTexts overwrites that one,
// so the two should change together.
constexpr Color kBalanceColour(1.0f, 0.95f, 0.6f);
constexpr Color kWarningColour(1.0f, 0.3f, 0.25f);
constexpr Color kStaleGrey(0.62f, 0.62f, 0.62f);

// The editor's overlay: the drawing pane, three texts at the top and three buttons at the bottom.
const char* kUiTemplate = R"({
  "name": "LevelEditorUi",
  "components": [ { "type": "Canvas", "sortingOrder": 100 }, { "type": "GraphicRaycaster" } ],
  "children": [
    { "name": "Pane", "components": [
        { "type": "RectTransform", "stretch": true, "sizeDelta": [0, 0] },
        { "type": "Image", "color": [0, 0, 0, 0] } ] },
    { "name": "TopPanel", "components": [
        { "type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
          "anchoredPosition": [0, 0], "sizeDelta": [0, 150] },
        { "type": "Image", "color": [0.05, 0.07, 0.12, 0.92], "raycastTarget": false } ] },
    { "name": "BottomPanel", "components": [
        { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
          "anchoredPosition": [0, 0], "sizeDelta": [0, 180] },
        { "type": "Image", "color": [0.05, 0.07, 0.12, 0.8], "raycastTarget": false } ] },
    { "name": "Title", "components": [
        { "type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
          "anchoredPosition": [0, -12], "sizeDelta": [-24, 34] },
        { "type": "Text", "fontSize": 22, "fontStyle": "Bold", "alignment": "MiddleCenter",
          "color": [1, 1, 1, 1], "raycastTarget": false } ] },
    { "name": "Balance", "components": [
        { "type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
          "anchoredPosition": [0, -48], "sizeDelta": [-24, 96] },
        { "type": "Text", "fontSize": 20, "alignment": "MiddleCenter", "color": [1, 0.95, 0.6, 1],
          "raycastTarget": false } ] },
    { "name": "Status", "components": [
        { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
          "anchoredPosition": [0, 108], "sizeDelta": [-24, 64] },
        { "type": "Text", "fontSize": 17, "alignment": "MiddleCenter", "color": [1, 1, 1, 1],
          "raycastTarget": false } ] }
  ]
})";

// Builds one button as a template, with x as its centre's offset from the middle of the screen's
// bottom edge. At 150 wide, a button at -170 spans -245 to -95 and one at 0 spans -75 to 75, which
// leaves a gap of 20.
Json ButtonTemplate(const std::string& name, float x) {
    Json label = Json::parse(R"({ "name": "Label", "components": [
        { "type": "RectTransform", "stretch": true, "sizeDelta": [0, 0] },
        { "type": "Text", "fontSize": 24, "fontStyle": "Bold", "alignment": "MiddleCenter",
          "color": [1, 1, 1, 1], "raycastTarget": false } ] })");
    // The indexes depend on the order of the components in the literals: 1 is the label's Text,
    // and 0 further down is the button's RectTransform.
    label["components"][1]["text"] = name;
    Json button = Json::parse(R"({ "components": [
        { "type": "RectTransform", "anchors": [0.5, 0], "pivot": [0.5, 0], "sizeDelta": [150, 64] },
        { "type": "Image", "sprite": "RoundedRect", "imageType": "Sliced", "color": [0.15, 0.35, 0.75, 0.95] },
        { "type": "Button" } ] })");
    button["name"] = name;
    button["components"][0]["anchoredPosition"] = Json::array({x, 30});
    button["children"] = Json::array({label});
    return button;
}

// Searches direct children only and returns the first match, so a button's nested Label is not
// found from the overlay's root. A null root gives null, which lets callers pass an overlay that
// was not built.
GameObject* FindChild(GameObject* root, const std::string& name) {
    if (!root)
        return nullptr;
    for (Transform* t : root->transform()->children()) {
        if (t->gameObject()->name == name)
            return t->gameObject();
    }
    return nullptr;
}

// Index 0 is the hero and 1 the enemy throughout the editor. Null covers a missing controller, a
// missing level and a level with too few fighters.
Player* PlayerAt(const Main* main, size_t i) {
    const Level* level = main ? main->level() : nullptr;
    if (!level || i >= level->Players().size())
        return nullptr;
    return level->Players()[i];
}

// One JSON object per line, flushed at once: output to a pipe is normally buffered, and a program
// following the events would otherwise see them late.
void PrintEvent(const Json& j) {
    fmt::print("{}\n", j.dump());
    std::fflush(stdout);
}

// A built-in shape or a stroke file; none, with error, when it is neither.
std::optional<std::vector<Vec2>> LoadPreviewStroke(const CommandLine& cmd, std::string& error) {
    // No stroke given is a valid choice, so it yields an empty list and not nullopt, which stands
    // for failure. The caller turns the empty list into an idle hero.
    if (cmd.stroke.empty())
        return std::vector<Vec2>{};
    if (std::optional<std::vector<Vec2>> shape = StrokeScript::BuiltIn(cmd.stroke, cmd.width, cmd.height))
        return shape;
    std::optional<std::vector<Vec2>> points = StrokeScript::LoadFile(cmd.stroke, error);
    if (!points)
        error = "--stroke " + cmd.stroke + ": " + error;
    return points;
}

}  // namespace

LevelEditor::LevelEditor(Options options) : options_(std::move(options)) {}

LevelEditor::~LevelEditor() = default;

// ---- Game restarts ----

bool LevelEditor::Start() {
    std::string error;
    std::optional<LevelFile> file = LevelFile::Load(options_.assetsRoot, options_.levelName, error);
    if (!file) {
        Log::Error("LevelEditor: " + error);
        return false;
    }
    // stroke_ is what the screen shows and the designer changes; savedStroke_ is what Redraw goes
    // back to, and it moves on only with a successful Save.
    stroke_ = file->points;
    savedStroke_ = file->points;
    SetStatus("Draw the enemy's stroke, then Preview or Save.");
    return Restart(Mode::Drawing);
}

// Every restart plays the level from a fresh engine, as the game and the headless runs start it, so a preview
// ends as a headless duel with the same strokes does.
bool LevelEditor::Restart(Mode mode) {
    // Everything an earlier run could leave behind is cleared before the new host exists: engine
    // objects, cached templates, the time left over for fixed steps, the random sequence and the
    // preferences. Leaving one out could make two previews of the same stroke end differently.
    LevelSimulator::ResetEngine();
    Templates::ClearCache();
    if (App* app = App::Current())
        app->SetAccumulator(0.0f);
    Random::Seed(options_.seed);
    PlayerPrefs::DeleteAll();
    // Has to follow DeleteAll, which would wipe it, and precede the host's Start, since this
    // preference tells the game which level to load.
    PlayerPrefs::SetInt("levelIndex", options_.levelIndex);
    game_ = std::make_unique<GameHost>();
    {
        // The capture spans only the host's Start, so it collects what is reported while scene and
        // level load. AcceptLevelFields stands first in the condition below so that it also
        // records the problems when the start itself failed.
        FieldProblemCapture problems;
        const bool started = game_->Start();
        if (!AcceptLevelFields(problems.Problems()) || !started)
            return false;
    }
    const Level* level = main() ? main()->level() : nullptr;
    // The index alone does not prove that the game chose the wanted level, so the loaded object's
    // name is compared as well. Otherwise the designer could draw over one level and save into
    // another.
    if (!level || level->gameObject()->name != options_.levelName) {
        Log::Errorf("LevelEditor: the game's level table does not play {} at index {} (it loaded {})",
                    options_.levelName, options_.levelIndex, level ? level->gameObject()->name : "no level");
        return false;
    }
    mode_ = mode;
    // The drawing view is a still picture: nothing moves, nothing can end the level while the designer draws.
    main()->SetPhysicsPaused(mode == Mode::Drawing);
    // State of the previous run ends here: a press held across the restart adds no more samples,
    // the curves must be handed in again because the drawer is new, and a preview's driver starts
    // its stroke from the beginning.
    panePressed_ = false;
    curvesHandedIn_ = false;
    previewDriver_.reset();
    if (mode == Mode::Previewing)
        previewDriver_ = std::make_unique<PointerDriver>(options_.previewStroke);
    // The editor's buttons take the bottom of the screen; the game's sword button would sit under them.
    if (main()->mainUi)
        main()->mainUi->HideSwordSelectButton();
    BuildUi();
    ShowStroke();
    // The overlay's Text objects are new and still empty, so they are filled even when nothing
    // they show has changed.
    textsDirty_ = true;
    RefreshTexts();
    return true;
}

// The game plays a field it cannot read with its default; the editor does not open such a level, so that
// nothing is previewed, saved or balanced on a level other than the one the file describes.
bool LevelEditor::AcceptLevelFields(const std::vector<FieldProblem>& problems) {
    const std::string levelResource = "Levels/" + options_.levelName;
    const std::string levelPath = LevelFile::LevelPath(options_.assetsRoot, options_.levelName);
    // Problems in other files do not stop the editor; the game's defaults stand for those.
    // levelProblems_ is not cleared between restarts, and RunFromCommandLine prints it once the
    // app has ended.
    for (const FieldProblem& p : problems) {
        if (p.file != levelResource)
            continue;
        levelProblems_.push_back(levelPath + ": " + p.field + ": " + p.what);
        Log::Error("LevelEditor: " + levelProblems_.back());
    }
    return levelProblems_.empty();
}

void LevelEditor::BuildUi() {
    std::string error;
    std::optional<Json> tpl = ParseJson(kUiTemplate, error);
    if (!tpl) {
        Log::Error("LevelEditor: the editor's overlay does not parse: " + error);
        return;
    }
    // One position for each entry of kButtons. The buttons are appended after the Pane, which puts
    // them above it, so a press on a button does not start a stroke.
    const float xs[] = {-170.0f, 0.0f, 170.0f};
    for (size_t i = 0; i < std::size(kButtons); ++i)
        (*tpl)["children"].push_back(ButtonTemplate(kButtons[i], xs[i]));
    ui_ = Templates::Instantiate(*tpl, nullptr, "LevelEditorUi");
    if (!ui_)
        return;
    pane_ = FindChild(ui_.Get(), "Pane");
    if (pane_) {
        pane_->AddComponent<LevelEditorPane>()->editor = this;
        // Inactive in a preview, so that the pointer reaches the game and the hero's stroke can be
        // recorded there.
        pane_->SetActive(mode_ == Mode::Drawing);
    }
    auto text = [&](const char* name) {
        GameObject* o = FindChild(ui_.Get(), name);
        return o ? o->GetComponent<Text>() : nullptr;
    };
    titleText_ = text("Title");
    balanceText_ = text("Balance");
    statusText_ = text("Status");
    // An object or Button that is not found is passed over silently, so a name that differs from
    // kButtons leaves a button without effect.
    auto listen = [&](const char* name, std::function<void()> f) {
        GameObject* o = FindChild(ui_.Get(), name);
        if (Button* b = o ? o->GetComponent<Button>() : nullptr)
            b->AddListener(std::move(f));
    };
    listen("Preview", [this] { Preview(); });
    listen("Redraw", [this] { Redraw(); });
    listen("Save", [this] { Save(); });
}

// The stroke on the enemy's line, on the drawing plane where the game shows a level's stored stroke.
void LevelEditor::ShowStroke() {
    Main* m = main();
    if (!m || !m->locusDrawer)
        return;
    // Updates the line on screen and the loaded level in memory; the level file changes only in
    // Save.
    m->locusDrawer->SetEnemy2dLine(stroke_, m->camera, PlayerAt(m, 1));
    if (Level* level = m->level())
        level->SetEnemyLocusPoints(stroke_);
}

// ---- Engine entry points ----

void LevelEditor::Update(float dt) {
    // The request is taken and cleared before the restart, so it is served once, and one made
    // later in this frame waits for the next Update. Restarting here and not in the button's
    // handler keeps the overlay from being torn down while one of its own clicks is still being
    // handled.
    Pending pending = pending_;
    pending_ = Pending::None;
    if (pending != Pending::None) {
        if (!Restart(pending == Pending::Previewing ? Mode::Previewing : Mode::Drawing)) {
            if (App* app = App::Current())
                app->RequestQuit();
            // After a failed restart there is no usable level, so the rest of the frame is skipped
            // and the app is asked to quit.
            return;
        }
    }
    if (game_)
        game_->Update(dt);
    if (mode_ == Mode::Drawing) {
        SampleStroke();
    } else {
        // Follows the game's update so that it sees the state reached in this very frame. In the
        // check after it, a restart already asked for takes precedence over reporting the outcome.
        HandInPreviewCurves();
        // The outcome is decided when the judge wait ends; what follows (rewards, waits) is not the duel.
        if (Main* m = main(); m && m->lastOutcome() != Main::Outcome::None && pending_ == Pending::None)
            FinishPreview(*m);
    }
    // While a preview's hero stroke is drawn, the editor's buttons must not take its presses.
    if (GraphicRaycaster* raycaster = ui_ ? ui_->GetComponent<GraphicRaycaster>() : nullptr)
        raycaster->enabled = !PreviewDrawing();
    // Polled before the texts are refreshed, so figures that arrive in this frame are also shown
    // in it.
    PollBalance();
    RefreshTexts();
    // A headless run waiting for the balancer need not race through frames meanwhile.
    if (options_.headless && balanceWanted_)
        usleep(2000);
    // The end of the script closes the app only when no restart is waiting and the balancer has
    // stopped running, so a script whose last step is Save still gets the balance event.
    const bool scriptDone = options_.script && options_.script->Ended();
    if (scriptDone && pending_ == Pending::None && balance_.state() != BalanceJob::State::Running) {
        if (App* app = App::Current())
            app->RequestQuit();
    }
}

void LevelEditor::FixedUpdate(float dt) {
    if (game_)
        game_->FixedUpdate(dt);
}

void LevelEditor::OnApplicationPause(bool paused) {
    if (game_)
        game_->OnApplicationPause(paused);
}

void LevelEditor::OnQuit() {
    // The balancer is a child process; it is stopped first so that it does not outlive the editor.
    balance_.Stop();
    if (game_)
        game_->OnQuit();
}

// ---- Drawing ----

void LevelEditor::OnPanePressed() {
    if (mode_ != Mode::Drawing)
        return;
    // A press starts a new stroke and drops the old one at once, so even a press without movement
    // replaces what was drawn.
    panePressed_ = true;
    firstSample_ = true;
    stroke_.clear();
    ShowStroke();
    // The emptied stroke already differs from the balanced one, which has at least two points, so
    // the notice goes out at the press and not at the first sample.
    NoteBalanceStale();
}

void LevelEditor::OnPaneReleased() {
    // A release counts only after a press the pane took in the same run; Restart clears the flag,
    // so a button let go after a restart leaves the status alone.
    if (!panePressed_)
        return;
    panePressed_ = false;
    SetStatus(fmt::format("Stroke of {} points drawn: Preview, Save or draw again.", stroke_.size()));
}

// One sample per frame while the pane is pressed, at the pointer's position: the view ray's crossing with the
// drawing plane, as the game records the hero's stroke.
void LevelEditor::SampleStroke() {
    Main* m = main();
    if (!panePressed_ || !m || !m->camera)
        return;
    const Vec2 p = EventSystem::Current().pointer().position;
    // firstSample_ lets a stroke's first point through, because prevSample_ still holds the end of
    // the stroke before. The test uses the squared distance: 1e-10 stands for a move of 0.00001.
    if (!firstSample_ && (p - prevSample_).SqrMagnitude() < kSamePointEpsilonSq)
        return;
    const Ray ray = m->camera->ScreenPointToRay(p);
    // A ray almost parallel to the drawing plane meets it very far away or not at all. The sample
    // is skipped before firstSample_ and prevSample_ change, so the same position is tried again
    // in the next frame.
    if (std::abs(ray.direction.z) < 1e-6f)
        return;
    firstSample_ = false;
    prevSample_ = p;
    stroke_.push_back(LocusDrawer::PlaneCrossing(ray, 0.0f));
    ShowStroke();
}

// ---- Preview ----

void LevelEditor::Preview() {
    if (stroke_.size() < 2) {
        SetStatus("Draw a stroke of at least two points before a preview.");
        return;
    }
    // Only marks the request. stroke_ survives the restart and ShowStroke puts it into the newly
    // loaded level, so a stroke can be previewed without being saved.
    pending_ = Pending::Previewing;
    lastPreviewOutcome_.clear();
    SetStatus("Preview: the duel plays with the drawn stroke.");
}

void LevelEditor::Redraw() {
    // Going back to the saved stroke can also make the balance current again, as BalanceStale
    // compares points; the texts are therefore marked as changed.
    stroke_ = savedStroke_;
    textsDirty_ = true;
    pending_ = Pending::Drawing;
    SetStatus("Back to the saved stroke: draw a new one.");
}

// When drawing ends the game builds both curves against the fighters as they stand; the enemy's is built here
// from the drawn stroke in that same frame, with the same camera, and handed in.
void LevelEditor::HandInPreviewCurves() {
    Main* m = main();
    if (curvesHandedIn_ || !m || m->state() != Main::State::Playing || !m->locusDrawer || !m->camera)
        return;
    // Set before the work, so the curves are built once per run even if a fighter is missing.
    // Restart clears it for the next preview.
    curvesHandedIn_ = true;
    LocusDrawer& drawer = *m->locusDrawer;
    Player* hero = PlayerAt(m, 0);
    Player* enemy = PlayerAt(m, 1);
    std::unique_ptr<ISpline3d> heroCurve =
        hero ? drawer.MakeHeroSpline(*m->camera, *hero) : nullptr;
    std::unique_ptr<ISpline3d> enemyCurve =
        enemy ? drawer.MakeLocusSpline(*m->camera, stroke_, *enemy) : nullptr;
    // The visible lines are sampled from the curves with the drawer's own step, so the picture
    // follows the curves the duel uses.
    const float step = drawer.settings().splineEvaluateStep;
    if (heroCurve)
        LocusDrawer::SetLine(drawer.heroRenderer(), *heroCurve, step);
    if (enemyCurve)
        LocusDrawer::SetLine(drawer.enemyRenderer(), *enemyCurve, step);
    // Comes after both lines are set, because ownership of the curves moves to the drawer here and
    // leaves the local pointers empty. A fighter without a curve is handed on as null.
    drawer.SetSplines(std::move(heroCurve), std::move(enemyCurve));
}

void LevelEditor::FinishPreview(const Main& m) {
    lastPreviewOutcome_ = LevelSimulator::OutcomeName(m.lastOutcome());
    Json j = {{"event", "preview"}, {"level", options_.levelName}, {"outcome", lastPreviewOutcome_}};
    // The health figures are reported only when the level has both fighters, so readers of the
    // event must allow for their absence.
    if (const Level* level = m.level(); level && level->Players().size() >= 2) {
        j["heroHp"] = m.verdict().heroHp;
        j["enemyHp"] = m.verdict().enemyHp;
    }
    PrintEvent(j);
    SetStatus("Preview ended: " + lastPreviewOutcome_ + ". Preview again, Save or draw again.");
    // Asks for the drawing view at the next Update. stroke_ stays as it is, so the same stroke can
    // be previewed again or saved.
    pending_ = Pending::Drawing;
}

// ---- Save and balance ----

bool LevelEditor::Save() {
    std::string error;
    // Checked before the file is touched, so a stroke of no points or one point leaves the saved
    // level unchanged.
    const bool tooShort = stroke_.size() < 2;
    if (tooShort)
        error = "an enemy stroke needs at least two points";
    if (tooShort || !LevelFile::SaveStroke(options_.assetsRoot, options_.levelName, stroke_, error)) {
        Log::Error("LevelEditor: " + error);
        SetStatus("Save failed: " + error);
        PrintEvent({{"event", "saveFailed"}, {"level", options_.levelName}, {"error", error}});
        // Stays set even if a later save succeeds; RunFromCommandLine turns it into exit code 3
        // when the run otherwise ended with 0.
        anySaveFailed_ = true;
        return false;
    }
    savedStroke_ = stroke_;
    const std::string path = LevelFile::LevelPath(options_.assetsRoot, options_.levelName);
    PrintEvent(
        {{"event", "saved"}, {"level", options_.levelName}, {"path", path}, {"points", stroke_.size()}});
    SetStatus("Saved " + path);
    // Recorded before the balancer starts, so that texts shown while it runs compare the screen
    // with the stroke it was given. Clearing staleNoted_ allows one new notice for this save.
    balancedStroke_ = stroke_;
    staleNoted_ = false;
    // The balancer gets only the level's index and reads the stroke from the assets, so it has to
    // start after the file is written. The index counts from 0 here, unlike the number in the
    // title.
    balanceWanted_ =
        balance_.Start(options_.balanceProgram, {"--level", std::to_string(options_.levelIndex), "--assets",
                                                 options_.assetsRoot, "--table", options_.tableName});
    return true;
}

void LevelEditor::PollBalance() {
    if (!balanceWanted_)
        return;
    BalanceJob::State s = balance_.Poll();
    if (s == BalanceJob::State::Running)
        return;
    // Cleared for success and failure alike, so each save's result is printed once and a script
    // waiting for "balanced" also goes on after a failed run.
    balanceWanted_ = false;
    textsDirty_ = true;
    if (s == BalanceJob::State::Done) {
        const BalanceJob::Figures& f = balance_.figures();
        PrintEvent({{"event", "balance"},
                    {"level", options_.levelName},
                    {"index", f.index},
                    {"win", f.wins},
                    {"loss", f.losses},
                    {"draw", f.draws},
                    {"nothingWins", f.nothingWins}});
    } else {
        Log::Error("LevelEditor: " + balance_.error());
        PrintEvent({{"event", "balanceFailed"}, {"level", options_.levelName}, {"error", balance_.error()}});
    }
}

bool LevelEditor::BalanceStale() const {
    // Compares the points themselves and not a changed flag, so returning to the saved stroke
    // makes the figures current again. Before any balancer run there is nothing that could be
    // stale.
    return balance_.state() != BalanceJob::State::Idle && stroke_ != balancedStroke_;
}

bool LevelEditor::BalanceWarns() const {
    if (balance_.state() != BalanceJob::State::Done)
        return false;
    const BalanceJob::Figures& f = balance_.figures();
    return f.nothingWins || f.wins == 0;
}

// Once a stroke other than the balanced one is on screen, the figures are about the saved stroke only; said
// once per save, also to scripts.
void LevelEditor::NoteBalanceStale() {
    // Marked even when the event has already gone out, because the grey colour and the added line
    // depend on the stroke now on screen.
    textsDirty_ = true;
    if (staleNoted_ || !BalanceStale())
        return;
    staleNoted_ = true;
    PrintEvent({{"event", "balanceStale"}, {"level", options_.levelName}});
}

std::string LevelEditor::BalanceText() const {
    const std::string stale = BalanceStale() ? "\n(of the saved stroke, not the one drawn since)" : "";
    switch (balance_.state()) {
        case BalanceJob::State::Idle:
            return "Balance: save to run the balancer";
        case BalanceJob::State::Running:
            return "Balance: running..." + stale;
        case BalanceJob::State::Failed:
            return "Balance failed: " + balance_.error() + stale;
        case BalanceJob::State::Done:
            break;
    }
    // The case where doing nothing wins is tested first and hides the other verdicts. With 12
    // wins, 30 losses and 6 draws the verdict reads "12 of 48 strokes win"; with 0 wins it says
    // that the level cannot be won.
    const BalanceJob::Figures& f = balance_.figures();
    std::string verdict = f.nothingWins ? "WARNING: too easy, doing nothing wins"
                          : f.wins == 0
                              ? "WARNING: this level cannot be won"
                              : fmt::format("{} of {} strokes win", f.wins, f.wins + f.losses + f.draws);
    return fmt::format("Balance: {} win  {} lose  {} draw\n{}{}", f.wins, f.losses, f.draws, verdict, stale);
}

void LevelEditor::SetStatus(const std::string& text) {
    status_ = text;
    textsDirty_ = true;
}

void LevelEditor::RefreshTexts() {
    if (!textsDirty_)
        return;
    textsDirty_ = false;
    if (Text* t = titleText_.Get()) {
        const char* what = mode_ == Mode::Drawing ? "draw the enemy's stroke" : "preview";
        // The title counts levels from 1: index 4 in the table Default shows as "Default #5".
        t->text = fmt::format("{} ({} #{}): {}", options_.levelName, options_.tableName,
                              options_.levelIndex + 1, what);
    }
    if (Text* t = balanceText_.Get()) {
        t->text = BalanceText();
        // A warning stands out in bold red; figures of an older stroke are greyed.
        t->bold = BalanceWarns();
        // Set from the base colour on each refresh, so the greying does not add up. A stale
        // warning keeps a trace of red: (1, 0.3, 0.25) moved 60 percent towards the grey gives
        // about (0.77, 0.49, 0.47).
        t->color = BalanceWarns() ? kWarningColour : kBalanceColour;
        if (BalanceStale())
            t->color = Color::Lerp(t->color, kStaleGrey, 0.6f);
    }
    if (Text* t = statusText_.Get())
        t->text = status_;
}

// ---- Pointer ----

void LevelEditor::Pointer(int, bool& pointerDown, Vec2& position) {
    Main* m = main();
    // While a preview's hero stroke is being drawn the preview owns the pointer.
    if (PreviewDrawing()) {
        previewDriver_->Step(*m, pointerDown, position);
        return;
    }
    // The script is held while a restart is waiting, so its next step meets the restarted level
    // and not the old one. The caller's pointer values are then left unchanged.
    if (!options_.script || pending_ != Pending::None)
        return;
    std::string error;
    // The editor passes itself as the script's host, through which ButtonCentre and ConditionHolds
    // answer the script. An error is logged, and the returned frame is still used.
    PointerScript::Frame f = options_.script->Next(*this, error);
    if (!error.empty())
        Log::Error("LevelEditor: pointer script: " + error);
    pointerDown = f.pointerDown;
    position = f.position;
}

bool LevelEditor::PreviewDrawing() const {
    const Main* m = main();
    // Pointer relies on this check before it uses the driver and the controller. Update uses the
    // same check to switch off the overlay's buttons, so the two agree on who owns the pointer.
    return mode_ == Mode::Previewing && previewDriver_ && m && m->state() == Main::State::Drawing;
}

bool LevelEditor::ButtonCentre(const std::string& name, Vec2& centre) const {
    GameObject* button = FindChild(ui_.Get(), name);
    RectTransform* rect = button ? button->GetComponent<RectTransform>() : nullptr;
    if (!rect)
        return false;
    // A script may ask right after a restart, before the new overlay has been laid out, so the
    // layout is brought up to date first.
    if (Canvas* canvas = ui_->GetComponent<Canvas>())
        canvas->UpdateLayout();
    Vec3 corners[4];
    rect->GetWorldCorners(corners);
    // Corners 0 and 2 lie diagonally opposite, so their mean is the centre: (100, 30) and (250,
    // 94) give (175, 62).
    centre = Vec2((corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f);
    return true;
}

bool LevelEditor::ConditionHolds(const std::string& condition) const {
    // Also holds when nothing was saved yet and after a balancer run that failed.
    if (condition == "balanced")
        return !balanceWanted_;
    if (condition == "drawing")
        return mode_ == Mode::Drawing && pending_ == Pending::None;
    // An unknown condition counts as met, so a script does not wait on it forever.
    return true;
}

// ---- Command line ----

namespace {

// A folder of this process's own under the temporary folder ($TMPDIR, else /tmp).
std::filesystem::path ScratchFolder() {
    std::error_code ec;
    std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (ec)
        tmp = "/tmp";
    return tmp / fmt::format("strokeblade-editor-{}", static_cast<long>(getpid()));
}

// The folder, created with its parents when missing; none, with error saying why, when it cannot be.
std::optional<std::filesystem::path> MakeFolder(const std::filesystem::path& folder, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // An existing folder is accepted as it is. ec is reused by the second call, so the message
    // tells which system error came up, and without one the path is simply no folder.
    if (!ec && std::filesystem::is_directory(folder, ec))
        return folder;
    error = folder.string() + ": the folder cannot be created: " +
            (ec ? ec.message() : std::string("something else is in its place"));
    return std::nullopt;
}

// Appends the editor's log to path; false, with error saying why, when it cannot be written.
bool OpenLog(const std::filesystem::path& path, std::string& error) {
    // Opening for appending proves that the file can be written without cutting an existing log.
    // The handle is closed again because Log takes the path.
    if (std::FILE* f = std::fopen(path.c_str(), "a")) {
        std::fclose(f);
        Log::SetLogFile(path.string());
        return true;
    }
    error = path.string() + ": the log cannot be written: " + std::strerror(errno);
    return false;
}

void RemoveFolder(const std::filesystem::path& folder) {
    // The error is dropped on purpose: a leftover temporary folder does not change the editor's
    // result.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// Works without opening the app. Failure goes to stderr with exit code 2; success prints one
// "created" event and returns 0.
int NewLevel(const CommandLine& cmd) {
    std::string error;
    if (!LevelFile::CreateFromTemplate(Resources::Root(), cmd.newLevel, cmd.fromLevel, cmd.table, error)) {
        fmt::print(stderr, "strokeblade: --new-level: {}\n", error);
        return 2;
    }
    fmt::print("{}\n", Json({{"event", "created"},
                             {"level", cmd.newLevel},
                             {"from", cmd.fromLevel},
                             {"table", cmd.table},
                             {"path", LevelFile::LevelPath(Resources::Root(), cmd.newLevel)}})
                           .dump());
    return 0;
}

}  // namespace

int LevelEditor::RunFromCommandLine(const CommandLine& cmd,
                                    const std::function<std::unique_ptr<IWindow>()>& makeWindow) {
    if (!cmd.newLevel.empty())
        return NewLevel(cmd);
    Options options;
    options.levelName = cmd.editLevel;
    options.tableName = cmd.table;
    options.assetsRoot = Resources::Root();
    options.seed = cmd.seed;
    options.headless = cmd.headless;
    options.balanceProgram = BalanceJob::DefaultProgram();
    std::string error;
    // Each check runs only if the one before it succeeded, so error keeps the first failure's
    // message and an empty preview stands for any of them. That is also why index can be read
    // without a test further down. The file loaded here serves only as a check; Start loads it
    // again.
    std::optional<LevelFile> file = LevelFile::Load(options.assetsRoot, options.levelName, error);
    std::optional<int> index =
        file ? LevelFile::IndexInTable(options.assetsRoot, cmd.table, cmd.editLevel, error) : std::nullopt;
    std::optional<std::vector<Vec2>> preview = index ? LoadPreviewStroke(cmd, error) : std::nullopt;
    if (preview && !cmd.pointerScriptPath.empty()) {
        options.script = PointerScript::LoadFile(cmd.pointerScriptPath, error);
        if (!options.script)
            preview.reset();
    }
    if (!preview) {
        fmt::print(stderr, "strokeblade: --edit-level: {}\n", error);
        return 2;
    }
    options.levelIndex = *index;
    // Without a stroke the hero stays idle: a tap starts the duel without a hero curve.
    options.previewStroke =
        preview->empty() ? *StrokeScript::BuiltIn("none", cmd.width, cmd.height) : *preview;

    // The editor plays in a fresh folder of its own (each restart clears its preferences), so no saved
    // progress is ever touched; --data-dir only says where its log goes (created when missing).
    std::optional<std::filesystem::path> data = MakeFolder(ScratchFolder(), error);
    // Without --data-dir the log goes into the scratch folder and is removed with it at the end.
    std::optional<std::filesystem::path> logFolder =
        data ? MakeFolder(cmd.dataDir.empty() ? *data : std::filesystem::path(cmd.dataDir), error) : std::nullopt;
    if (logFolder && !OpenLog(*logFolder / "strokeblade-editor.log", error))
        logFolder.reset();
    if (!logFolder) {
        fmt::print(stderr, "strokeblade: --edit-level: {}\n", error);
        if (data)
            RemoveFolder(*data);
        return 2;
    }
    // Both point to the scratch folder before the editor starts, because each Restart deletes all
    // preferences and must not reach a player's own.
    Application::SetPersistentDataPath(data->string());
    PlayerPrefs::Open(data->string());
    RegisterRenderComponents();

    AppOptions appOptions = cmd.ToAppOptions();
    LevelEditor editor(std::move(options));
    appOptions.pointerScript = [&](int frame, bool& down, Vec2& pos) { editor.Pointer(frame, down, pos); };
    int code = 0;
    {
        // The inner block ends the app while the editor is still alive, since the pointer hook
        // refers to the editor, and before the engine is reset.
        App app(appOptions, makeWindow());
        code = app.Run(editor);
    }
    LevelSimulator::ResetEngine();
    // Removed only after the run, because the game still saves its preferences while quitting.
    RemoveFolder(*data);
    for (const std::string& problem : editor.levelProblems())
        fmt::print(stderr, "strokeblade: --edit-level: {}\n", problem);
    // Wrong level fields decide the exit code first. A failed save is reported as 3 only when the
    // app returned 0, so the app's own error code is not hidden.
    if (!editor.levelProblems().empty())
        return 2;
    if (code == 0 && editor.anySaveFailed())
        code = 3;
    return code;
}

#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/BalanceJob.h"
#include "game/GameHost.h"
#include "game/PointerDriver.h"
#include "game/PointerScript.h"
#include "platform/App.h"
#include "platform/FieldReader.h"
#include "platform/Object.h"
#include "platform/Vec2.h"
#include "platform/Vec3.h"

struct CommandLine;
class GameObject;
class Text;
class LevelEditorPane;

// The level editor: the real game on one level, held in its drawing view, where the designer draws the
// enemy's stroke with the pointer exactly as a player draws the hero's (one sample per frame while pressed,
// each the view ray's crossing with the drawing plane z = 0), shown on the enemy's line. Preview plays the
// duel from a fresh start with the drawn stroke as the enemy's (the hero idle, or drawing a given stroke);
// Redraw starts the level again from its saved stroke; Save writes the stroke into the level file and runs
// the balancer on the level in a child process, whose win, loss and draw counts then show on screen.
class LevelEditor : public IGameHost, private PointerScript::Host {
public:
    struct Options {
        std::string levelName;
        std::string tableName = "Default";
        std::string assetsRoot;
        int levelIndex = 0;               // the level's index in the table
        std::vector<Vec2> previewStroke;  // the hero's stroke in previews; empty: the hero stays idle
        unsigned seed = 1;
        bool headless = false;
        std::string balanceProgram;  // strokeblade-balance
        std::optional<PointerScript> script;
    };
    enum class Mode { Drawing, Previewing };

    explicit LevelEditor(Options options);
    ~LevelEditor() override;

    bool Start() override;
    void Update(float dt) override;
    void FixedUpdate(float dt) override;
    void OnApplicationPause(bool paused) override;
    void OnQuit() override;

    // The app's pointer hook: the script's pointer, or the preview's hero stroke while a preview draws it.
    void Pointer(int frame, bool& pointerDown, Vec2& position);

    // The buttons. Preview and Redraw restart the level at the next frame.
    void Preview();
    void Redraw();
    bool Save();

    Mode mode() const { return mode_; }
    const std::vector<Vec3>& stroke() const { return stroke_; }
    const BalanceJob& balance() const { return balance_; }
    bool anySaveFailed() const { return anySaveFailed_; }
    Main* main() const { return game_ ? game_->main() : nullptr; }
    std::string BalanceText() const;
    // Whether the balance shown is of a stroke other than the one on screen.
    bool BalanceStale() const;
    // Whether the balance says that doing nothing wins or that nothing does.
    bool BalanceWarns() const;
    // The wrong fields of the level file that stopped the editor ("<file>: <object>.<field>: expected ...").
    const std::vector<std::string>& levelProblems() const { return levelProblems_; }
    std::string StatusText() const { return status_; }

    // Called by the drawing pane.
    void OnPanePressed();
    void OnPaneReleased();

    // strokeblade --edit-level NAME / --new-level NAME --from TEMPLATE: the exit code.
    static int RunFromCommandLine(const CommandLine& cmd,
                                  const std::function<std::unique_ptr<IWindow>()>& makeWindow);

private:
    enum class Pending { None, Drawing, Previewing };

    bool Restart(Mode mode);
    void BuildUi();
    void ShowStroke();
    void SampleStroke();
    void HandInPreviewCurves();
    void FinishPreview(const Main& main);
    void PollBalance();
    void NoteBalanceStale();
    bool AcceptLevelFields(const std::vector<FieldProblem>& problems);
    void SetStatus(const std::string& text);
    void RefreshTexts();
    bool PreviewDrawing() const;
    bool ButtonCentre(const std::string& name, Vec2& centre) const override;
    bool ConditionHolds(const std::string& condition) const override;

    Options options_;
    std::unique_ptr<GameHost> game_;
    Mode mode_ = Mode::Drawing;
    Pending pending_ = Pending::None;
    std::vector<Vec3> stroke_;
    std::vector<Vec3> savedStroke_;
    bool panePressed_ = false;
    bool firstSample_ = true;
    Vec2 prevSample_{};
    bool curvesHandedIn_ = false;
    std::unique_ptr<PointerDriver> previewDriver_;
    BalanceJob balance_;
    bool balanceWanted_ = false;  // a save started the balancer and its figures are not in yet
    std::vector<Vec3> balancedStroke_;  // the stroke the balancer ran on (the last saved one)
    bool staleNoted_ = false;           // the balanceStale event went out for the last save
    std::vector<std::string> levelProblems_;
    bool anySaveFailed_ = false;
    std::string status_;
    bool textsDirty_ = true;  // the on-screen texts are set again only when what they show changed
    std::string lastPreviewOutcome_;

    Ref<GameObject> ui_;
    Ref<GameObject> pane_;
    Ref<Text> titleText_;
    Ref<Text> balanceText_;
    Ref<Text> statusText_;
};

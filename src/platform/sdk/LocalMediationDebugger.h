#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/input/PointerEventData.h"

class Button;
class GameObject;
class GraphicRaycaster;
class LocalAdMediationSdk;
class Text;

// The local ad-mediation stand-in's own diagnostics screen, drawn while the stand-in reports it open: a
// full-screen opaque panel titled "Mediation debugger" with what a developer checks (SDK initialised,
// whether an SDK key was given, country code, consent dialog state and user consent, banner visible, load
// requests and shows, chaos mode), every ad unit the stand-in has seen with its kind and state, and a
// "Close" button that closes it. The key itself is secret and never shown: only whether one was given.
//
// Its canvas sorts above the debug menu that opens it, and its hit test runs before every canvas's, so no
// press reaches the debug menu or the game while it is up. LocalAdScreen creates it and calls Update each
// frame.
class LocalMediationDebugger : public Component, public IRaycaster {
public:
    // Above the debug menu's canvas (9000).
    static constexpr int kSortingOrder = 9500;
    // Canvas hit tests share one priority above sorting order 9000, so this one sorts above them all.
    static constexpr int kHitTestPriority = 30000;

    // Leaves the pointer hit test also when destroyed without OnDestroy (a scene torn down at exit).
    ~LocalMediationDebugger() override;

    // Builds the screen (hidden) under this object and takes part in the pointer hit test.
    void OnCreated() override;
    void OnDestroy() override;

    // Shows the stand-in's state while its diagnostics screen is open, hides the screen otherwise (also
    // with no stand-in).
    void Update(LocalAdMediationSdk* sdk);

    void Raycast(PointerEventData& e, std::vector<RaycastResult>& hits) override;
    int SortPriority() const override { return kHitTestPriority; }

    // What is on screen, for tests.
    bool Shown() const;
    const std::string& TitleText() const;
    // One line per item: the labels, and their values in the same order.
    const std::string& LabelsText() const;
    const std::string& ValuesText() const;
    // One line per ad unit: ids, kinds and states.
    const std::string& UnitIdsText() const;
    const std::string& UnitKindsText() const;
    const std::string& UnitStatesText() const;
    Button* CloseButton() const { return closeButton_; }

private:
    void Build();
    void Show(const LocalAdMediationSdk& sdk);
    void Hide();
    void WriteValues(const LocalAdMediationSdk& sdk);
    void WriteUnits(const LocalAdMediationSdk& sdk);
    void OnClickClose();

    Ref<GameObject> view_;
    GraphicRaycaster* raycaster_ = nullptr;
    bool registered_ = false;
    Text* title_ = nullptr;
    Text* source_ = nullptr;
    Text* labels_ = nullptr;
    Text* values_ = nullptr;
    Text* unitIds_ = nullptr;
    Text* unitKinds_ = nullptr;
    Text* unitStates_ = nullptr;
    Button* closeButton_ = nullptr;

    // Reused each frame the screen is up, so a steady screen allocates nothing.
    std::string valuesBuffer_;
    std::string idsBuffer_;
    std::string kindsBuffer_;
    std::string statesBuffer_;
};

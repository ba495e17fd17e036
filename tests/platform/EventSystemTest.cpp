/*
 * Feeds pointer states to an EventSystem and compares the handler calls that two recording
 * components receive. Each Process call gives the button state and position for one step; the
 * system asks its raycasters for hits, and the target of the winning hit gets the events. A small
 * rectangle with priority 10 lies over a large one with priority 0, so a position decides whether
 * both, one or neither is hit. The tests then cover clicks, drags, a release elsewhere and a
 * target destroyed in mid-press.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/input/EventSystem.h"

namespace {

// Implements every pointer interface used here and logs each call as a word, so one vector
// comparison checks both which events came and their order.
struct Recorder : Component,
                  IPointerDownHandler,
                  IPointerUpHandler,
                  IPointerClickHandler,
                  IBeginDragHandler,
                  IDragHandler,
                  IEndDragHandler {
    std::vector<std::string> events;
    void OnPointerDown(PointerEventData&) override { events.push_back("down"); }
    void OnPointerUp(PointerEventData&) override { events.push_back("up"); }
    void OnPointerClick(PointerEventData&) override { events.push_back("click"); }
    void OnBeginDrag(PointerEventData&) override { events.push_back("begin"); }
    void OnDrag(PointerEventData&) override { events.push_back("drag"); }
    void OnEndDrag(PointerEventData&) override { events.push_back("end"); }
};

// Hits its target inside a rectangle.
struct RectModule : IRaycaster {
    GameObject* target = nullptr;
    Vec2 min, max;
    int priority = 0;
    // The edges count as inside, and a miss adds nothing to hits. The module sets itself in the
    // result along with the target.
    void Raycast(PointerEventData& e, std::vector<RaycastResult>& hits) override {
        if (e.position.x < min.x || e.position.y < min.y || e.position.x > max.x || e.position.y > max.y)
            return;
        RaycastResult r;
        r.gameObject = target;
        r.module = this;
        hits.push_back(r);
    }
    int SortPriority() const override { return priority; }
};

class EventSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The scene is emptied before the new objects are created, so nothing from an earlier test
        // remains in it.
        SceneManager::Reset();
        es.Reset();
        button = GameObject::Create("button")->AddComponent<Recorder>();
        screen = GameObject::Create("screen")->AddComponent<Recorder>();
        ui.target = button->gameObject();
        ui.min = {0, 0};
        ui.max = {100, 100};
        ui.priority = 10;
        full.target = screen->gameObject();
        full.min = {0, 0};
        full.max = {540, 960};
        // Added in the wrong order on purpose: priority decides.
        es.AddRaycaster(&full);
        es.AddRaycaster(&ui);
    }
    void TearDown() override { SceneManager::Reset(); }
    EventSystem es;
    RectModule ui, full;
    Recorder* button = nullptr;
    Recorder* screen = nullptr;
};

TEST_F(EventSystemTest, UiElementTakesThePressBeforeTheFullScreenHandler) {
    // The point (50, 50) lies inside both rectangles, so only the priorities, 10 against 0, send
    // the press to the button.
    es.Process(true, {50, 50});
    es.Process(false, {50, 50});
    EXPECT_EQ(button->events, (std::vector<std::string>{"down", "up", "click"}));
    EXPECT_TRUE(screen->events.empty());
}

TEST_F(EventSystemTest, EmptyScreenReachesTheFullScreenReceiver) {
    es.Process(true, {300, 500});
    es.Process(false, {300, 500});
    EXPECT_EQ(screen->events, (std::vector<std::string>{"down", "up", "click"}));
    EXPECT_TRUE(button->events.empty());
}

TEST_F(EventSystemTest, DragPastTheThresholdSuppressesNothingButReportsTheDrag) {
    es.Process(true, {300, 500});
    es.Process(true, {305, 500});  // under the threshold: no drag yet
    // The pointer is now 40 units from the press at x = 300, which passes the threshold: this one
    // step yields both "begin" and "drag", and the next step only "drag". The release still
    // clicks, between "up" and "end".
    es.Process(true, {340, 500});
    es.Process(true, {350, 500});
    es.Process(false, {350, 500});
    EXPECT_EQ(screen->events,
              (std::vector<std::string>{"down", "begin", "drag", "drag", "up", "click", "end"}));
}

TEST_F(EventSystemTest, ReleaseOverAnotherObjectIsNoClick) {
    es.Process(true, {50, 50});
    es.Process(false, {300, 500});
    // The release point is over the screen object, yet the "up" goes to the button, because the
    // object that took the press also gets its release.
    EXPECT_EQ(button->events, (std::vector<std::string>{"down", "up"}));
}

TEST_F(EventSystemTest, ObjectDestroyedWhilePressedGetsNothingMore) {
    es.Process(true, {50, 50});
    GameObject::Destroy(button->gameObject());
    es.RemoveRaycaster(&ui);  // its hit-test module goes with it
    // After this flush the button pointer dangles, which is why the test looks only at the
    // screen's events.
    SceneManager::FlushDestroyed();
    es.Process(false, {50, 50});  // must not touch the freed object
    EXPECT_TRUE(screen->events.empty());
}

TEST_F(EventSystemTest, NoModuleHitMeansNoEvent) {
    // This point lies left of and above both rectangles, so neither module reports a hit.
    es.Process(true, {-5, 2000});
    es.Process(false, {-5, 2000});
    EXPECT_TRUE(button->events.empty());
    EXPECT_TRUE(screen->events.empty());
}

}  // namespace

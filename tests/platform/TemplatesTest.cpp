/*
 * Builds game objects from JSON templates written to a temporary folder and checks the resulting
 * tree, component fields and error reports. Each test writes files under the resource root, calls
 * Templates::Instantiate with a path that has no extension, and then inspects the returned object
 * or the captured log. The scene, the template cache, the component registry and the resource root
 * are static state shared by the tests, so the fixture sets them up before each test. Content
 * errors fall into two groups: a bad field or component still yields an object, while an unusable
 * root or endless nesting yields null.
 */
#include <gtest/gtest.h>

#include "platform/ComponentRegistry.h"
#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "platform/Templates.h"
#include "support/TempDir.h"

namespace {

// Records what the template loader did to it. The initial values differ from those in the
// templates, so a test can tell a field that was read from one left alone.
struct Probe : Component {
    float speed = 1.0f;
    int count = 3;
    std::string label = "default";
    Vec3 offset{};
    // Filled from a path string in the JSON, not from a value. It stays null when the path names
    // nothing.
    Probe* peer = nullptr;
    bool created = false;
    void Configure(FieldReader& f) override {
        f.Read("speed", speed);
        f.Read("count", count);
        f.Read("label", label);
        f.Read("offset", offset);
        f.ReadRef("peer", peer);
    }
    void OnCreated() override { created = true; }
};

class TemplatesTest : public ::testing::Test {
protected:
    // The cache has to be emptied because tests reuse paths such as T/Root with different content,
    // and the root must point at the temporary folder before anything is instantiated.
    void SetUp() override {
        SceneManager::Reset();
        Templates::ClearCache();
        ComponentRegistry::Register<Probe>("Probe");
        Resources::SetRoot(dir_.str());
    }
    void TearDown() override {
        SceneManager::Reset();
        Templates::ClearCache();
        // The root is process-wide, so later tests in the same binary would otherwise look for
        // assets in this test's folder.
        Resources::SetRoot(STROKEBLADE_SOURCE_DIR "/assets");
    }
    // Fixture members are destroyed after TearDown, so the resource root already points elsewhere
    // when this folder object goes away.
    TempDir dir_;
};

TEST_F(TemplatesTest, BuildsObjectsReadsFieldsAndResolvesPaths) {
    // The root's Probe refers to Arm/Hand, a path relative to the root that leads to an object
    // listed later in the same file. The reference can therefore be resolved only once the whole
    // tree exists.
    dir_.Write("T/Root.json", R"({
      "name": "Root", "position": [1, 2, 3],
      "components": [ { "type": "Probe", "speed": 2.5, "peer": "Arm/Hand" } ],
      "children": [ { "name": "Arm", "active": false, "children": [
        { "name": "Hand", "scale": 2, "components": [ { "type": "Probe", "label": "hand", "offset": [0, 1, 0] } ] } ] } ]
    })");
    GameObject* root = Templates::Instantiate("T/Root", nullptr);
    ASSERT_NE(root, nullptr);
    Probe* rp = root->GetComponent<Probe>();
    ASSERT_NE(rp, nullptr);
    EXPECT_FLOAT_EQ(rp->speed, 2.5f);
    EXPECT_EQ(rp->count, 3);  // absent: constructor default
    ASSERT_NE(rp->peer, nullptr);
    EXPECT_EQ(rp->peer->label, "hand");
    // Hand sits under an inactive parent, and its OnCreated has still run.
    EXPECT_TRUE(rp->created && rp->peer->created);
    // A single number for scale applies to all three axes, so 2 becomes (2, 2, 2).
    EXPECT_EQ(rp->peer->transform()->localScale(), Vec3(2, 2, 2));
    // Hand sets no active flag of its own; it is inactive because its parent Arm is.
    EXPECT_FALSE(rp->peer->gameObject()->activeInHierarchy());
    EXPECT_EQ(root->transform()->position(), Vec3(1, 2, 3));
}

TEST_F(TemplatesTest, NestedTemplatesAndOverrides) {
    dir_.Write("T/Sword.json",
               R"({"name": "Sword", "components": [ { "type": "Probe", "label": "sword" } ]})");
    // The child entry names another template and adds its own name and position. These override
    // the nested root's values, while the components of T/Sword are kept.
    dir_.Write(
        "T/Holder.json",
        R"({"name": "Holder", "children": [ { "template": "T/Sword", "name": "Held", "position": [0, 1, 0] } ]})");
    GameObject* root = Templates::Instantiate("T/Holder", nullptr);
    ASSERT_NE(root, nullptr);
    Transform* held = root->transform()->Find("Held");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->gameObject()->GetComponent<Probe>()->label, "sword");
    EXPECT_EQ(held->localPosition(), Vec3(0, 1, 0));
}

TEST_F(TemplatesTest, BadContentIsLoggedAndFallsBack) {
    // The logged text is matched as a fragment of an error line, and builds tells whether an
    // object is expected despite the error.
    struct Case {
        const char* text;
        const char* logged;
        bool builds;
    };
    const Case cases[] = {
        {R"({"components":[{"type":"Probe","speed":"fast","count":1.5}]})",
         "T/Bad: (GameObject).components[0] (Probe).speed: expected a finite number, found string", true},
        {R"({"components":[{"type":"NoSuchThing"}]})", "unknown component type 'NoSuchThing'", true},
        {R"({"components":[{"type":"Probe","peer":"Missing/Path"}]})", "names 'Missing/Path'", true},
        {R"({"children":{"name":"x"}})", "(GameObject).children: expected an array of objects, found object", true},
        {R"({"template":"T/Loop"})", "nest deeper", false},
        {R"([1, 2, 3])", "(root): expected an object, found array of 3", false},
        {R"({"name": )", "T/Bad", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Every case rewrites T/Bad.json under the same path, so a cached parse of the previous
        // case must not be served.
        Templates::ClearCache();
        dir_.Write("T/Bad.json", c.text);
        // This template names itself, so only a limit on nesting depth ends the instantiation.
        dir_.Write("T/Loop.json", R"({"template":"T/Loop"})");
        LogCapture capture;
        GameObject* obj = Templates::Instantiate("T/Bad", nullptr);
        EXPECT_EQ(obj != nullptr, c.builds);
        EXPECT_TRUE(capture.Contains(LogLevel::Error, c.logged));
        if (obj && obj->GetComponent<Probe>()) {
            // Rejected values leave the member untouched: the string "fast" keeps speed at 1, and
            // 1.5 is not cut down to 1 but keeps count at 3.
            EXPECT_FLOAT_EQ(obj->GetComponent<Probe>()->speed, 1.0f);
            EXPECT_EQ(obj->GetComponent<Probe>()->count, 3);
        }
    }
}

TEST_F(TemplatesTest, EveryUnusableFieldIsReportedWithItsFileObjectAndComponent) {
    // Each problem names the file that holds the field, the object by its place and name, and the component.
    dir_.Write("T/Part.json", R"({"name": "Part", "position": "left"})");
    dir_.Write("T/Scene.json", R"({"name": "Scene", "children": [
        { "name": "Hero", "position": "0, 0, 0", "scale": "1",
          "components": [ { "type": "Probe", "speed": "fast" }, { "type": "Probe", "offset": [1, 2] } ] },
        { "name": "Floor", "scale": [1, 1], "active": "yes", "children": [ { "template": "T/Part", "scale": 2 } ] },
        { "name": "Crate", "components": [ { "type": "Crate" } ] } ]})");
    FieldProblemCapture problems;
    ASSERT_NE(Templates::Instantiate("T/Scene", nullptr), nullptr);
    std::vector<std::string> texts;
    for (const FieldProblem& p : problems.Problems())
        texts.push_back(p.Text());
    // The vectors are compared in order, so this list also pins the sequence of work. An object's
    // position and scale come before its children, its active flag after them, and component
    // fields are read only when the whole tree has been built. That is why Hero's Probe errors
    // follow Crate's unknown type. A problem inside a nested template carries that template's own
    // path, T/Part, with no trace of the place where it was used.
    const std::vector<std::string> expected = {
        "T/Scene: children[0] (Hero).position: expected [x, y, z], found string",
        "T/Scene: children[0] (Hero).scale: expected a number (or [x, y, z]), found string",
        "T/Scene: children[1] (Floor).scale: expected [x, y, z] (or one number), found array of 2",
        "T/Part: (Part).position: expected [x, y, z], found string",
        "T/Scene: children[1] (Floor).active: expected true or false, found string",
        "T/Scene: children[2] (Crate).components[0].type: unknown component type 'Crate'",
        "T/Scene: children[0] (Hero).components[0] (Probe).speed: expected a finite number, found string",
        "T/Scene: children[0] (Hero).components[1] (Probe).offset: expected [x, y, z], found array of 2",
    };
    EXPECT_EQ(texts, expected);
}

TEST_F(TemplatesTest, MissingTemplateIsNone) {
    LogCapture capture;
    EXPECT_EQ(Templates::Instantiate("T/Nowhere", nullptr), nullptr);
    EXPECT_GT(capture.Count(LogLevel::Error), 0u);
}

}  // namespace

// The hidden tap code: keypad ninths, the last taps only, held presses, presses off the screen, the code from
// configuration and the detector inside the event system.
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Time.h"
#include "platform/input/EventSystem.h"
#include "services/HiddenCommand.h"
#include "support/TempDir.h"

using Oxnar::HiddenCommand;

namespace {

// Makes each ninth 100 wide and 200 high, which the edge cases below rely on.
constexpr int kW = 300;
constexpr int kH = 600;

// The centre of a keypad ninth on a kW x kH screen.
Vec2 CentreOf(int digit) {
    // Takes 1 to 9. Digit 6 gives column 2 and row 1, so the point (250, 300); rows count upwards
    // from the bottom.
    const int col = (digit - 1) % 3;
    const int row = (digit - 1) / 3;
    return {(col + 0.5f) * kW / 3.0f, (row + 0.5f) * kH / 3.0f};
}

class HiddenCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        hidden.onMatch = [this] { ++matches; };
        hidden.SetPassword("7913");
    }
    // The release matters: without it the next press would count as the same one still held.
    void Tap(Vec2 p) {
        hidden.OnPointer(true, p, kW, kH);
        hidden.OnPointer(false, p, kW, kH);
    }
    void TapDigits(const std::string& digits) {
        for (char c : digits)
            Tap(CentreOf(c - '0'));
    }

    HiddenCommand hidden;
    int matches = 0;
};

TEST(HiddenCommandNinth, ScreenNinthsAreNumberedLikeAKeypadFromTheBottom) {
    struct Case {
        Vec2 p;
        int ninth;
    };
    // Lower edges belong to a ninth and upper edges do not: x = 99.9 is in 1 and x = 100 in 2,
    // while 300 and 600 are already outside. At -0.5 plain truncation would give row 0, so
    // negatives need their own test.
    const Case cases[] = {{{0, 0}, 1},     {{299, 0}, 3},   {{0, 599}, 7},   {{299, 599}, 9},
                          {{150, 300}, 5}, {{99.9f, 0}, 1}, {{100, 0}, 2},   {{-1, 10}, 0},
                          {{300, 10}, 0},  {{10, 600}, 0},  {{10, -0.5f}, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(HiddenCommand::Ninth(c.p, kW, kH), c.ninth) << c.p.x << "," << c.p.y;
    // A screen without a size has no ninths and gives 0.
    EXPECT_EQ(HiddenCommand::Ninth({1, 1}, 0, 0), 0);
}

TEST_F(HiddenCommandTest, TheCodeMatchesOnceWhateverCameBefore) {
    // Only the last four digits count, so the leading 5551 does no harm. Later, 7193 has the right
    // digits in the wrong order and must not match.
    TapDigits("55517913");
    EXPECT_EQ(matches, 1);
    TapDigits("791");
    EXPECT_EQ(matches, 1);
    TapDigits("3");
    EXPECT_EQ(matches, 2);
    TapDigits("7193");
    EXPECT_EQ(matches, 2);
}

TEST_F(HiddenCommandTest, AHeldPressIsOneTapAndAPressOffTheScreenAddsNoDigit) {
    TapDigits("79");
    hidden.OnPointer(true, CentreOf(1), kW, kH);
    for (int i = 0; i < 5; ++i)
        hidden.OnPointer(true, CentreOf(1), kW, kH);  // held: still one tap
    hidden.OnPointer(false, CentreOf(1), kW, kH);
    // Neither adds a digit nor clears the earlier ones, so 7, 9, 1 and 3 still form the code.
    Tap({-20.0f, 100.0f});  // off the screen
    TapDigits("3");
    EXPECT_EQ(matches, 1);
    EXPECT_EQ(hidden.word(), "7913");
}

TEST_F(HiddenCommandTest, WithoutACodeNothingEverMatches) {
    hidden.SetPassword("");
    // Tries four taps on every key and then all nine in turn, since an empty code could otherwise
    // count as the end of any input.
    for (int d = 1; d <= 9; ++d)
        TapDigits(std::string(4, static_cast<char>('0' + d)));
    TapDigits("123456789");
    EXPECT_EQ(matches, 0);
}

TEST(HiddenCommandConfig, TheShippedCodeIsFourKeypadDigitsAndABrokenOneSwitchesTheCodeOff) {
    LogCapture log;
    const std::string shipped = HiddenCommand::LoadPassword();
    EXPECT_FALSE(shipped.empty());
    EXPECT_EQ(shipped.find_first_not_of("123456789"), std::string::npos);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);

    // The resource root is global, so it is saved here and put back after the last load.
    const std::string previous = Resources::Root();
    TempDir dir;
    Resources::SetRoot(dir.str());
    EXPECT_EQ(HiddenCommand::LoadPassword(), "");
    // The keypad has no 0, so this code could never be tapped and is refused whole.
    dir.Write("Config/HiddenCommand.json", R"({"password": "1204"})");
    EXPECT_EQ(HiddenCommand::LoadPassword(), "");
    dir.Write("Config/HiddenCommand.json", R"({"password": 1234})");
    EXPECT_EQ(HiddenCommand::LoadPassword(), "");
    dir.Write("Config/HiddenCommand.json", "{\"password\": \"1397\n}");
    EXPECT_EQ(HiddenCommand::LoadPassword(), "");
    dir.Write("Config/HiddenCommand.json", R"({"password": "9"})");
    EXPECT_EQ(HiddenCommand::LoadPassword(), "9");
    Resources::SetRoot(previous);
    EXPECT_FALSE(log.Contains("1204"));
    EXPECT_FALSE(log.Contains("1397"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "line 2"));
    // One error for each refused load: no file, a 0 in the code, a number instead of a string, and
    // broken JSON.
    EXPECT_EQ(log.Count(LogLevel::Error), 4u);
}

TEST(HiddenCommandEvents, TheDetectorInTheEventSystemSeesEachPressOnceAndBlocksNothing) {
    EventSystem& events = EventSystem::Current();
    events.Reset();
    Screen::Set(kW, kH, 160.0f);
    HiddenCommand hidden;
    hidden.OnCreated();
    hidden.SetPassword("13");
    int matches = 0;
    hidden.onMatch = [&] { ++matches; };
    // Leaves the pointer down; the caller sends the release.
    auto press = [&](Vec2 p, int heldFrames) {
        for (int i = 0; i < heldFrames; ++i)
            events.Process(true, p);
    };
    press(CentreOf(1), 3);
    // The code so far is just 1, so the 3 counts only after a release and a new press.
    press(CentreOf(3), 1);  // straight from one press to the next with no frame up in between is one press
    events.Process(false, CentreOf(3));
    EXPECT_EQ(matches, 0);
    press(CentreOf(3), 2);
    events.Process(false, CentreOf(3));
    EXPECT_EQ(matches, 1);
    EXPECT_EQ(events.pointer().pointerCurrentRaycast.gameObject, nullptr);
    // After this the detector gets no more presses, so tapping 1 and 3 again leaves the count at
    // 1.
    hidden.OnDestroy();
    press(CentreOf(1), 1);
    events.Process(false, CentreOf(1));
    press(CentreOf(3), 1);
    events.Process(false, CentreOf(3));
    EXPECT_EQ(matches, 1);
    // The event system and screen size are shared with other tests.
    events.Reset();
    Screen::Set(540, 960, 160.0f);
}

}  // namespace

// The consent dialog's logic (time stands still until accepted, the product name in its message) and the web
// page opener, which opens only http(s) addresses and hands the address over as one argument.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/Log.h"
#include "platform/Routine.h"
#include "platform/Time.h"
#include "platform/sdk/WebPage.h"
#include "services/GdprDialog.h"
#include "support/TempDir.h"

using Oxnar::HyperCasual::GdprDialog;

namespace {

// The message and the time scale are checked right after Start and before any Step, so CoShow must
// do that work before its first wait. The scale begins at 0.5 rather than 1 so that the last check
// can tell a restored value from a plain reset to normal speed.
TEST(GdprDialogTest, TimeStandsStillUntilAcceptedAndTheMessageNamesTheProduct) {
    Time::Reset();
    Time::SetTimeScale(0.5f);
    GdprDialog dialog;
    dialog.OnCreated();
    EXPECT_FALSE(dialog.blackScreenVisible);
    dialog.ShowBlackScreen();
    EXPECT_TRUE(dialog.blackScreenVisible);
    dialog.messageText = "${APP_NAME} asks. ${APP_NAME} thanks you.";
    RoutineScheduler routines;
    const int id = routines.Start(dialog.CoShow());
    EXPECT_EQ(dialog.messageText,
              Application::productName() + " asks. " + Application::productName() + " thanks you.");
    EXPECT_EQ(Time::timeScale(), 0.0f);
    // Half a second of steps passes without an acceptance and the routine still runs, so it waits
    // for the click and not for a timeout.
    for (int i = 0; i < 5; ++i)
        routines.Step(0.1f);
    EXPECT_TRUE(routines.IsRunning(id));
    LogCapture log;
    dialog.OnClickGdprAccept();
    EXPECT_TRUE(log.Contains("OnClickGdprAccept"));
    // The click alone doesn't end the routine; it notices the acceptance on its next step and then
    // puts the old scale back.
    routines.Step(0.1f);
    EXPECT_FALSE(routines.IsRunning(id));
    EXPECT_EQ(Time::timeScale(), 0.5f);
    Time::SetTimeScale(1.0f);
}

TEST(GdprDialogTest, WithoutStopTimeTheClockRuns) {
    Time::SetTimeScale(1.0f);
    GdprDialog dialog;
    dialog.stopTime = false;
    dialog.accepted = true;
    RoutineScheduler routines;
    routines.Start(dialog.CoShow());
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST(WebPageTest, OnlyHttpAddressesWithAHostAndNoBlanksAreOpened) {
    struct Case {
        const char* url;
        bool ok;
    };
    const Case cases[] = {
        {"https://example.com/privacy", true},
        {"HTTP://example.com", true},
        {"http://example.com/a;b$(id)`x`", true},  // no shell sees it, so these are plain characters
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https:///path", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--flag", false},
        {"", false},
        {"-https://example.com", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebPage::IsWebUrl(c.url), c.ok) << c.url;
    LogCapture log;
    EXPECT_FALSE(WebPage::Open("file:///etc/passwd"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "refused"));
}

TEST(WebPageTest, TheAddressReachesTheOpenerAsOneArgument) {
    TempDir dir;
    const std::filesystem::path script = dir.path() / "opener.sh";
    const std::filesystem::path out = dir.path() / "args.txt";
    {
        // The inner scope closes the stream, so the script is fully written and no longer open for
        // writing when it is run.
        std::ofstream s(script);
        // The script records its argument count and first argument in a temporary file and then
        // renames it, so the polling loop can't find a half-written result.
        s << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out.string() << ".tmp'\nmv '" << out.string()
          << ".tmp' '" << out.string() << "'\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    WebPage::SetOpenerProgram(script.string());
    // A shell would split or expand this address at the semicolon, the ampersand, the quotes and
    // the substitution, so it only arrives unchanged if none reads it.
    const std::string url = "https://example.com/p?a=1;touch$(touch${IFS}pwned)&b='x'";
    EXPECT_TRUE(WebPage::Open(url));
    // The script runs as its own process, so the test polls for up to 200 times 10 ms, about two
    // seconds. If no file appears, the text read is empty and the comparison below fails.
    for (int i = 0; i < 200 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    WebPage::SetOpenerProgram("xdg-open");
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "1\n" + url + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "pwned"));
}

TEST(WebPageTest, AMissingOpenerIsLoggedNotRaised) {
    WebPage::SetOpenerProgram("/nonexistent/opener");
    LogCapture log;
    EXPECT_FALSE(WebPage::Open("https://example.com"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "could not be started"));
    // The opener program is shared by all callers, so the usual one goes back for later tests.
    WebPage::SetOpenerProgram("xdg-open");
}

}  // namespace

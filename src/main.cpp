#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "fighters/Level.h"
#include "game/CommandLine.h"
#include "game/GameHost.h"
#include "game/Main.h"
#include "platform/App.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/Resources.h"
#include "platform/Time.h"
#include "platform/render/RenderComponents.h"
#include "platform/render/SdlGlWindow.h"

namespace {

// One JSON line per finished level, for scripts and tests.
void PrintLevelLine(const Main& main, bool win) {
    const Level* level = main.level();
    std::string name = level ? level->gameObject()->name : "";
    float heroHp = 0.0f;
    float enemyHp = 0.0f;
    if (level && level->Players().size() >= 2) {
        heroHp = level->Players()[0]->MainHp();
        enemyHp = level->Players()[1]->MainHp();
    }
    const char* outcome =
        win ? "win"
            : (level && level->Players().size() >= 1 && level->Players()[0]->Dead() ? "loss" : "draw");
    std::string escaped;
    for (char ch : name) {
        if (ch == '"' || ch == '\\')
            escaped += '\\';
        escaped += ch;
    }
    fmt::print(
        "{{\"index\":{},\"name\":\"{}\",\"outcome\":\"{}\",\"playTime\":{:.3f},\"heroHp\":{:.2f},\"enemyHp\":"
        "{:.2f}}}\n",
        main.loadedLevelIndex(), escaped, outcome, main.playingTime(), heroHp, enemyHp);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    std::optional<CommandLine> cmd =
        CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!cmd) {
        fmt::print(stderr, "strokeblade: {}\n{}", error, CommandLine::Usage());
        return 2;
    }
    if (cmd->help) {
        fmt::print("{}", CommandLine::Usage());
        return 0;
    }
    if (!cmd->assetsDir.empty())
        Resources::SetRoot(cmd->assetsDir);
    if (!cmd->dataDir.empty())
        Application::SetPersistentDataPath(cmd->dataDir);
    Log::SetLogFile(Application::persistentDataPath() + "/strokeblade.log");
    PlayerPrefs::Open(Application::persistentDataPath());
    Random::Seed(cmd->seed);

    AppOptions options;
    options.headless = cmd->headless;
    options.frames = cmd->frames;
    options.width = cmd->width;
    options.height = cmd->height;
    options.screenshotPath = cmd->screenshotPath;
    RegisterRenderComponents();
    std::unique_ptr<IWindow> window;
    if (cmd->headless) {
        window = std::make_unique<NullWindow>();
    } else {
        SdlGlWindow::Options windowOptions;
        windowOptions.offscreenWhenNoDisplay = !cmd->screenshotPath.empty();
        window = std::make_unique<SdlGlWindow>(windowOptions);
    }
    App app(options, std::move(window));
    GameHost host;
    int levelsLeft = cmd->levels;
    host.onLevelFinished = [&](Main& main, bool win) {
        PrintLevelLine(main, win);
        if (levelsLeft > 0 && --levelsLeft == 0)
            app.RequestQuit();
    };
    return app.Run(host);
}

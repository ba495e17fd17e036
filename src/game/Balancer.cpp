#include "game/Balancer.h"

#include <fmt/format.h>

#include "game/StrokeScript.h"
#include "platform/Json.h"

std::vector<Balancer::NamedStroke> Balancer::StrokeFamily(int width, int height) {
    std::vector<NamedStroke> family;
    family.push_back({"none", *StrokeScript::BuiltIn("none", width, height)});
    const float slopes[] = {-0.12f, 0.0f, 0.12f};
    const char* slopeNames[] = {"falling", "flat", "rising"};
    for (int h = 0; h <= 8; ++h) {
        float y = 0.32f + 0.04f * static_cast<float>(h);
        for (int s = 0; s < 3; ++s) {
            std::string name = fmt::format("line-{}-{:.2f}", slopeNames[s], y);
            family.push_back(
                {name, StrokeScript::Line({0.40f, y - slopes[s] * 0.5f}, {0.92f, y + slopes[s] * 0.5f}, 30, width, height)});
        }
    }
    for (const char* shape : {"arc", "zigzag", "head", "low"}) {
        family.push_back({shape, *StrokeScript::BuiltIn(shape, width, height)});
    }
    return family;
}

Balancer::LevelReport Balancer::Run(int levelIndex) {
    LevelReport report;
    report.levelIndex = levelIndex;
    for (const NamedStroke& stroke : StrokeFamily(options_.width, options_.height)) {
        LevelSimulator::Result r = simulator_.Play(levelIndex, stroke.points);
        report.levelName = r.levelName;
        switch (r.outcome) {
            case Main::Outcome::Win:
                ++report.wins;
                report.winningStrokes.push_back(stroke.name);
                if (stroke.name == "none") report.nothingWins = true;
                break;
            case Main::Outcome::Loss: ++report.losses; break;
            default: ++report.draws; break;
        }
    }
    return report;
}

std::string Balancer::ToJson(const LevelReport& report) {
    Json j = Json::object();
    j["index"] = report.levelIndex;
    j["name"] = report.levelName;
    j["win"] = report.wins;
    j["loss"] = report.losses;
    j["draw"] = report.draws;
    j["nothingWins"] = report.nothingWins;
    j["winningStrokes"] = report.winningStrokes;
    return j.dump();
}

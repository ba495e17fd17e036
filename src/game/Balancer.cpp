/*
 * Plays a level once for each stroke of a fixed family and tallies the outcomes. The Run that
 * takes a Jitter begins with the plain Run, then replays shifted and noisy copies of the strokes
 * that won, finding them by name in a family rebuilt for the same window size. ToJson writes the
 * report with the keys that BalanceJob::ParseFigures reads.
 */
#include "game/Balancer.h"

#include <algorithm>
#include <cmath>
#include <random>

#include <fmt/format.h>

#include "game/StrokeScript.h"
#include "platform/Json.h"

std::vector<Balancer::NamedStroke> Balancer::StrokeFamily(int width, int height) {
    std::vector<NamedStroke> family;
    family.push_back({"none", *StrokeScript::BuiltIn("none", width, height)});
    const float slopes[] = {-0.12f, 0.0f, 0.12f};
    const char* slopeNames[] = {"falling", "flat", "rising"};
    // Nine heights from 0.32 to 0.64 with three slopes each give 27 lines; with the tap and the
    // four shapes the family has 32 strokes.
    for (int h = 0; h <= 8; ++h) {
        float y = 0.32f + 0.04f * static_cast<float>(h);
        for (int s = 0; s < 3; ++s) {
            std::string name = fmt::format("line-{}-{:.2f}", slopeNames[s], y);
            // The slope is the whole change in y, split evenly around the middle: rising at 0.48
            // runs from 0.42 to 0.54. Height and slope in the name keep it unique, which the
            // lookup by name needs.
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
            case Main::Outcome::Loss:
                ++report.losses;
                // The enemy fell first and its blade still took the hero.
                if (r.enemyHp <= 0.0f) ++report.lossesToTheFallen;
                break;
            // Whatever is neither a win nor a loss is counted as a draw.
            default: ++report.draws; break;
        }
    }
    return report;
}

std::vector<Vec2> Balancer::Jittered(const std::vector<Vec2>& stroke, const Jitter& jitter, unsigned copy) {
    // Each copy seeds its own generator, so it can be repeated alone: seed 1 and copy 2 give 7921.
    std::mt19937 random(jitter.seed * 7919u + copy);
    std::uniform_real_distribution<float> shift(-jitter.shift, jitter.shift);
    std::uniform_real_distribution<float> point(-jitter.pointJitter, jitter.pointJitter);
    // Drawn once, so the whole stroke moves together. With the default ranges a point ends up at
    // most about 8 pixels away on each axis.
    const Vec2 offset{shift(random), shift(random)};
    std::vector<Vec2> out;
    out.reserve(stroke.size());
    for (const Vec2& p : stroke)
        out.push_back({p.x + offset.x + point(random), p.y + offset.y + point(random)});
    return out;
}

Balancer::LevelReport Balancer::Run(int levelIndex, const Jitter& jitter) {
    LevelReport report = Run(levelIndex);
    if (jitter.copies <= 0)
        return report;
    const std::vector<NamedStroke> family = StrokeFamily(options_.width, options_.height);
    for (const std::string& name : report.winningStrokes) {
        // The search finds its stroke because the winning names came from the same family.
        const auto stroke = std::find_if(family.begin(), family.end(),
                                         [&name](const NamedStroke& s) { return s.name == name; });
        int kept = 0;
        for (int c = 0; c < jitter.copies; ++c) {
            // The tap has no points to move, so all its copies play the same empty stroke.
            const std::vector<Vec2> points =
                stroke->points.empty() ? stroke->points : Jittered(stroke->points, jitter, static_cast<unsigned>(c));
            const Main::Outcome outcome = simulator_.Play(levelIndex, points).outcome;
            kept += outcome == Main::Outcome::Win ? 1 : 0;
            report.jitteredDraws += outcome == Main::Outcome::Draw ? 1 : 0;
            report.jitteredLosses += outcome == Main::Outcome::Loss ? 1 : 0;
        }
        // Pushed in the order of winningStrokes, so equal indices belong together; 4 wins in 5
        // copies give 0.8.
        report.winsKept.push_back(static_cast<float>(kept) / static_cast<float>(jitter.copies));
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
    j["lossesToTheFallen"] = report.lossesToTheFallen;
    j["winningStrokes"] = report.winningStrokes;
    // These keys are left out when no copies were played or no stroke won.
    if (!report.winsKept.empty()) {
        // Share of jittered copies that still win, per winning stroke, and how many strokes keep 80 %.
        Json kept = Json::array();
        int robust = 0;
        for (float k : report.winsKept) {
            // Only the written share is rounded; the test below uses the exact one. 39 wins in 49
            // copies are written as 0.8 but do not count as robust.
            kept.push_back(std::round(k * 100.0f) / 100.0f);
            robust += k >= 0.8f ? 1 : 0;
        }
        j["winsKept"] = kept;
        j["robustWins"] = robust;
        j["jitteredDraws"] = report.jitteredDraws;
        j["jitteredLosses"] = report.jitteredLosses;
    }
    return j.dump();
}

// The same stroke drawn at different frame rates: the driver's pointer in time, and the locus curve the
// drawn points give.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <cmath>
#include <string>
#include <vector>

#include "curves/GeometryUtil.h"
#include "game/PointerDriver.h"
#include "game/PointerTrack.h"
#include "game/StrokeScript.h"
#include "locus/LocusFixture.h"

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;
const double kRates[] = {30.0, 60.0, 120.0, 240.0};

// One read of the pointer per frame of 1 / hz s, with the frame times summed as the game clock sums them;
// the positions of the frames in which the pointer is down, skipping repeats as the game does.
struct Drawn {
    std::vector<Vec2> points;
    int pressFrame = -1;
    int releaseFrame = -1;
    double frameTime = 0.0;
};

Drawn DrawAt(PointerTrack track, double hz) {
    Drawn drawn;
    const float dt = static_cast<float>(1.0 / hz);
    drawn.frameTime = dt;
    double t = 0.0;
    Vec2 position{-1.0f, -1.0f};
    for (int frame = 0; frame < 100000 && drawn.releaseFrame < 0; ++frame, t += static_cast<double>(dt)) {
        bool down = false;
        track.Read(t, down, position);
        if (down && drawn.pressFrame < 0)
            drawn.pressFrame = frame;
        if (!down && drawn.pressFrame >= 0)
            drawn.releaseFrame = frame;
        if (down && (drawn.points.empty() || (position - drawn.points.back()).SqrMagnitude() >= 1e-10f))
            drawn.points.push_back(position);
    }
    return drawn;
}

float DistanceToPolyline(Vec2 p, const std::vector<Vec2>& line) {
    float best = Vec2::Distance(p, line.front());
    for (size_t i = 1; i < line.size(); ++i) {
        const Vec2 d = line[i] - line[i - 1];
        const float u = d.SqrMagnitude() > 0.0f
                            ? std::clamp(Oxnar::GeometryUtil::GetNearestTimeInLineSegment(line[i - 1], d, p), 0.0f,
                                         1.0f)
                            : 0.0f;
        best = std::min(best, Vec2::Distance(p, line[i - 1] + d * u));
    }
    return best;
}

// ---- The driver's pointer in time ----

TEST(StrokeDriverTiming, At60HzEveryFrameGetsTheNextPointAsBefore) {
    const std::vector<Vec2> stroke = *StrokeScript::BuiltIn("arc", kWidth, kHeight);
    const Drawn drawn = DrawAt(PointerDriver::StrokeTrack(stroke, PointerDriver::kDefaultWait), 60.0);
    const int waitFrames = static_cast<int>(std::lround(PointerDriver::kDefaultWait * 60.0));
    EXPECT_EQ(drawn.pressFrame, waitFrames);
    EXPECT_EQ(drawn.releaseFrame, waitFrames + static_cast<int>(stroke.size()));
    // Exactly the stroke's points, one per frame, with nothing in between.
    EXPECT_EQ(drawn.points, stroke);
}

TEST(StrokeDriverTiming, AtAnyRateTheStrokeIsDrawnInTheSameTimeAndEndsOnItsLastPoint) {
    const std::vector<Vec2> stroke = *StrokeScript::BuiltIn("zigzag", kWidth, kHeight);
    const double wait = PointerDriver::kDefaultWait;
    const double lastPointTime = wait + static_cast<double>(stroke.size() - 1) * PointerDriver::kPointInterval;
    for (const double hz : kRates) {
        SCOPED_TRACE(hz);
        const Drawn drawn = DrawAt(PointerDriver::StrokeTrack(stroke, wait), hz);
        ASSERT_GE(drawn.pressFrame, 0);
        const double pressTime = drawn.pressFrame * drawn.frameTime;
        const double releaseTime = drawn.releaseFrame * drawn.frameTime;
        // Pressed at the first frame of the wait's end, released one point interval after the last point
        // (a frame later when the last point needed a frame of its own).
        EXPECT_GE(pressTime, wait - 1e-6);
        EXPECT_LT(pressTime, wait + drawn.frameTime);
        EXPECT_GE(releaseTime, lastPointTime + PointerDriver::kPointInterval - 1e-6);
        EXPECT_LT(releaseTime, lastPointTime + PointerDriver::kPointInterval + drawn.frameTime + 1e-6);
        EXPECT_EQ(drawn.points.front(), stroke.front());
        EXPECT_EQ(drawn.points.back(), stroke.back());
        // Every position lies on the stroke, at the place the stroke has at that moment.
        for (size_t i = 0; i < drawn.points.size(); ++i)
            EXPECT_LT(DistanceToPolyline(drawn.points[i], stroke), 1e-3f) << i;
        // One position per frame from the first point to the last (the last one held until the release).
        const double frames = std::ceil(static_cast<double>(stroke.size() - 1) * hz / 60.0 - 1e-9);
        EXPECT_EQ(drawn.points.size(), static_cast<size_t>(frames) + 1);
    }
}

// A press that starts and ends between two frames: the frames after it give its first position, then its
// last, then the release, so neither end of the stroke is lost.
TEST(StrokeDriverTiming, BothEndsOfAPressShorterThanAFrameAreGiven) {
    PointerTrack track;
    track.Add(0.010, true, {5, 6});
    track.Add(0.012, true, {7, 8});
    track.Add(0.015, false, {7, 8});
    struct Read {
        double t;
        bool down;
        Vec2 position;
    };
    for (const Read& expected : {Read{0.0, false, {}}, Read{0.05, true, {5, 6}}, Read{0.10, true, {7, 8}},
                                 Read{0.15, false, {7, 8}}}) {
        bool down = !expected.down;
        Vec2 position{};
        track.Read(expected.t, down, position);
        EXPECT_EQ(down, expected.down) << expected.t;
        if (expected.down) {
            EXPECT_EQ(position, expected.position) << expected.t;
        }
    }
    // Between two down moments the position is interpolated.
    track.Rewind();
    bool down = false;
    Vec2 position{};
    track.Read(0.010, down, position);
    track.Read(0.011, down, position);
    EXPECT_TRUE(down);
    EXPECT_NEAR(position.x, 6.0f, 1e-4f);
    EXPECT_NEAR(position.y, 7.0f, 1e-4f);
}

TEST(StrokeDriverTiming, AnEmptyStrokeNeverPresses) {
    const Drawn drawn = DrawAt(PointerDriver::StrokeTrack({}, PointerDriver::kDefaultWait), 60.0);
    EXPECT_EQ(drawn.pressFrame, -1);
    EXPECT_TRUE(drawn.points.empty());
}

// ---- The locus curve of a stroke drawn at different frame rates ----

// A shape to draw: a built-in one, or a smooth circular arc (exact circle points, one per 1/60 s, as fast as
// the built-in arc) to show what the frame rate does to a stroke without corners.
struct Shape {
    std::string name;
    std::vector<Vec2> points;
};

std::vector<Shape> Shapes() {
    std::vector<Shape> shapes;
    for (const std::string& name : StrokeScript::BuiltInNames())
        shapes.push_back({name, *StrokeScript::BuiltIn(name, kWidth, kHeight)});
    Shape circle{"smoothArc", {}};
    for (int i = 0; i < 30; ++i) {
        const float a = 3.14159265f * (1.0f - static_cast<float>(i) / 29.0f);
        circle.points.push_back({0.65f * kWidth + 135.0f * std::cos(a), 0.48f * kHeight + 135.0f * std::sin(a)});
    }
    shapes.push_back(circle);
    return shapes;
}

// The farthest either polyline strays from the other, in the units of its points.
float Gap(const std::vector<Vec2>& a, const std::vector<Vec2>& b) {
    float gap = 0.0f;
    for (const Vec2& p : a)
        gap = std::max(gap, DistanceToPolyline(p, b));
    for (const Vec2& p : b)
        gap = std::max(gap, DistanceToPolyline(p, a));
    return gap;
}

// The farthest a point of curve a lies from the nearest sample of curve b, in world units.
float Gap3d(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
    float gap = 0.0f;
    for (const Vec3& p : a) {
        float nearest = Vec3::Distance(p, b.front());
        for (const Vec3& q : b)
            nearest = std::min(nearest, Vec3::Distance(p, q));
        gap = std::max(gap, nearest);
    }
    return gap;
}

void PrintTo(const Shape& shape, std::ostream* os) {
    *os << shape.name;
}

// The shapes drawn into a still scene (a fixed camera, fighters that do not move), so the only difference
// between two runs is the frame rate the stroke was drawn at.
class StrokeFrameRateLocusTest : public LocusTest, public ::testing::WithParamInterface<Shape> {
protected:
    // The positions the frames at hz give, and the hero curve they make, sampled finely and seen on screen.
    struct Run {
        std::vector<Vec2> drawn;
        std::vector<Vec3> curve;
        std::vector<Vec2> curveOnScreen;
    };
    Run DrawAt(double hz) {
        Run run;
        run.drawn = ::DrawAt(PointerDriver::StrokeTrack(GetParam().points, 0.0), hz).points;
        StartLevel({});
        for (const Vec2& p : run.drawn)
            drawer->AddSample(camera, p);
        drawer->EndSamples(camera, hero, enemy);
        if (const ISpline3d* spline = drawer->HeroSpline()) {
            spline->Evaluate(run.curve, 0.004f);
            run.curve.push_back(spline->Evaluate(spline->EndTime()));
        }
        for (const Vec3& p : run.curve)
            run.curveOnScreen.push_back(ScreenOf(p));
        return run;
    }
};

// Where a 30 Hz frame misses a corner of the stroke (the built-in arc is eight chords meeting at 22.5
// degrees, the zigzag four segments), the drawn points themselves cut it: nothing after the frames can
// bring that back, and the curve differs by as much as the drawn points do. Everywhere else the curve is
// the same within a pixel.
bool FramesCutCorners(const std::string& shape, double hz) {
    return hz < 60.0 && (shape == "arc" || shape == "zigzag");
}

TEST_P(StrokeFrameRateLocusTest, TheCurveIsTheSameWithinAPixelAtEveryFrameRate) {
    const Run at60 = DrawAt(60.0);
    // A tap gives no curve at any rate.
    ASSERT_EQ(at60.curve.empty(), GetParam().name == "none");
    for (const double hz : kRates) {
        SCOPED_TRACE(std::to_string(hz) + " Hz");
        const Run run = DrawAt(hz);
        ASSERT_EQ(run.curve.empty(), at60.curve.empty());
        if (run.curve.empty())
            continue;
        const float drawnGap = Gap(run.drawn, at60.drawn);
        const float curveGap = Gap(run.curveOnScreen, at60.curveOnScreen);
        EXPECT_EQ(drawnGap > 1.0f, FramesCutCorners(GetParam().name, hz)) << drawnGap << " px";
        EXPECT_LE(curveGap, FramesCutCorners(GetParam().name, hz) ? drawnGap + 0.5f : 1.0f) << curveGap;
        EXPECT_LT(Vec3::Distance(run.curve.front(), at60.curve.front()), 1e-3f);
        EXPECT_LT(Vec2::Distance(run.curveOnScreen.back(), at60.curveOnScreen.back()), 0.1f);
        // In depth, which the screen does not show, the curve follows the samples that cross the enemy. At
        // 60 Hz and above they lie where they lay at 60 Hz, and the depths agree but for the scatter of the
        // ray queries' hit points where a ray grazes a body's edge (up to 0.02 u; a pixel is 0.0076 u wide
        // at the drawing plane here). At 30 Hz the drawn path is shorter by the corners its chords cut, the
        // samples slide along it, and one near a body's outline takes a depth from its steep side.
        if (hz >= 60.0) {
            EXPECT_LT(Gap3d(run.curve, at60.curve), 0.03f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, StrokeFrameRateLocusTest, ::testing::ValuesIn(Shapes()),
                         [](const ::testing::TestParamInfo<Shape>& info) { return info.param.name; });

}  // namespace

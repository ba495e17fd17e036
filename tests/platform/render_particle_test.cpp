/*
 * Checks a particle burst against closed-form expectations: where particles are, how they look and
 * when they die. The fixture builds one emitter in a fresh scene; a test adjusts its settings,
 * calls Play, moves the burst's age forward, then reads a snapshot of the live particles. Several
 * tests change a setting or the transform after stepping and expect the next snapshot to reflect
 * it, so particle state has to follow from age and current settings rather than from accumulated
 * steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/render/ParticleSystem.h"

namespace {

class ParticleSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneManager::Reset();
        object = GameObject::Create("Sparks");
        object->transform()->SetPosition({1, 2, 3});
        ps = object->AddComponent<ParticleSystem>();
        ps->burstCount = 40;
        ps->lifetime = 1.0f;
        ps->lifetimeRandom = 0.5f;
        ps->speed = 2.0f;
        // Equal speeds let the tests expect one exact flight distance for the whole burst.
        ps->speedRandom = 0.0f;
        ps->spread = 30.0f;
    }
    void TearDown() override { SceneManager::Reset(); }
    std::vector<ParticleSystem::Particle> Now() {
        std::vector<ParticleSystem::Particle> out;
        ps->CollectParticles(out);
        return out;
    }
    GameObject* object = nullptr;
    ParticleSystem* ps = nullptr;
};

TEST_F(ParticleSystemTest, BurstFliesIntoTheConeAtItsSpeed) {
    ps->Play();
    ps->Simulate(0.25f);
    std::vector<ParticleSystem::Particle> now = Now();
    ASSERT_EQ(now.size(), 40u);  // the shortest life is half a second
    const Vec3 origin{1, 2, 3};
    for (const ParticleSystem::Particle& p : now) {
        Vec3 d = p.position - origin;
        // Speed 2 for 0.25 s gives 0.5. This relies on the default gravity and drag leaving the
        // flight straight and unslowed.
        EXPECT_NEAR(d.Magnitude(), 0.5f, 1e-3f);
        // Within 30 degrees of +z.
        EXPECT_GE(d.Normalized().z, std::cos(30.0f * Mathf::Deg2Rad) - 1e-4f);
    }
    // Spread out, not one ray.
    EXPECT_GT(Vec3::Distance(now[0].position, now[1].position), 1e-3f);
}

TEST_F(ParticleSystemTest, ParticlesDieByTheirLifetimeAndTheBurstEnds) {
    ps->Play();
    // Falls inside the spread of lifetimes, which starts at 0.5 s, so some particles are dead and
    // some still alive.
    ps->Simulate(0.75f);
    int alive = ps->AliveCount();
    EXPECT_GT(alive, 0);
    EXPECT_LT(alive, 40);
    EXPECT_TRUE(ps->isPlaying());
    // The age is now 1.05 s, past the longest life of 1 s, so the burst ends without a call to
    // Stop.
    ps->Simulate(0.3f);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(Now().empty());
    // Stop ends a burst at once.
    ps->Play();
    EXPECT_EQ(ps->AliveCount(), 40);
    ps->Stop();
    EXPECT_TRUE(Now().empty());
}

TEST_F(ParticleSystemTest, ColourAndSizeRunFromStartToEnd) {
    // With equal lifetimes every particle is exactly halfway through its life at 0.5 s, so green
    // and alpha read 0.5 and size 0.1.
    ps->lifetimeRandom = 0.0f;
    ps->startColor = {1, 1, 1, 1};
    ps->endColor = {1, 0, 0, 0};
    ps->startSize = 0.2f;
    ps->endSize = 0.0f;
    ps->Play();
    ps->Simulate(0.5f);
    for (const ParticleSystem::Particle& p : Now()) {
        EXPECT_NEAR(p.color.g, 0.5f, 1e-4f);
        EXPECT_NEAR(p.color.a, 0.5f, 1e-4f);
        EXPECT_NEAR(p.size, 0.1f, 1e-4f);
    }
}

TEST_F(ParticleSystemTest, GravityAndDragBendAndSlowTheFlight) {
    ps->spread = 0.0f;
    ps->gravity = 10.0f;
    ps->Play();
    // Below the shortest life of 0.5 s, so indexing the first particle is valid.
    ps->Simulate(0.4f);
    Vec3 p = Now()[0].position;
    EXPECT_NEAR(p.z - 3.0f, 0.8f, 1e-3f);
    EXPECT_NEAR(p.y - 2.0f, -0.5f * 10.0f * 0.16f, 1e-3f);
    // No new Play or Simulate follows: the same burst at age 0.4 s must be re-evaluated with the
    // new settings.
    ps->gravity = 0.0f;
    ps->drag = 2.0f;
    Vec3 q = Now()[0].position;
    // Drag makes speed decay exponentially; its integral is speed * (1 - exp(-drag * t)) / drag,
    // about 0.55 here instead of 0.8.
    EXPECT_NEAR(q.z - 3.0f, 2.0f * (1.0f - std::exp(-0.8f)) / 2.0f, 1e-3f);
}

TEST_F(ParticleSystemTest, SameSeedSameBurstAndEachPlayDiffers) {
    ps->Play();
    ps->Simulate(0.2f);
    std::vector<ParticleSystem::Particle> first = Now();
    ps->Play();
    ps->Simulate(0.2f);
    std::vector<ParticleSystem::Particle> second = Now();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_GT(Vec3::Distance(first[0].position, second[0].position), 1e-4f);

    GameObject* twin = GameObject::Create("Twin");
    twin->transform()->SetPosition({1, 2, 3});
    ParticleSystem* other = twin->AddComponent<ParticleSystem>();
    other->burstCount = ps->burstCount;
    other->lifetime = ps->lifetime;
    other->lifetimeRandom = ps->lifetimeRandom;
    other->speed = ps->speed;
    other->speedRandom = ps->speedRandom;
    other->spread = ps->spread;
    other->Play();
    // Played twice because the burst compared with is the first system's second one; a single Play
    // would give a different burst.
    other->Play();
    other->Simulate(0.2f);
    std::vector<ParticleSystem::Particle> again;
    other->CollectParticles(again);
    ASSERT_EQ(again.size(), second.size());
    for (size_t i = 0; i < again.size(); ++i)
        EXPECT_EQ(again[i].position, second[i].position);
}

TEST_F(ParticleSystemTest, WorldSpaceStaysWhereEmittedLocalSpaceFollows) {
    ps->spread = 0.0f;
    ps->Play();
    ps->Simulate(0.5f);
    Vec3 before = Now()[0].position;
    object->transform()->SetPosition({11, 2, 3});
    EXPECT_EQ(Now()[0].position, before);
    // Switching the live burst to local space applies the object's move of 10 along x at once.
    ps->worldSpace = false;
    EXPECT_NEAR(Now()[0].position.x, before.x + 10.0f, 1e-4f);
    // The cone turns with the object: +z turned to +x.
    object->transform()->SetRotation(Quat::FromToRotation(Vec3::Forward(), Vec3::Right()));
    Vec3 turned = Now()[0].position - object->transform()->position();
    // Speed 2 for 0.5 s covers one unit, now along +x.
    EXPECT_NEAR(turned.x, 1.0f, 1e-3f);
}

TEST_F(ParticleSystemTest, GameClockBurstAgesWithoutBeingStepped) {
    Time::Reset();
    ps->useGameClock = true;
    ps->lifetimeRandom = 0.0f;
    ps->Play();
    ps->Simulate(5.0f);  // ignored: the clock decides
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_NEAR(ps->time(), 0.0f, 1e-6f);
    Time::AdvanceFrame(0.05f);
    Time::AdvanceFrame(0.05f);
    EXPECT_NEAR(ps->time(), 0.1f, 1e-4f);
    EXPECT_EQ(ps->AliveCount(), 40);
    // Twenty more frames bring the age to 1.1 s, past the 1 s life.
    for (int i = 0; i < 20; ++i)
        Time::AdvanceFrame(0.05f);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(Now().empty());
    // Keeps the advanced clock from leaking into later tests.
    Time::Reset();
}

}  // namespace

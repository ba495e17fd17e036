/*
 * Checks that a ParticleEffect drives the ParticleSystem on the same object, whether the template
 * brings one or the effect has to supply it. Objects are built through Templates, which find
 * component types by name, so the fixture registers the components before a test instantiates
 * anything.
 */
#include <gtest/gtest.h>

#include "fighters/FighterComponents.h"
#include "fighters/ParticleEffect.h"
#include "platform/GameObject.h"
#include "platform/Json.h"
#include "platform/Scene.h"
#include "platform/Templates.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderComponents.h"

namespace {

class ParticleEffectSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneManager::Reset();
        RegisterRenderComponents();
        RegisterFighterComponents();
    }
    void TearDown() override { SceneManager::Reset(); }
};

TEST_F(ParticleEffectSystemTest, EffectTemplatesPlayTheirParticlesThroughTheEffect) {
    // A failed ASSERT leaves the whole test, so the second path is then not tried; the trace names
    // the path at fault.
    for (const char* path : {"Effects/HitEffect", "Effects/LethalEffect"}) {
        SCOPED_TRACE(path);
        GameObject* o = Templates::Instantiate(path, nullptr);
        ASSERT_NE(o, nullptr);
        ParticleEffect* effect = o->GetComponent<ParticleEffect>();
        ParticleSystem* particles = o->GetComponent<ParticleSystem>();
        ASSERT_NE(effect, nullptr);
        ASSERT_NE(particles, nullptr);
        EXPECT_FALSE(particles->isPlaying());
        effect->Play();
        effect->Tick(0.05f);
        EXPECT_TRUE(particles->isPlaying());
        EXPECT_EQ(particles->AliveCount(), effect->count);
        // The level's ticks carry the burst to its end with the effect's.
        for (int i = 0; i < 200 && effect->IsPlaying(); ++i)
            effect->Tick(0.02f);
        // The loop leaves once the effect has ended, or after 200 ticks (4 s) so that an endless
        // effect cannot hang the test. The particles get one further tick before they are checked.
        effect->Tick(0.02f);
        EXPECT_FALSE(particles->isPlaying());
        effect->Play();
        // Stop clears the living particles at once instead of letting them run out.
        effect->Stop();
        EXPECT_EQ(particles->AliveCount(), 0);
    }
}

TEST_F(ParticleEffectSystemTest, EffectWithoutParticleSystemGetsOneFromItsFields) {
    Json tpl = Json::parse(R"({"name": "Bare", "components": [
        {"type": "ParticleEffect", "duration": 0.7, "count": 9, "speed": 1.5, "spread": 20}]})");
    GameObject* o = Templates::Instantiate(tpl, nullptr, "test");
    ASSERT_NE(o, nullptr);
    ParticleSystem* particles = o->GetComponent<ParticleSystem>();
    ASSERT_NE(particles, nullptr);
    EXPECT_EQ(particles->burstCount, 9);
    EXPECT_FLOAT_EQ(particles->lifetime, 0.7f);
    EXPECT_FLOAT_EQ(particles->speed, 1.5f);
    EXPECT_FLOAT_EQ(particles->spread, 20.0f);
    // The burst is out as soon as Play returns, without a tick.
    o->GetComponent<ParticleEffect>()->Play();
    EXPECT_EQ(particles->AliveCount(), 9);
}

}  // namespace

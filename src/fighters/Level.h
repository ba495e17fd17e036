#pragma once

#include <string>
#include <vector>

#include "fighters/Player.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/Quat.h"
#include "platform/Vec3.h"
#include "platform/render/Material.h"

struct Collision;
class ParticleEffect;

namespace Oxnar::HyperCasual {
class IVibrator;
}

// The root object of one loaded level: its fighters (hero first), the enemy's stored sword path and two pools
// of particle effects. It starts and steps the fighters in a fixed order, tells each where its opponent
// stands, and turns blade contacts into damage, cut limbs, deaths, effects and sounds.
class Level : public Component {
public:
    // Fields: locusText (the enemy's stored path, JSON text {"points": [{"x","y","z"}, ...]}).
    void Configure(FieldReader& fields) override;

    // Effect and equipment templates are resource paths ("" for none).
    void ManualStart(const std::string& lethalEffectPrefab, int lethalEffectCapacity,
                     const std::string& hitEffectPrefab, int hitEffectCapacity,
                     const Player::Settings* playerSettings, const std::string& heroSwordPrefab,
                     const MaterialPtr& heroBladeMaterial, const std::string& enemySwordPrefab,
                     const MaterialPtr& enemyBladeMaterial, const std::string& heroHelmetPrefab,
                     const std::string& enemyHelmetPrefab, Oxnar::HyperCasual::IVibrator* vibrator,
                     int seVersion);
    void ManualUpdate(float deltaTime);
    void ManualFixedUpdate(float deltaTime);
    // True when every non-playable fighter is dead, or any playable one.
    bool IsSettled() const;
    // Steps the fighters, holding their guards, until the physics finds them at rest (at most two seconds
    // of fixed steps), then starts the hum from where the tips came to rest. The game calls it once a level
    // is set up, before its first frame.
    void BringFightersToRest();
    // Fixed steps the last BringFightersToRest took (0 when the fighters already rested).
    int RestSteps() const { return restSteps_; }

    void OnBladeContact(const Collision& contact);
    // A damaging touch of owner's blade begins: a hit effect and sound on the touched part.
    void OnSwordHit(Player* owner, const Collision& contact);
    // A damaging touch persists: damage, and on a cut or kill a lethal effect and sounds.
    void OnSwordStay(Player* owner, const Collision& contact);
    // The fighter the hero faces: the first non-playable one, replaced by each later one still alive.
    Player* ChooseHeroTarget() const;

    const std::vector<Player*>& Players() const { return players; }
    Player* Hero() const { return hero; }
    void SetHero(Player* player) { hero = player; }
    const std::vector<Vec3>& EnemyLocusPoints() const { return enemyLocusPoints; }
    void SetEnemyLocusPoints(std::vector<Vec3> points) { enemyLocusPoints = std::move(points); }
    int EnemyLocusPointCount() const { return static_cast<int>(enemyLocusPoints.size()); }
    const std::string& locusText() const { return locusText_; }
    bool BladeContact() const { return bladeContact; }
    int SeVersion() const { return seVersion; }
    const std::vector<Ref<GameObject>>& HitEffects() const { return hitEffects.effects; }
    const std::vector<Ref<GameObject>>& LethalEffects() const { return lethalEffects.effects; }

    // The sound set with the level-start zaps, the sword hum, clash and cut sounds.
    static constexpr int kFullSoundSet = 17;

private:
    // Particle effects made once, inactive under the level, played in turn. A played effect keeps to the
    // body it was played on as a child of it would, while staying under the level: joining the body's
    // children would grow the body's child lists in play.
    struct EffectPool {
        struct Anchor {
            Ref<Rigidbody> body;
            Vec3 localPosition{};
            Quat localRotation = Quat::Identity();
        };
        std::vector<Ref<GameObject>> effects;
        std::vector<Anchor> anchors;
        int next = 0;
    };

    void ReadEnemyLocus();
    void CreatePool(const std::string& prefab, int capacity, EffectPool& pool);
    // Plays the pool's next effect on body at localPosition, turned so +z points along normal.
    void PlayEffect(EffectPool& pool, Rigidbody* body, const Vec3& localPosition, const Vec3& normal);
    // Puts the pool's i-th effect where its body now holds it.
    static void FollowBody(EffectPool& pool, size_t i);
    void TickEffects(float deltaTime);

    void PreloadSounds();
    void PlayStartSounds();
    void PlayClashSound();
    void PlayHitSound();
    void PlayCutOrKillSounds(float before, float after);
    void StartSwordHumAtTheTips();
    void UpdateSwordHum(float deltaTime);

    std::string locusText_;
    int restSteps_ = 0;
    // Drawn where a limb was cut off.
    std::string stumpMaterialName_ = "Stump";
    MaterialPtr stumpMaterial_;
    std::vector<Vec3> enemyLocusPoints;
    Player* hero = nullptr;
    std::vector<Player*> players;
    EffectPool lethalEffects;
    EffectPool hitEffects;
    // The particle effects of the effect being played; kept so that a hit allocates nothing.
    std::vector<ParticleEffect*> effectParticles;
    bool bladeContact = false;
    int seVersion = 0;
    const Player::Settings* playerSettings = nullptr;

    int heroSwordSeChannelIndex = -1;
    int enemySwordSeChannelIndex = -1;
    Vec3 heroSwordTipVelocity{};
    Vec3 enemySwordTipVelocity{};
    Vec3 prevHeroSwordTipPosition{};
    Vec3 prevEnemySwordTipPosition{};
};

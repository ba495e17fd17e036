/*
 * Drives one duel: it starts the fighters, steps them, answers their swords' contacts with damage,
 * effects and sounds, and tells when the duel is settled. ManualStart fills the fighter list and
 * the effect pools that the rest relies on, so it comes first, and BringFightersToRest may follow
 * it. ManualFixedUpdate goes before a physics step. The contact handlers judge hits and start
 * pooled effects, while a blade clash only leaves a flag. ManualUpdate picks up that flag, fits
 * the hum to the swords' speed and keeps running effects on the bodies they hit.
 */
#include "fighters/Level.h"

#include <algorithm>
#include <cmath>

#include "fighters/LocusData.h"
#include "fighters/Man.h"
#include "fighters/ParticleEffect.h"
#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Templates.h"
#include "platform/Time.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "sound/SoundManager.h"

namespace {

constexpr const char* kStartZaps[] = {"sci-fi_weapon_blaster_laser_boom_zap_03",
                                      "sci-fi_weapon_blaster_laser_boom_zap_08",
                                      "sci-fi_weapon_blaster_laser_boom_zap_04"};
constexpr const char* kHumClip = "hum_electric_light_neon_loop_02";
constexpr const char* kClashClips[] = {"sci-fi_weapon_blaster_laser_fun_04", "sci-fi_weapon_laser_small_03"};
constexpr const char* kHitClip = "sci-fi_weapon_blaster_laser_boom_01";
constexpr const char* kFirstSetHitClip = "手持ち花火2";
constexpr const char* kCutClip = "sci-fi_weapon_rifle_laser_shot_02";
constexpr const char* kSparksClip = "hum_electric_sparks_interference_loop_01";
// Two seconds at the default step: fighters that have not come to rest by then never will (a broken pose).
constexpr int kMaxRestSteps = 100;

Oxnar::SoundManager* Sound() {
    return Oxnar::SoundManager::Instance();
}

float RandomPitch() {
    return Random::Range(0.75f, 1.25f);
}

const char* RandomZap() {
    // The index must stay within the three zaps, so the bound changes together with the table.
    return kStartZaps[Random::Range(0, 3)];
}

}  // namespace

void Level::Configure(FieldReader& fields) {
    fields.Read("locusText", locusText_);
    fields.Read("stumpMaterial", stumpMaterialName_);
}

void Level::ManualStart(const std::string& lethalEffectPrefab, int lethalEffectCapacity,
                        const std::string& hitEffectPrefab, int hitEffectCapacity,
                        const Player::Settings* newPlayerSettings, const std::string& heroSwordPrefab,
                        const MaterialPtr& heroBladeMaterial, const std::string& enemySwordPrefab,
                        const MaterialPtr& enemyBladeMaterial, const std::string& heroHelmetPrefab,
                        const std::string& enemyHelmetPrefab, Oxnar::HyperCasual::IVibrator* vibrator,
                        int newSeVersion) {
    // Only the pointer is kept, and UpdateSwordHum reads through it each frame, so the settings
    // must outlive the level's updates.
    playerSettings = newPlayerSettings;
    seVersion = newSeVersion;
    stumpMaterial_ = stumpMaterialName_.empty() ? nullptr : Material::Load(stumpMaterialName_);
    // Needs seVersion to be set already, since that decides which clips are loaded.
    PreloadSounds();
    if (seVersion == kFullSoundSet)
        PlayStartSounds();
    ReadEnemyLocus();
    CreatePool(lethalEffectPrefab, lethalEffectCapacity, lethalEffects);
    CreatePool(hitEffectPrefab, hitEffectCapacity, hitEffects);

    players.clear();
    gameObject()->GetComponentsInChildren<Player>(players);
    if (players.empty()) {
        Log::Exception("No Player In Level: " + gameObject()->name);
        return;
    }
    for (size_t i = 0; i < players.size(); ++i) {
        Player* p = players[i];
        // The index passed on is the fighter's place in players. If several fighters are playable,
        // the last one becomes hero.
        if (p->playable) {
            hero = p;
            p->ManualStart(this, static_cast<int>(i), playerSettings, vibrator, heroSwordPrefab,
                           heroBladeMaterial, heroHelmetPrefab);
        } else {
            p->ManualStart(this, static_cast<int>(i), playerSettings, vibrator, enemySwordPrefab,
                           enemyBladeMaterial, enemyHelmetPrefab);
        }
    }
    // Comes after the loop because the fighters are handed their sword templates there, and the
    // tips are read from started fighters.
    StartSwordHumAtTheTips();
}

// A ragdoll spawned in its pose still sinks into its muscles' hold for a few tenths of a second. The level
// steps its fighters, holding their guards, until the physics finds them at rest before anything is drawn or
// heard, so a level opens on fighters standing still and every duel starts from the same pose.
void Level::BringFightersToRest() {
    restSteps_ = 0;
    const float dt = Time::fixedDeltaTime();
    // Without a positive step there is nothing to simulate, and restSteps_ stays 0.
    if (dt <= 0.0f)
        return;
    auto resting = [this] {
        // A fighter without a man, or one not holding its guard, counts as resting, so it cannot
        // keep the loop going.
        return std::all_of(players.begin(), players.end(),
                           [](const Player* p) { return !p->man || p->Resting() || !p->HoldingGuard(); });
    };
    int steps = 0;
    for (; steps < kMaxRestSteps && !resting(); ++steps) {
        // The fighters act before the physics moves them, the order ManualFixedUpdate expects.
        // Stepping the world moves everything in it, not just this level's fighters.
        ManualFixedUpdate(dt);
        PhysicsWorld::Current().Step(dt);
    }
    if (steps == kMaxRestSteps)
        Log::Warningf("Level {}: the fighters did not come to rest in {} steps", gameObject()->name, steps);
    restSteps_ = steps;
    // The settling steps moved the tips, so the starting points taken in ManualStart are out of
    // date by now.
    StartSwordHumAtTheTips();
}

// The hum measures how far each tip moved since the previous frame: it starts from where the swords are,
// so the first frame does not hear the distance from the origin to the blade as speed.
void Level::StartSwordHumAtTheTips() {
    heroSwordTipVelocity = Vec3{};
    enemySwordTipVelocity = Vec3{};
    // The hum takes the first fighter in the list as the hero and the second as the enemy, without
    // asking which is playable.
    if (!players.empty())
        prevHeroSwordTipPosition = players[0]->SwordTipPosition();
    if (players.size() > 1)
        prevEnemySwordTipPosition = players[1]->SwordTipPosition();
}

void Level::ReadEnemyLocus() {
    // Cleared before anything can fail, so absent or unreadable text leaves an empty path and not
    // an old one.
    enemyLocusPoints.clear();
    if (locusText_.empty())
        return;
    LocusData stored;
    std::string error;
    if (!LocusData::Parse(locusText_, stored, error)) {
        Log::Exception("Level " + gameObject()->name + ": the enemy path does not parse: " + error);
        return;
    }
    enemyLocusPoints = std::move(stored.points);
}

void Level::CreatePool(const std::string& prefab, int capacity, EffectPool& pool) {
    pool.effects.clear();
    pool.anchors.clear();
    pool.next = 0;
    if (prefab.empty())
        return;
    if (capacity < 1) {
        Log::Errorf("Level {}: effect capacity {} for '{}' is below 1; using 1", gameObject()->name, capacity,
                    prefab);
        capacity = 1;
    }
    for (int i = 0; i < capacity; ++i) {
        GameObject* obj = Templates::Instantiate(prefab, transform());
        // A template that fails once ends the filling. The pool is then shorter than asked,
        // perhaps empty, which PlayEffect accepts.
        if (!obj)
            break;
        // Effects wait inactive, and TickEffects passes over them until PlayEffect switches them
        // on.
        obj->SetActive(false);
        pool.effects.push_back(obj);
        obj->GetComponentsInChildren<ParticleEffect>(effectParticles, true);
    }
    // Anchors and effects share their index, so both lists must keep the same length.
    pool.anchors.resize(pool.effects.size());
    // Room for the particle effects of any one effect, so that playing one allocates nothing.
    effectParticles.clear();
}

void Level::ManualUpdate(float deltaTime) {
    for (Player* p : players)
        p->ManualUpdate(deltaTime);
    // However many contacts were reported since the last frame, they make one clash sound.
    if (bladeContact) {
        bladeContact = false;
        if (seVersion == kFullSoundSet)
            PlayClashSound();
    }
    if (seVersion == kFullSoundSet)
        UpdateSwordHum(deltaTime);
    TickEffects(deltaTime);
}

Player* Level::ChooseHeroTarget() const {
    Player* target = nullptr;
    for (Player* p : players) {
        if (p->playable)
            continue;
        // The first enemy is taken even if dead, and each living one after it replaces the choice.
        // With A dead and B and C alive the result is C; with all of them dead it is A. Without
        // enemies it is null.
        if (!target || !p->Dead())
            target = p;
    }
    return target;
}

void Level::ManualFixedUpdate(float deltaTime) {
    // Cuts made in the last physics step break at the next one: the stumps go on while the limbs still
    // hang where they were cut.
    for (Player* p : players) {
        if (p->man)
            p->man->LeaveStumpsAtCuts(stumpMaterial_);
    }
    // Chosen once, before any fighter moves, so the whole step works with the same target.
    Player* target = ChooseHeroTarget();
    for (Player* p : players) {
        Player* opponent = p->playable ? target : hero;
        // Without an opponent a fighter faces where it stands (toward -x).
        p->ManualFixedUpdate(deltaTime, opponent ? opponent->CenterPosition() : p->CenterPosition());
    }
}

bool Level::IsSettled() const {
    bool enemyAlive = false;
    for (const Player* p : players) {
        // A dead hero settles the duel even while enemies live. Otherwise one living enemy keeps
        // it open, and a level without enemies counts as settled.
        if (p->playable && p->Dead())
            return true;
        if (!p->playable && !p->Dead())
            enemyAlive = true;
    }
    return !enemyAlive;
}

void Level::OnBladeContact(const Collision&) {
    bladeContact = true;
}

void Level::OnSwordHit(Player* owner, const Collision& contact) {
    Rigidbody* body = contact.rigidbody;
    Player* target = Player::GetOwner(body);
    // Bodies that belong to no fighter, and the sword owner's own body, get neither effect nor
    // sound.
    if (!target || target == owner)
        return;
    const Vec3 normal = contact.contacts.empty() ? Vec3::Up() : contact.contacts[0].normal;
    // The zero offset puts the effect at the body's origin, not at the contact point; only the
    // normal comes from the contact.
    PlayEffect(hitEffects, body, Vec3::Zero(), normal);
    PlayHitSound();
}

void Level::OnSwordStay(Player* owner, const Collision& contact) {
    Rigidbody* body = contact.rigidbody;
    Player* target = Player::GetOwner(body);
    if (!target || target == owner)
        return;
    // Read before OnDamage changes it, because the sounds depend on the hit points on both sides
    // of the blow.
    const float before = target->MainHp();
    // This runs at each physics step while the contact lasts. When OnDamage reports false, there
    // is no sound or effect for that step.
    if (!target->OnDamage(body, owner->AttackFactor()))
        return;
    PlayCutOrKillSounds(before, target->MainHp());
    Vec3 local{};
    Vec3 normal = Vec3::Up();
    if (!contact.contacts.empty()) {
        // Halving the local point puts the effect midway between the body's origin and the
        // contact: 0.2 along an axis becomes 0.1.
        local = body->transform()->InverseTransformPoint(contact.contacts[0].point) * 0.5f;
        normal = contact.contacts[0].normal;
    }
    PlayEffect(lethalEffects, body, local, normal);
}

void Level::PlayEffect(EffectPool& pool, Rigidbody* body, const Vec3& localPosition, const Vec3& normal) {
    if (pool.effects.empty() || !body)
        return;
    if (pool.next >= static_cast<int>(pool.effects.size()))
        pool.next = 0;
    const size_t i = static_cast<size_t>(pool.next);
    // The slots are used in turn: with three effects the order is 0, 1, 2, 0, so the fourth hit
    // takes over the oldest effect even if it still runs. Moving on before the check below means a
    // destroyed effect costs one hit and does not block the pool.
    pool.next = (pool.next + 1) % static_cast<int>(pool.effects.size());
    GameObject* effect = pool.effects[i].Get();
    if (!effect)
        return;
    effect->SetActive(true);
    const Quat rotation = Quat::FromToRotation(Vec3::Forward(), normal);
    // The rotation is stored relative to the body. FollowBody multiplies the body's rotation back
    // in, which gives the wanted one now and lets it turn with the body later.
    pool.anchors[i] = EffectPool::Anchor{body, localPosition, body->transform()->rotation().Inverse() * rotation};
    // Placed before it plays, so the particles do not start where the effect was last used.
    FollowBody(pool, i);
    effectParticles.clear();
    effect->GetComponentsInChildren<ParticleEffect>(effectParticles);
    for (ParticleEffect* p : effectParticles)
        p->Play();
}

void Level::FollowBody(EffectPool& pool, size_t i) {
    GameObject* effect = pool.effects[i].Get();
    const EffectPool::Anchor& anchor = pool.anchors[i];
    const Rigidbody* body = anchor.body.Get();
    // When the body is gone the effect stays at its last pose, and TickEffects still runs it to
    // its end there.
    if (!effect || !body)
        return;
    const Transform* t = body->transform();
    effect->transform()->SetPositionAndRotation(t->TransformPoint(anchor.localPosition),
                                                t->rotation() * anchor.localRotation);
}

void Level::TickEffects(float deltaTime) {
    for (EffectPool* pool : {&hitEffects, &lethalEffects}) {
        for (size_t i = 0; i < pool->effects.size(); ++i) {
            GameObject* effect = pool->effects[i].Get();
            if (!effect || !effect->activeSelf())
                continue;
            FollowBody(*pool, i);
            if (ParticleEffect* p = effect->GetComponent<ParticleEffect>())
                p->Tick(deltaTime);
        }
    }
}

// Every sound a duel can play is loaded while the level starts: the first hit, cut or death then plays at
// once, and loading it does not fall into play.
void Level::PreloadSounds() {
    Oxnar::SoundManager* sound = Sound();
    if (!sound)
        return;
    // The death sound is loaded for every sound set. Set 0 adds its own hit clip, the full set
    // adds all of its clips, and any other set has nothing more to load.
    sound->Preload(Player::kDeathSound);
    if (seVersion == 0)
        sound->Preload(kFirstSetHitClip);
    if (seVersion != kFullSoundSet)
        return;
    for (const char* clip : kStartZaps)
        sound->Preload(clip);
    for (const char* clip : kClashClips)
        sound->Preload(clip);
    for (const char* clip : {kHumClip, kHitClip, kCutClip, kSparksClip})
        sound->Preload(clip);
}

void Level::PlayStartSounds() {
    Oxnar::SoundManager* sound = Sound();
    if (!sound)
        return;
    sound->PlaySe(RandomZap(), -9.0f, false, false, RandomPitch());
    sound->PlaySe(RandomZap(), -9.0f, false, false, RandomPitch(), 0.1f);
    // Both hums start at -60 dB, the floor UpdateSwordHum also uses, so they stay unheard until a
    // sword moves. The channels are kept because that method sets their pitch and volume.
    heroSwordSeChannelIndex = sound->PlaySe(kHumClip, -60.0f, true, false, 0.1f);
    enemySwordSeChannelIndex = sound->PlaySe(kHumClip, -60.0f, true, false, 0.1f);
}

void Level::PlayClashSound() {
    if (Oxnar::SoundManager* sound = Sound()) {
        const char* clip = Random::Value() < 0.5f ? kClashClips[0] : kClashClips[1];
        sound->PlaySe(clip, -6.0f, false, true, RandomPitch());
    }
}

void Level::PlayHitSound() {
    Oxnar::SoundManager* sound = Sound();
    if (!sound)
        return;
    if (seVersion == 0) {
        sound->PlaySe(kFirstSetHitClip, -6.0f, false, true, Random::Range(0.8f, 1.2f));
    } else if (seVersion == kFullSoundSet) {
        // Sound sets other than 0 and the full one leave hits silent.
        sound->PlaySe(kHitClip, -15.0f, false, true, RandomPitch());
    }
}

void Level::PlayCutOrKillSounds(float before, float after) {
    Oxnar::SoundManager* sound = Sound();
    if (!sound || seVersion != kFullSoundSet)
        return;
    // Going from 30 to 0 hit points plays at -6 dB, from 30 to 10 at -9 dB, and a cut on a fighter
    // already at 0 at -12 dB.
    const float volume = before <= 0.0f ? -12.0f : (after <= 0.0f ? -6.0f : -9.0f);
    sound->PlaySe(kCutClip, volume, false, true, RandomPitch());
    // Sparks belong to blows on a fighter that still had hit points; later cuts on the body add
    // none.
    if (before > 0.0f)
        sound->PlaySe(kSparksClip, -9.0f, true, true, RandomPitch());
}

void Level::UpdateSwordHum(float deltaTime) {
    // A zero step would divide by zero below. The previous tips stay untouched, so the next frame
    // measures the whole movement.
    if (deltaTime <= 0.0f || !playerSettings)
        return;
    // The share of the new speed that is blended in. Smoothing 10 at 0.02 s gives 0.2: the old
    // velocity keeps 80 percent and the measured one adds 20. This is a blend only while k is at
    // most 1.
    const float k = playerSettings->velocitySmoothingForSe * deltaTime;
    heroSwordTipVelocity *= 1.0f - k;
    enemySwordTipVelocity *= 1.0f - k;
    auto track = [&](size_t i, Vec3& velocity, Vec3& previous) {
        if (i >= players.size())
            return;
        const Vec3 tip = players[i]->SwordTipPosition();
        // The movement divided by deltaTime is the measured velocity, and k is its share; both are
        // folded into one factor.
        velocity += (tip - previous) * (k / deltaTime);
        previous = tip;
    };
    track(0, heroSwordTipVelocity, prevHeroSwordTipPosition);
    track(1, enemySwordTipVelocity, prevEnemySwordTipPosition);
    Oxnar::SoundManager* sound = Sound();
    if (!sound)
        return;
    auto hum = [sound](int channel, const Vec3& velocity) {
        const float speed = velocity.Magnitude();
        // Speed 0 gives pitch 0.5 and speed 2 gives 2; the upper limit holds from about 4.7.
        sound->SetSePitch(channel, Mathf::Clamp(0.75f * speed + 0.5f, 0.25f, 4.0f));
        // Speed 1 gives -12 dB and speed 10 gives -2 dB. Zero is handled apart because its
        // logarithm is minus infinity.
        const float db = speed > 0.0f ? 10.0f * std::log10(speed) - 12.0f : -60.0f;
        sound->SetSeVolume(channel, Mathf::Clamp(db, -60.0f, 0.0f));
    };
    hum(heroSwordSeChannelIndex, heroSwordTipVelocity);
    hum(enemySwordSeChannelIndex, enemySwordTipVelocity);
}

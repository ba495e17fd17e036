#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/Vec3.h"
#include "platform/physics/Collision.h"
#include "platform/physics/RaycastHit.h"

class btDiscreteDynamicsWorld;
class btTransform;
class Collider;
class Component;
class ICollisionHandler;
class Joint;
class Rigidbody;

// The rigid-body simulation (Bullet). The game owns the stepping: Step(fixedDeltaTime) once per fixed step,
// nothing steps it automatically. Within one Step the world takes in bodies, colliders and joints added since
// the last one, teleports bodies whose transforms were moved, applies the accumulated forces, runs `substeps`
// internal steps with those forces held, writes the poses back to the transforms and then delivers the
// contact reports (begin and persist, per collider pair) to the ICollisionHandler components of both sides.
// Components join the process-wide current world when they are created.
class PhysicsWorld {
public:
    struct Settings {
        Vec3 gravity{0.0f, -9.81f, 0.0f};
        // Internal steps per Step. One step of the fixed step's length: blades that move farther than half
        // their thickness in a step are swept (Rigidbody::continuous), so thin, fast blades still report what
        // they pass through.
        int substeps = 1;
        int solverIterations = 10;
        // Iterations once nothing that happens is judged any more (the level's end, see SetSettling): the
        // joints still hold the fighters while they come to rest, at less cost.
        int settlingSolverIterations = 6;
        // Penetration is resolved in a separate pass whose velocity is thrown away, so pushing a body out of
        // another adds no energy to the simulation.
        bool splitImpulse = true;
        // Contact points closer than this count as touching.
        float contactOffset = 0.01f;
        // Seconds a body must stay nearly still before it sleeps (process-wide in Bullet).
        float sleepTime = 0.2f;
        // World units per second: a last guard, above every honest speed in play. A body faster than this
        // after an internal step is slowed to it and the clamp is counted (speedClampCount), so a tool can
        // report the solver throwing a body.
        float maxLinearSpeed = 100.0f;
    };

    explicit PhysicsWorld(const Settings& settings);
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The world new components join; created with default settings on first use.
    static PhysicsWorld& Current();
    // Replaces the current world by a fresh one (a new game, tests). Components of the old world are
    // detached: they stay in the scene but no longer simulate.
    static void ResetCurrent(const Settings& settings);
    static void ResetCurrent();

    // While settling the solver runs settlingSolverIterations instead of solverIterations. A new world
    // starts unsettled.
    void SetSettling(bool settling);
    bool settling() const { return settling_; }
    void Step(float deltaTime);

    const Settings& settings() const { return settings_; }
    void SetGravity(const Vec3& g);
    void SetSubsteps(int substeps);
    void SetSolverIterations(int iterations);
    int stepCount() const { return stepCount_; }
    // How many times a body's speed was clamped to maxLinearSpeed in this world.
    int speedClampCount() const { return speedClampCount_; }
    // Components registered with this world (leak checks).
    int bodyCount() const { return static_cast<int>(bodies_.size()); }
    int colliderCount() const { return static_cast<int>(colliders_.size()); }
    int jointCount() const { return static_cast<int>(joints_.size()); }
    // Every body registered with this world (some may not have joined it yet).
    const std::vector<Rigidbody*>& bodies() const { return bodies_; }

    // Every collider hit by the ray from origin along direction within maxDistance, nearest first, at most
    // one hit per collider. Fills hits (cleared first) and returns the count.
    int RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                   std::vector<RaycastHit>& hits);

    // Forgets what the broadphase learnt from the bodies' past motion (its tree, fattened bounds and cached
    // pairs and contacts), so that the steps from here depend only on where the bodies are and how they
    // move: a duel that starts after a longer rest then plays exactly as one that starts sooner.
    void ResetBroadphase();

    // The two bodies pass through each other from now on (either may not have joined the world yet).
    void IgnoreCollision(Rigidbody* a, Rigidbody* b);

    // Takes in what was added or changed since the last step (Step does this itself).
    void SyncStructure();
    btDiscreteDynamicsWorld* bulletWorld() const;

    // Registration, called by the components themselves.
    void Add(Rigidbody* body);
    void Remove(Rigidbody* body);
    void Add(Collider* collider);
    void Remove(Collider* collider);
    void Add(Joint* joint);
    void Remove(Joint* joint);
    void MarkStructureDirty() { structureDirty_ = true; }
    // A joint whose break thresholds changed.
    void OnBreakThresholdsChanged(Joint* joint);

private:
    struct Impl;
    struct PairContact;
    struct SweepCallback;
    struct PairKey;

    // The solver's iterations: settlingSolverIterations while settling, else solverIterations.
    void ApplySolverIterations();
    void BeforeSubstep();
    void AfterSubstep();
    void SweepContinuous();
    void SweepCollider(Rigidbody* body, int child);
    bool HasPairThisSubstep(const Collider* a, const Collider* b) const;
    void CollectContacts();
    void ClampVelocities();
    void CreateBody(Rigidbody* body);
    void ApplyIgnoredPairs();
    void DestroyBody(Rigidbody* body);
    void RebuildShapes(Rigidbody* body);
    void SortBodiesByDepth();
    void AssignColliders();
    void AddStatic(Collider* collider);
    void RemoveStatic(Collider* collider);
    void CreateConstraint(Joint* joint);
    void UpdateJointFrames(Rigidbody* body);
    void DestroyConstraint(Joint* joint);
    void BreakJoint(Joint* joint);
    void BreakJoints(bool zeroThresholdsOnly);
    void PushTransforms();
    void Teleport(Rigidbody* body);
    void ApplyForces();
    void PullTransforms();
    void DeliverContacts();
    void Deliver(const PairContact& pair, bool sideA, bool begin);
    float BreakImpulse(const Joint* joint) const;
    Collider* ColliderOf(const void* collisionObject, int childIndex) const;

    Settings settings_;
    bool settling_ = false;
    std::unique_ptr<Impl> impl_;
    std::vector<Rigidbody*> bodies_;
    std::vector<Collider*> colliders_;
    std::vector<Joint*> joints_;
    // Body pairs that never collide; applied to Bullet once both bodies exist.
    std::vector<std::pair<Rigidbody*, Rigidbody*>> ignoredPairs_;
    bool structureDirty_ = false;
    bool bodiesUnsorted_ = false;
    int stepCount_ = 0;
    int speedClampCount_ = 0;
    bool stepping_ = false;

    // Per-step buffers, reused.
    std::vector<PairContact> substepContacts_;
    std::vector<PairKey> previousKeys_;
    std::vector<PairKey> currentKeys_;
    std::vector<ContactPoint> deliveryPoints_;
    std::vector<std::pair<Component*, ICollisionHandler*>> handlers_;
    std::vector<Joint*> jointBuffer_;
    std::vector<Rigidbody*> teleportBuffer_;
    std::vector<Rigidbody*> continuousBodies_;
    // Scratch of RebuildShapes: each collider's pose in its body's frame, and its share of the mass.
    std::vector<btTransform> shapeLocals_;
    std::vector<float> shapeMasses_;
    size_t substepFirstContact_ = 0;
    unsigned sequence_ = 0;
};

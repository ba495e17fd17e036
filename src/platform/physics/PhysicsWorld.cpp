/*
 * Runs rigid-body simulation on Bullet for a tree of game objects and reports touching colliders
 * to their components. Adding or removing a component marks the structure dirty, and the next step
 * or ray query builds the matching Bullet bodies, shapes and constraints. A step copies moved
 * transforms in, applies gathered forces, runs the internal steps, breaks overloaded joints,
 * copies poses back and then calls the collision handlers. Callbacks around each internal step
 * fill one contact list, which is sorted and reduced to one report per pair at the end. Body poses
 * in Bullet are centre-of-mass poses, so each crossing to or from an object's transform goes
 * through the stored centre-of-mass offset.
 */
#include "platform/physics/PhysicsWorld.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/BulletMemory.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ICollisionHandler.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"

namespace {

// Stored as the user index of a Bullet object to tell what its user pointer holds: a Rigidbody for
// kBodyTag, a Collider for kStaticTag. ColliderOf casts by this tag, so index and pointer must be
// set together.
constexpr int kBodyTag = 1;
constexpr int kStaticTag = 2;
// A Bullet contact manifold holds at most four points, so one manifold fits in one PairContact.
constexpr int kMaxPointsPerPair = 4;

// Runs a whole fixed step as `substeps` internal steps with the step's forces and gravity held throughout.
class FixedStepWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    // Bullet's internal step neither adds gravity nor clears forces, so one applyGravity call
    // serves all the substeps and clearForces must wait until the last has run. Calling
    // applyGravity inside the loop would pile gravity up. A step of 0.02 with 4 substeps runs four
    // internal steps of 0.005.
    void StepFixed(btScalar deltaTime, int substeps) {
        btScalar h = deltaTime / static_cast<btScalar>(substeps);
        // Takes the whole step rather than h: a kinematic body has moved once for the full step,
        // and Bullet derives its velocity as that movement divided by this time.
        saveKinematicState(deltaTime);
        applyGravity();
        for (int i = 0; i < substeps; ++i)
            internalSingleStepSimulation(h);
        clearForces();
    }
};

// Pose of the object itself, without the centre-of-mass offset that a body's Bullet pose includes.
btTransform ObjectPose(const Transform* t) {
    return ToBt(t->position(), t->rotation());
}

// The centre goes through TransformPoint and so picks up the object's scale, while the pose itself
// carries position and rotation only. The shape's size gets its scale separately, through
// AbsScale.
btTransform ColliderPose(const Collider* c) {
    const Transform* t = c->transform();
    return ToBt(t->TransformPoint(c->center), t->rotation());
}

// A mirrored object has a negative scale, but shape sizes must be positive: (-2, 1, 1) becomes (2,
// 1, 1).
Vec3 AbsScale(const Transform* t) {
    Vec3 s = t->lossyScale();
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

// Number of ancestors: 0 for a root, 1 for its child. SortBodiesByDepth uses it to place parents
// before children.
int Depth(const Transform* t) {
    int d = 0;
    for (const Transform* p = t->parent(); p; p = p->parent())
        ++d;
    return d;
}

// Inertia of a body without colliders: a small solid sphere.
btVector3 FallbackInertia(float mass) {
    // Solid sphere formula 2/5 * m * r^2 with a radius of 0.1. A mass of 5 gives 0.4 * 5 * 0.01 =
    // 0.02 on each axis, so the body can still turn under a torque.
    float i = 0.4f * mass * 0.1f * 0.1f;
    return btVector3(i, i, i);
}

// Bullet's hashed pair cache, with the deterministic pass (pairs taken in the order of their proxies'
// unique ids, highest first) run from a buffer kept between steps instead of a fresh array per pass.
class OrderedPairCache : public btHashedOverlappingPairCache {
public:
    static constexpr int kPairCapacity = 1024;

    OrderedPairCache() {
        // Room for every pair two fighters, their swords and a scene can overlap in, with the hash tables
        // sized to match: Bullet grows both (allocating) when a new pair finds the array full, which fell
        // into a duel's step the first time the fighters came close.
        Prime();
        order_.reserve(kPairCapacity);
        dropped_.reserve(16);
    }

    // Bullet sizes its hash tables only while the pair array grows, so the room is made by adding that many
    // pairs of stand-in proxies and taking them out again.
    void Prime() {
        // Finds the fewest proxies that can form enough distinct pairs: 45 give only 990, 46 give
        // 1035, so n ends at 46 for a capacity of 1024.
        int n = 2;
        while (n * (n - 1) / 2 < kPairCapacity)
            ++n;
        std::vector<btBroadphaseProxy> proxies(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            // The cache hashes and compares pairs by unique id, so each proxy needs its own. The
            // filter bits are all set because addOverlappingPair refuses a pair whose groups and
            // masks don't match.
            proxies[static_cast<size_t>(i)].m_uniqueId = i + 1;
            proxies[static_cast<size_t>(i)].m_collisionFilterGroup = -1;
            proxies[static_cast<size_t>(i)].m_collisionFilterMask = -1;
        }
        int added = 0;
        for (int i = 0; i < n && added < kPairCapacity; ++i) {
            for (int j = i + 1; j < n && added < kPairCapacity; ++j, ++added)
                addOverlappingPair(&proxies[static_cast<size_t>(i)], &proxies[static_cast<size_t>(j)]);
        }
        // The proxies live only in this function, so the cache must be empty before it returns.
        // Taking the last pair each time means no other pair has to be moved into a gap. The null
        // dispatcher is enough because these pairs have no collision algorithm to free.
        while (getNumOverlappingPairs() > 0) {
            btBroadphasePair& last = getOverlappingPairArray()[getNumOverlappingPairs() - 1];
            removeOverlappingPair(last.m_pProxy0, last.m_pProxy1, nullptr);
        }
    }

    void processAllOverlappingPairs(btOverlapCallback* callback, btDispatcher* dispatcher,
                                    const btDispatcherInfo& info) override {
        if (!info.m_deterministicOverlappingPairs) {
            btHashedOverlappingPairCache::processAllOverlappingPairs(callback, dispatcher);
            return;
        }
        btBroadphasePairArray& pairs = getOverlappingPairArray();
        // The order is rebuilt only when the pair array has changed. Pairs with ids (1,2), (3,5),
        // (3,4) are visited as (3,5), (3,4), (1,2), whatever their places in the array.
        if (!StillInOrder(pairs)) {
            order_.clear();
            for (int i = 0; i < pairs.size(); ++i)
                order_.push_back({Uid(pairs[i].m_pProxy0), Uid(pairs[i].m_pProxy1), i});
            std::sort(order_.begin(), order_.end(), [](const Entry& x, const Entry& y) {
                return x.uid0 != y.uid0 ? x.uid0 > y.uid0 : x.uid1 > y.uid1;
            });
        }
        // Pairs the callback asks to drop go after the pass, so the indices stay valid during it.
        dropped_.clear();
        for (const Entry& e : order_) {
            btBroadphasePair& pair = pairs[e.index];
            // A true result asks for the pair's removal. The proxies are noted rather than the
            // index, since each removal moves another pair into the freed place.
            if (callback->processOverlap(pair))
                dropped_.emplace_back(pair.m_pProxy0, pair.m_pProxy1);
        }
        for (const auto& [a, b] : dropped_)
            removeOverlappingPair(a, b, dispatcher);
    }

private:
    struct Entry {
        int uid0;
        int uid1;
        int index;
    };
    static int Uid(const btBroadphaseProxy* p) { return p ? p->m_uniqueId : -1; }

    // Whether the last pass's order still names the same pairs at the same places: most internal steps
    // neither add nor drop a pair, and then the sort is skipped.
    bool StillInOrder(const btBroadphasePairArray& pairs) const {
        // This test must come first: order_ holds the indices 0 to size - 1 of the array it was
        // built from, so equal sizes also mean that each stored index is in range below.
        if (static_cast<int>(order_.size()) != pairs.size())
            return false;
        for (const Entry& e : order_) {
            const btBroadphasePair& p = pairs[e.index];
            if (Uid(p.m_pProxy0) != e.uid0 || Uid(p.m_pProxy1) != e.uid1)
                return false;
        }
        return true;
    }

    std::vector<Entry> order_;
    std::vector<std::pair<btBroadphaseProxy*, btBroadphaseProxy*>> dropped_;
};

// The broadphase with its own pair cache; replaced whole by ResetBroadphase, so that none of its counters,
// tree or pairs carry over.
struct Broadphase {
    // Declared before the tree, which keeps a pointer to it, so it is built first and destroyed
    // last.
    OrderedPairCache pairs;
    btDbvtBroadphase tree{&pairs};
};

// Bullet's pools of contact manifolds and collision algorithms, with room for every pair of a duel's bodies
// touching at once (Bullet allocates beyond them when they run out). Bullet's default of 4096 each
// zero-fills 7 MiB whenever a world is made, at every level start.
btDefaultCollisionConstructionInfo CollisionPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 1024;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
    return info;
}

}  // namespace

// The order of the members matters: each is built from those above it, and destruction runs in
// reverse, so the world goes before the solver, broadphase and dispatcher it points to.
struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration configuration{CollisionPools()};
    btCollisionDispatcher dispatcher{&configuration};
    std::unique_ptr<Broadphase> broadphase = std::make_unique<Broadphase>();
    btSequentialImpulseConstraintSolver solver;
    FixedStepWorld world{&dispatcher, &broadphase->tree, &solver, &configuration};
    // Length of one internal step, for the joints' break impulses.
    float substep = 0.005f;
};

// One touching collider pair seen in one internal step. Side a is the collider created first.
struct PhysicsWorld::PairContact {
    Collider* a;
    Collider* b;
    Rigidbody* bodyA;
    Rigidbody* bodyB;
    // Taken from a counter that rises with each recorded contact, so among records of the same
    // pair the highest number is the latest.
    unsigned sequence;
    int count;
    // The bodies' linear velocities from the start of the whole step, before the solver changed
    // them, so handlers see the speed of the impact and not the rebound. Zero for a side without a
    // body.
    Vec3 velocityA;
    Vec3 velocityB;
    Vec3 points[kMaxPointsPerPair];
    // Pointing from b toward a.
    Vec3 normals[kMaxPointsPerPair];
    // Bullet's signed distance: negative when the shapes overlap, positive across a small gap.
    // Contacts found by a sweep carry 0.
    float separations[kMaxPointsPerPair];
};

// Identity of a contact from one step to the next, used to tell a new touch from a continuing one.
// The bodies belong to the key, so a collider that passes to another body while still touching
// counts as a new contact.
struct PhysicsWorld::PairKey {
    const Collider* a;
    const Collider* b;
    const Rigidbody* bodyA;
    const Rigidbody* bodyB;

    // By creation order, never by address, so that every run delivers reports in the same order.
    static unsigned long long Serial(const Collider* c) { return c ? c->serial() : 0; }
    static unsigned long long BodySerial(const Rigidbody* r);
    auto Tie() const { return std::make_tuple(Serial(a), Serial(b), BodySerial(bodyA), BodySerial(bodyB)); }
    bool operator<(const PairKey& o) const { return Tie() < o.Tie(); }
    bool operator==(const PairKey& o) const { return Tie() == o.Tie(); }
};

unsigned long long PhysicsWorld::PairKey::BodySerial(const Rigidbody* r) {
    return r ? r->serial() : 0;
}

namespace {
// A function-local static, created on first use, so it doesn't depend on the order in which other
// globals are initialized.
std::unique_ptr<PhysicsWorld>& CurrentSlot() {
    static std::unique_ptr<PhysicsWorld> world;
    return world;
}
}  // namespace

PhysicsWorld::PhysicsWorld(const Settings& settings) : settings_(settings), impl_(std::make_unique<Impl>()) {
    // Names the free lists Bullet allocates from, so that they are linked in (they install themselves
    // before main).
    static_cast<void>(BulletMemory::Pooled());
    impl_->world.setGravity(ToBt(settings_.gravity));
    // This is a Bullet global, not a setting of one world: the world constructed last decides the
    // sleep time for all.
    gDeactivationTime = settings_.sleepTime;
    ApplySolverIterations();
    impl_->world.getSolverInfo().m_splitImpulse = settings_.splitImpulse ? 1 : 0;
    // Overlapping pairs, and so contacts and islands, are taken in an order fixed by the bodies rather than
    // by the broadphase tree's history, so the same duel plays the same however long the fighters rested.
    impl_->world.getDispatchInfo().m_deterministicOverlappingPairs = true;
    // Step divides by this count, so 0 or a negative setting becomes 1.
    settings_.substeps = std::max(1, settings_.substeps);
    // The last argument picks the moment: false runs after each internal step, true before it.
    // Both calls pass this as the world's user info, which the lambdas cast back.
    impl_->world.setInternalTickCallback(
        [](btDynamicsWorld* w, btScalar) {
            static_cast<PhysicsWorld*>(w->getWorldUserInfo())->AfterSubstep();
        },
        this, false);
    impl_->world.setInternalTickCallback(
        [](btDynamicsWorld* w, btScalar) {
            static_cast<PhysicsWorld*>(w->getWorldUserInfo())->BeforeSubstep();
        },
        this, true);
    substepContacts_.reserve(256);
    previousKeys_.reserve(256);
    currentKeys_.reserve(256);
    deliveryPoints_.reserve(kMaxPointsPerPair);
    handlers_.reserve(16);
    // Room for a duel's bodies and joints, so that the steps in which parts are cut off or a sword is dropped
    // take no memory.
    bodies_.reserve(64);
    jointBuffer_.reserve(64);
    teleportBuffer_.reserve(64);
    continuousBodies_.reserve(16);
    shapeLocals_.reserve(16);
    shapeMasses_.reserve(16);
}

PhysicsWorld::PhysicsWorld() : PhysicsWorld(Settings{}) {}

PhysicsWorld::~PhysicsWorld() {
    // Joints go first, because releasing a constraint wakes and updates the bodies it links.
    // Bodies go before colliders, because their compounds hold plain pointers to the colliders'
    // shapes. Clearing world_ keeps components that outlive this world from pointing at it.
    for (Joint* j : joints_) {
        DestroyConstraint(j);
        j->world_ = nullptr;
    }
    for (Rigidbody* b : bodies_) {
        if (b->body_)
            impl_->world.removeRigidBody(b->body_.get());
        b->body_.reset();
        b->compound_.reset();
        b->colliders_.clear();
        b->world_ = nullptr;
    }
    for (Collider* c : colliders_) {
        RemoveStatic(c);
        c->shape_.reset();
        c->owner_ = nullptr;
        c->assigned_ = false;
        c->world_ = nullptr;
    }
}

PhysicsWorld& PhysicsWorld::Current() {
    auto& slot = CurrentSlot();
    if (!slot)
        slot = std::make_unique<PhysicsWorld>();
    return *slot;
}

void PhysicsWorld::ResetCurrent(const Settings& settings) {
    auto& slot = CurrentSlot();
    // The old world is torn down before the new one is made, so the two don't exist side by side
    // and the components of the old one are detached first.
    slot.reset();
    slot = std::make_unique<PhysicsWorld>(settings);
}

void PhysicsWorld::ResetCurrent() {
    ResetCurrent(Settings{});
}

btDiscreteDynamicsWorld* PhysicsWorld::bulletWorld() const {
    return &impl_->world;
}

void PhysicsWorld::SetGravity(const Vec3& g) {
    settings_.gravity = g;
    impl_->world.setGravity(ToBt(g));
    // Bullet's setGravity writes the world value into its awake bodies, so each body's own
    // properties are applied again after it.
    for (Rigidbody* b : bodies_) {
        if (b->body_)
            b->ApplyProperties();
    }
}

void PhysicsWorld::SetSubsteps(int substeps) {
    settings_.substeps = std::max(1, substeps);
    for (Joint* j : joints_)
        OnBreakThresholdsChanged(j);
}

void PhysicsWorld::SetSolverIterations(int iterations) {
    // During settling the value is only stored. It takes effect when SetSettling(false) runs
    // ApplySolverIterations again.
    settings_.solverIterations = std::max(1, iterations);
    ApplySolverIterations();
}

void PhysicsWorld::SetSettling(bool settling) {
    settling_ = settling;
    ApplySolverIterations();
}

void PhysicsWorld::ApplySolverIterations() {
    impl_->world.getSolverInfo().m_numIterations =
        std::max(1, settling_ ? settings_.settlingSolverIterations : settings_.solverIterations);
}

// ---- Registration ----

void PhysicsWorld::Add(Rigidbody* body) {
    // Only registers the body. Its Bullet counterpart is made by the next SyncStructure, so
    // several components can be added in any order before anything is built.
    body->world_ = this;
    bodies_.push_back(body);
    structureDirty_ = true;
}

// Undoes in dependency order: constraints on the body, then the Bullet body, then the colliders'
// links to it. A body that belongs to another world, or was already removed, is left alone.
void PhysicsWorld::Remove(Rigidbody* body) {
    if (body->world_ != this)
        return;
    for (Joint* j : joints_) {
        if (!j->constraint_)
            continue;
        // Compares the raw pointer of the connected body, which also matches one already marked as
        // destroyed, for which Get returns null.
        if (j->GetComponent<Rigidbody>() == body || j->connectedBody.Raw() == body) {
            DestroyConstraint(j);
            j->pending_ = false;  // a joint that lost a body stays inert
        }
    }
    DestroyBody(body);
    for (Collider* c : colliders_) {
        if (c->owner_ == body) {
            // Marked as unassigned so that the next SyncStructure finds these colliders a new
            // owner: a body higher up the tree, or none, which makes them static.
            c->owner_ = nullptr;
            c->assigned_ = false;
        }
    }
    std::erase(bodies_, body);
    std::erase_if(ignoredPairs_, [body](const auto& p) { return p.first == body || p.second == body; });
    body->world_ = nullptr;
    structureDirty_ = true;
}

void PhysicsWorld::ResetBroadphase() {
    // Pending changes are built first, so that the objects taken out and put back below are the
    // complete current set.
    SyncStructure();
    btDiscreteDynamicsWorld& world = impl_->world;
    struct Entry {
        btCollisionObject* object;
        int group;
        int mask;
    };
    std::vector<Entry> entries;
    const btCollisionObjectArray& objects = world.getCollisionObjectArray();
    entries.reserve(static_cast<size_t>(objects.size()));
    for (int i = 0; i < objects.size(); ++i) {
        btBroadphaseProxy* proxy = objects[i]->getBroadphaseHandle();
        // The filter bits live in the proxy, which is destroyed when the object leaves the world,
        // so they are saved beforehand.
        entries.push_back({objects[i], proxy ? proxy->m_collisionFilterGroup : 0,
                           proxy ? proxy->m_collisionFilterMask : 0});
    }
    // From the back, so that Bullet doesn't have to move the last object into a gap at each
    // removal.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        world.removeCollisionObject(it->object);
    // A fresh broadphase: the next step finds every pair anew, in the order the objects are added.
    auto fresh = std::make_unique<Broadphase>();
    // The world must point to the new tree before the assignment below frees the old one. By then
    // no object holds a proxy in the old tree.
    world.setBroadphase(&fresh->tree);
    impl_->broadphase = std::move(fresh);
    for (const Entry& e : entries) {
        // Rigid bodies need addRigidBody to return to the dynamics world's own list. Added as
        // plain collision objects they would still collide but no longer be simulated.
        if (auto* body = btRigidBody::upcast(e.object)) {
            world.addRigidBody(body, e.group, e.mask);
        } else {
            world.addCollisionObject(e.object, e.group, e.mask);
        }
    }
}

void PhysicsWorld::IgnoreCollision(Rigidbody* a, Rigidbody* b) {
    // Both bodies must already be registered here. The pair is only noted, since their Bullet
    // bodies may not exist yet, and it is dropped again when either body is removed.
    if (!a || !b || a == b || a->world_ != this || b->world_ != this)
        return;
    ignoredPairs_.emplace_back(a, b);
    structureDirty_ = true;
}

void PhysicsWorld::ApplyIgnoredPairs() {
    for (const auto& [a, b] : ignoredPairs_) {
        if (!a->body_ || !b->body_)
            continue;
        a->body_->setIgnoreCollisionCheck(b->body_.get(), true);
        b->body_->setIgnoreCollisionCheck(a->body_.get(), true);
    }
}

void PhysicsWorld::Add(Collider* collider) {
    collider->world_ = this;
    colliders_.push_back(collider);
    structureDirty_ = true;
}

void PhysicsWorld::Remove(Collider* collider) {
    if (collider->world_ != this)
        return;
    std::erase(colliders_, collider);
    collider->world_ = nullptr;
    // A collider on a body is a child of that body's compound, while one without a body has its
    // own static object. Each must let go of the shape before shape_ is reset below.
    if (collider->assigned_ && collider->owner_) {
        Rigidbody* owner = collider->owner_;
        collider->owner_ = nullptr;
        collider->assigned_ = false;
        // Rebuilt at once: the compound must not keep a shape that is about to go.
        if (owner->body_)
            RebuildShapes(owner);
    } else {
        RemoveStatic(collider);
    }
    collider->assigned_ = false;
    collider->shape_.reset();
    structureDirty_ = true;
}

void PhysicsWorld::Add(Joint* joint) {
    joint->world_ = this;
    // Stays set until the constraint is built or turns out to be impossible. While it is set, each
    // SyncStructure that finds changes tries again.
    joint->pending_ = true;
    joints_.push_back(joint);
    structureDirty_ = true;
}

void PhysicsWorld::Remove(Joint* joint) {
    if (joint->world_ != this)
        return;
    DestroyConstraint(joint);
    std::erase(joints_, joint);
    joint->world_ = nullptr;
}

// ---- Structure ----

void PhysicsWorld::SyncStructure() {
    // Brings Bullet in line with the registered components. The order matters: colliders need
    // bodies to join, shapes need the assignment, and constraints need the final centres of mass,
    // as their frames are relative to them.
    if (!structureDirty_)
        return;
    // Cleared before the work, so a change registered while it runs leaves the flag set for the
    // next call.
    structureDirty_ = false;
    for (Rigidbody* b : bodies_) {
        if (!b->body_ && b->gameObject() && !b->IsDestroyed())
            CreateBody(b);
    }
    AssignColliders();
    for (Rigidbody* b : bodies_) {
        if (b->body_ && b->shapesDirty_)
            RebuildShapes(b);
    }
    for (Rigidbody* b : bodies_)
        b->depth_ = Depth(b->transform());
    SortBodiesByDepth();
    for (Joint* j : joints_) {
        if (j->pending_ && !j->constraint_)
            CreateConstraint(j);
    }
    ApplyIgnoredPairs();
    continuousBodies_.clear();
    // Gathered after the sort, so the sweeps take these bodies in the same order as the other
    // passes do.
    for (Rigidbody* b : bodies_) {
        if (b->body_ && b->continuous_)
            continuousBodies_.push_back(b);
    }
}

// Parents before children, keeping the order of registration among bodies of the same depth. Insertion in
// place: stable like std::stable_sort, without its temporary buffer, and the list is nearly sorted already.
void PhysicsWorld::SortBodiesByDepth() {
    for (size_t i = 1; i < bodies_.size(); ++i) {
        Rigidbody* b = bodies_[i];
        size_t j = i;
        // The strict comparison stops at equal depth, which keeps the order stable: depths 0, 2,
        // 1, 1 become 0, 1, 1, 2 with the two ones in their old order.
        for (; j > 0 && bodies_[j - 1]->depth_ > b->depth_; --j)
            bodies_[j] = bodies_[j - 1];
        bodies_[j] = b;
    }
}

void PhysicsWorld::AssignColliders() {
    for (Collider* c : colliders_) {
        if (!c->gameObject() || c->IsDestroyed())
            continue;
        Rigidbody* owner = c->gameObject()->GetComponentInParent<Rigidbody>();
        // A body that isn't registered in this world counts as no body, so the collider becomes
        // static.
        if (owner && owner->world_ != this)
            owner = nullptr;
        if (c->assigned_ && owner == c->owner_)
            continue;
        // The previous holder must let go first: a body is flagged to rebuild without this
        // collider, and a static object is taken out of the world.
        if (c->assigned_) {
            if (c->owner_) {
                c->owner_->shapesDirty_ = true;
            } else {
                RemoveStatic(c);
            }
        }
        c->owner_ = owner;
        c->assigned_ = true;
        if (owner) {
            owner->shapesDirty_ = true;
        } else {
            AddStatic(c);
        }
    }
}

void PhysicsWorld::CreateBody(Rigidbody* b) {
    // The compound starts empty and shapesDirty_ is set below, so RebuildShapes fills it later in
    // the same SyncStructure. Until then the centre of mass coincides with the object's origin.
    b->compound_ = std::make_unique<btCompoundShape>();
    // No motion state is given: PushTransforms and PullTransforms copy the poses between
    // transforms and bodies instead.
    btRigidBody::btRigidBodyConstructionInfo info(b->mass_, nullptr, b->compound_.get(),
                                                  FallbackInertia(b->mass_));
    info.m_startWorldTransform = ObjectPose(b->transform());
    b->body_ = std::make_unique<btRigidBody>(info);
    b->body_->setUserIndex(kBodyTag);
    b->body_->setUserPointer(b);
    b->comPosition_ = Vec3{};
    b->comRotation_ = Quat{};
    b->ApplyProperties();
    // Velocities set before the Bullet body existed were kept aside. They are handed over once and
    // then cleared.
    b->body_->setLinearVelocity(ToBt(b->pendingVelocity_));
    b->body_->setAngularVelocity(ToBt(b->pendingAngularVelocity_));
    b->pendingVelocity_ = Vec3{};
    b->pendingAngularVelocity_ = Vec3{};
    b->writtenLocalPosition_ = b->transform()->localPosition();
    b->writtenLocalRotation_ = b->transform()->localRotation();
    b->shapesDirty_ = true;
    b->colliders_.reserve(4);
    impl_->world.addRigidBody(b->body_.get());
}

void PhysicsWorld::DestroyBody(Rigidbody* b) {
    if (b->body_)
        impl_->world.removeRigidBody(b->body_.get());
    b->body_.reset();
    b->compound_.reset();
    b->colliders_.clear();
}

void PhysicsWorld::RebuildShapes(Rigidbody* b) {
    // Rebuilds the compound around the centre of mass of the body's current colliders. Bullet
    // takes a body's origin as its centre of mass and its inertia as diagonal, so the children,
    // the body pose and the joint frames are all re-expressed in the new principal axes.
    b->shapesDirty_ = false;
    btRigidBody* body = b->body_.get();
    // The object's pose as simulated so far, kept through the change of centre of mass.
    btTransform oldCom = ToBt(b->comPosition_, b->comRotation_);
    // A body's pose is object * com, so multiplying by the inverse of the old offset gives back
    // the object's pose.
    btTransform objectPose = body->getWorldTransform() * oldCom.inverse();
    // Collider places relative to the object come from the transform tree alone, so they don't
    // depend on how far the simulated pose has moved from the transform.
    btTransform objectInverse = ObjectPose(b->transform()).inverse();

    b->colliders_.clear();
    for (Collider* c : colliders_) {
        if (c->assigned_ && c->owner_ == b && !c->IsDestroyed())
            b->colliders_.push_back(c);
    }
    // The body leaves the world while its shapes change, which drops the cached pairs and contacts
    // that refer to the old children. Adding it back below gives it a proxy with the new bounds.
    impl_->world.removeRigidBody(body);
    while (b->compound_->getNumChildShapes() > 0)
        b->compound_->removeChildShapeByIndex(0);

    std::vector<btTransform>& locals = shapeLocals_;
    std::vector<btScalar>& masses = shapeMasses_;
    locals.clear();
    masses.clear();
    float totalVolume = 0.0f;
    for (Collider* c : b->colliders_) {
        Vec3 scale = AbsScale(c->transform());
        c->shape_ = c->CreateShape(scale);
        locals.push_back(objectInverse * ColliderPose(c));
        // The lower bound keeps the total above zero, so the division that shares out the mass is
        // valid even for a flat collider.
        float v = std::max(c->Volume(scale), 1e-9f);
        masses.push_back(v);
        totalVolume += v;
    }
    btTransform principal = btTransform::getIdentity();
    btVector3 inertia = FallbackInertia(b->mass_);
    if (!b->colliders_.empty()) {
        // A throwaway compound used just for the mass calculation, hence no bounding tree. It
        // doesn't own the child shapes.
        btCompoundShape temp(false);
        for (size_t i = 0; i < b->colliders_.size(); ++i) {
            // Each collider gets mass by its share of the volume: volumes 1 and 3 with a body mass
            // of 8 give 2 and 6.
            masses[i] = masses[i] / totalVolume * b->mass_;
            temp.addChildShape(locals[i], b->colliders_[i]->shape_.get());
        }
        temp.calculatePrincipalAxisTransform(masses.data(), principal, inertia);
        btTransform toPrincipal = principal.inverse();
        for (size_t i = 0; i < b->colliders_.size(); ++i) {
            // Children are added in the order of b->colliders_. ColliderOf and SweepCollider use a
            // child index directly as an index into that list, so the two orders must stay the
            // same.
            b->compound_->addChildShape(toPrincipal * locals[i], b->colliders_[i]->shape_.get());
        }
        // Keeps each axis of the inertia above zero, since Bullet treats a zero component as an
        // axis that can't turn. For a mass of 80 the floor is 0.00008.
        btScalar floor = 1e-6f * std::max(b->mass_, 1e-3f);
        inertia.setMax(btVector3(floor, floor, floor));
    }
    btVector3 sphereCenter;
    btScalar sphereRadius = 0.0f;
    b->thinnest_ = SIMD_INFINITY;
    if (!b->colliders_.empty()) {
        b->compound_->getBoundingSphere(sphereCenter, sphereRadius);
        // Bounds the distance from the centre of mass to any point of the body: a bounding sphere
        // of radius 0.5 centred 0.2 away gives 0.7. SweepContinuous multiplies it by the angular
        // speed.
        b->sweepRadius_ = sphereRadius + sphereCenter.length();
        for (Collider* c : b->colliders_) {
            c->thickness_ = c->Thickness(AbsScale(c->transform()));
            b->thinnest_ = std::min(b->thinnest_, c->thickness_);
        }
    }
    b->comPosition_ = FromBt(principal.getOrigin());
    b->comRotation_ = FromBt(principal.getRotation());
    b->localInertia_ = FromBt(inertia);
    // The object stays where it was, and only the point and axes that Bullet tracks move. The
    // interpolation pose follows, so that the shift isn't taken for movement.
    b->body_->setWorldTransform(objectPose * principal);
    b->body_->setInterpolationWorldTransform(b->body_->getWorldTransform());
    b->ApplyProperties();
    impl_->world.addRigidBody(body);
    // The constraint frames are relative to the centre of mass, which may just have moved.
    UpdateJointFrames(b);
}

void PhysicsWorld::AddStatic(Collider* c) {
    // A static object made earlier is kept, so calling this twice doesn't add the collider twice.
    if (c->staticObject_)
        return;
    c->shape_ = c->CreateShape(AbsScale(c->transform()));
    c->staticObject_ = std::make_unique<btCollisionObject>();
    c->staticObject_->setCollisionShape(c->shape_.get());
    c->staticObject_->setWorldTransform(ColliderPose(c));
    c->staticObject_->setUserIndex(kStaticTag);
    c->staticObject_->setUserPointer(c);
    c->staticObject_->setFriction(0.6f);
    // Remembered so that PushTransforms can tell when the object has been moved since.
    c->writtenLocalPosition_ = c->transform()->localPosition();
    c->writtenLocalRotation_ = c->transform()->localRotation();
    // Belongs to the static group and collides with every group except that one, so static
    // colliders form no pairs among themselves.
    impl_->world.addCollisionObject(c->staticObject_.get(), btBroadphaseProxy::StaticFilter,
                                    btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
}

void PhysicsWorld::RemoveStatic(Collider* c) {
    if (!c->staticObject_)
        return;
    impl_->world.removeCollisionObject(c->staticObject_.get());
    c->staticObject_.reset();
}

// ---- Joints ----

float PhysicsWorld::BreakImpulse(const Joint* j) const {
    // Bullet has a single impulse threshold per constraint, so the smaller of the two limits
    // decides. An impulse is force times time: a limit of 2000 with an internal step of 0.005
    // gives 10. Without a finite limit the joint gets a threshold too large to reach.
    float limit = std::min(j->breakForce_, j->breakTorque_);
    if (!std::isfinite(limit))
        return SIMD_INFINITY;
    return std::max(limit, 0.0f) * impl_->substep;
}

void PhysicsWorld::OnBreakThresholdsChanged(Joint* j) {
    if (j->constraint_)
        j->constraint_->setBreakingImpulseThreshold(BreakImpulse(j));
}

void PhysicsWorld::CreateConstraint(Joint* j) {
    Rigidbody* a = j->GetComponent<Rigidbody>();
    if (!a || a->world_ != this) {
        Log::Errorf("Joint on '{}': the object has no Rigidbody; the joint does nothing",
                    j->gameObject()->name);
        j->pending_ = false;
        return;
    }
    Rigidbody* b = j->connectedBody.Get();
    // A raw pointer without a live object means that the connected body was destroyed. That
    // differs from a joint with no connected body, which is tied to the world below.
    if (j->connectedBody.Raw() && !b) {
        j->pending_ = false;  // its connected body is gone
        return;
    }
    // pending_ stays set here, so the joint is tried again at a later SyncStructure.
    if (!a->body_ || (b && !b->body_))
        return;  // waits for the bodies to join
    const Transform* t = j->transform();
    // Builds the joint's axes in world space. The part of the secondary axis along x is taken out,
    // so x = (1,0,0) with a secondary of (1,1,0) gives y = (0,1,0). If the two are parallel
    // nothing is left, and some perpendicular direction is picked instead.
    btVector3 x = ToBt(t->rotation() * j->axis).normalized();
    btVector3 y = ToBt(t->rotation() * j->secondaryAxis);
    y = (y - x * x.dot(y));
    if (y.length2() < 1e-10f) {
        btVector3 unused;
        btPlaneSpace1(x, y, unused);
    }
    y.normalize();
    btVector3 z = x.cross(y);
    // The constructor takes its numbers row by row, so the axes x, y and z end up as the columns.
    btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    btTransform frame(basis, ToBt(t->TransformPoint(j->anchor)));
    btTransform frameA = a->body_->getWorldTransform().inverse() * frame;
    // Without a second body the joint is tied to the world, so the world frame itself serves as
    // frame B.
    btTransform frameB = b ? b->body_->getWorldTransform().inverse() * frame : frame;
    // The same frames relative to the objects' origins. They don't change when a centre of mass
    // does, so UpdateJointFrames can derive new body frames from them.
    btTransform objectA = ToBt(a->comPosition_, a->comRotation_) * frameA;
    btTransform objectB = b ? ToBt(b->comPosition_, b->comRotation_) * frameB : frameB;
    j->objectFramePositionA_ = FromBt(objectA.getOrigin());
    j->objectFrameRotationA_ = FromBt(objectA.getRotation());
    j->objectFramePositionB_ = FromBt(objectB.getOrigin());
    j->objectFrameRotationB_ = FromBt(objectB.getRotation());
    std::unique_ptr<btTypedConstraint> c =
        j->CreateConstraint(*a->body_, b ? b->body_.get() : nullptr, frameA, frameB, impl_->substep);
    if (!c) {
        j->pending_ = false;
        return;
    }
    c->setBreakingImpulseThreshold(BreakImpulse(j));
    // The second argument turns off collisions between the linked bodies, hence the negation.
    impl_->world.addConstraint(c.get(), !j->enableCollision);
    j->constraint_ = std::move(c);
    j->pending_ = false;
}

void PhysicsWorld::UpdateJointFrames(Rigidbody* body) {
    for (Joint* j : joints_) {
        if (!j->constraint_)
            continue;
        Rigidbody* a = j->GetComponent<Rigidbody>();
        Rigidbody* b = j->connectedBody.Get();
        if (!a || (a != body && b != body))
            continue;
        btTransform objectA = ToBt(j->objectFramePositionA_, j->objectFrameRotationA_);
        btTransform objectB = ToBt(j->objectFramePositionB_, j->objectFrameRotationB_);
        // The inverse of the step in CreateConstraint: from the object's frame back to the frame
        // of the new centre of mass. Frame B of a joint without a second body is a world frame and
        // stays as it is.
        btTransform frameA = ToBt(a->comPosition_, a->comRotation_).inverse() * objectA;
        btTransform frameB = b ? ToBt(b->comPosition_, b->comRotation_).inverse() * objectB : objectB;
        j->SetFrames(*j->constraint_, frameA, frameB);
    }
}

void PhysicsWorld::DestroyConstraint(Joint* j) {
    if (!j->constraint_)
        return;
    btTypedConstraint* c = j->constraint_.get();
    // Wakes both bodies, since one that fell asleep while held by the joint would otherwise stay
    // hanging in place.
    c->getRigidBodyA().activate(true);
    c->getRigidBodyB().activate(true);
    impl_->world.removeConstraint(c);
    j->constraint_.reset();
}

void PhysicsWorld::BreakJoint(Joint* j) {
    DestroyConstraint(j);
    GameObject::Destroy(j);
}

// Called twice per step. With true, before simulating, it breaks joints with a limit of zero or
// less, so that they don't hold even for one step. With false, afterwards, it breaks those Bullet
// has disabled because their impulse reached the threshold.
void PhysicsWorld::BreakJoints(bool zeroThresholdsOnly) {
    jointBuffer_.clear();
    for (Joint* j : joints_) {
        if (!j->constraint_)
            continue;
        bool doBreak = zeroThresholdsOnly ? (j->breakForce_ <= 0.0f || j->breakTorque_ <= 0.0f)
                                          : !j->constraint_->isEnabled();
        // Gathered first and broken afterwards, since removing a joint erases it from joints_, the
        // list being walked here.
        if (doBreak)
            jointBuffer_.push_back(j);
    }
    for (Joint* j : jointBuffer_)
        BreakJoint(j);
}

// ---- Stepping ----

void PhysicsWorld::Step(float deltaTime) {
    // Written as a negation so that NaN is turned away along with zero and negative times.
    if (!(deltaTime > 0.0f) || !std::isfinite(deltaTime))
        return;
    // Collision handlers run while the flag is still set. A nested step would clear the contact
    // list that DeliverContacts is walking.
    if (stepping_) {
        Log::Error("PhysicsWorld::Step called from inside a step; ignored");
        return;
    }
    stepping_ = true;
    // Must come before SyncStructure: RebuildShapes takes the object's pose from the Bullet body,
    // so moves made through the transforms have to be in it by then.
    PushTransforms();
    SyncStructure();
    float substep = deltaTime / static_cast<float>(settings_.substeps);
    // Break thresholds are impulses per internal step, so they are computed again whenever its
    // length changes.
    if (substep != impl_->substep) {
        impl_->substep = substep;
        for (Joint* j : joints_)
            OnBreakThresholdsChanged(j);
    }
    BreakJoints(true);
    ApplyForces();
    substepContacts_.clear();
    impl_->world.StepFixed(deltaTime, settings_.substeps);
    BreakJoints(false);
    // Before the contacts are delivered, so that handlers read the poses of this step.
    PullTransforms();
    DeliverContacts();
    ++stepCount_;
    stepping_ = false;
}

void PhysicsWorld::PushTransforms() {
    teleportBuffer_.clear();
    for (Rigidbody* b : bodies_) {
        if (!b->body_)
            continue;
        const Transform* t = b->transform();
        // Only the world pose is set. The interpolation pose still holds the old place, and Bullet
        // derives the kinematic body's velocity from the difference between the two.
        if (b->isKinematic_) {
            b->body_->setWorldTransform(ObjectPose(t) * ToBt(b->comPosition_, b->comRotation_));
            continue;
        }
        // A local pose that differs from the one last written by this class means that other code
        // moved the object.
        if (t->localPosition() != b->writtenLocalPosition_ ||
            t->localRotation() != b->writtenLocalRotation_) {
            teleportBuffer_.push_back(b);
        }
    }
    // When a parent moves, the local poses of its children stay the same, so the comparison above
    // can't notice them. They are found by ancestry instead.
    if (!teleportBuffer_.empty()) {
        // A moved object carries the bodies below it along.
        for (Rigidbody* b : bodies_) {
            if (!b->body_ || b->isKinematic_)
                continue;
            for (Rigidbody* moved : teleportBuffer_) {
                if (b->transform()->IsChildOf(moved->transform())) {
                    Teleport(b);
                    break;
                }
            }
        }
    }
    for (Collider* c : colliders_) {
        if (!c->staticObject_)
            continue;
        const Transform* t = c->transform();
        if (t->localPosition() == c->writtenLocalPosition_ && t->localRotation() == c->writtenLocalRotation_)
            continue;
        c->staticObject_->setWorldTransform(ColliderPose(c));
        c->writtenLocalPosition_ = t->localPosition();
        c->writtenLocalRotation_ = t->localRotation();
        // Refreshes the bounds in the broadphase, so that pairs and ray queries find the collider
        // at its new place.
        impl_->world.updateSingleAabb(c->staticObject_.get());
    }
}

void PhysicsWorld::Teleport(Rigidbody* b) {
    const Transform* t = b->transform();
    btTransform pose = ObjectPose(t) * ToBt(b->comPosition_, b->comRotation_);
    b->body_->setWorldTransform(pose);
    // Both poses are set, so the jump doesn't count as movement. The velocities are left as they
    // were.
    b->body_->setInterpolationWorldTransform(pose);
    b->body_->activate(true);
    b->writtenLocalPosition_ = t->localPosition();
    b->writtenLocalRotation_ = t->localRotation();
}

void PhysicsWorld::ApplyForces() {
    const Vec3 zero{};
    for (Rigidbody* b : bodies_) {
        btRigidBody* body = b->body_.get();
        if (!body)
            continue;
        // Taken before this step's forces and impulses. Contacts report their relative velocity
        // from it.
        b->stepStartVelocity_ = FromBt(body->getLinearVelocity());
        if (b->force_ == zero && b->forceAcceleration_ == zero && b->torque_ == zero &&
            b->torqueAcceleration_ == zero) {
            continue;
        }
        if (!b->isKinematic_) {
            // Accelerations become forces through the mass: an acceleration of 3 on a mass of 2
            // adds 6. The total stays in the body during all internal steps, until StepFixed
            // clears it.
            btVector3 force = ToBt(b->force_ + b->forceAcceleration_ * b->mass_);
            // World inertia tensor times the angular acceleration: R * I * R^T * a.
            const btMatrix3x3& r = body->getWorldTransform().getBasis();
            // In Bullet a vector times a matrix multiplies by the transpose, so this turns the
            // acceleration into the body's principal axes, where the inertia is a plain factor per
            // axis.
            btVector3 local = ToBt(b->torqueAcceleration_) * r;
            btVector3 torque = ToBt(b->torque_) + r * (local * ToBt(b->localInertia_));
            body->applyCentralForce(force);
            body->applyTorque(torque);
            if (b->pushed_)
                body->activate(true);
        }
        b->pushed_ = false;
        // The sums last for one Step. A kinematic body's are cleared as well, without having been
        // applied.
        b->force_ = zero;
        b->forceAcceleration_ = zero;
        b->torque_ = zero;
        b->torqueAcceleration_ = zero;
    }
}

void PhysicsWorld::BeforeSubstep() {
    // Contacts from this index onward belong to the internal step about to run. HasPairThisSubstep
    // searches only those.
    substepFirstContact_ = substepContacts_.size();
    for (Rigidbody* b : continuousBodies_) {
        const btTransform& t = b->body_->getWorldTransform();
        b->sweepFromPosition_ = FromBt(t.getOrigin());
        b->sweepFromRotation_ = FromBt(t.getRotation());
    }
}

void PhysicsWorld::AfterSubstep() {
    // Contacts are collected before the sweeps, because a sweep leaves out the pairs already found
    // in this internal step.
    ClampVelocities();
    CollectContacts();
    if (!continuousBodies_.empty())
        SweepContinuous();
}

namespace {
struct SweepHit {
    const btCollisionObject* object;
    int child;
    btVector3 point;
    btVector3 normal;
};

// One buffer shared by all sweeps, so its memory is reused. SweepCollider clears it before each
// use, so hits don't stay valid past the next sweep.
std::vector<SweepHit>& SweepHits() {
    static std::vector<SweepHit> hits;
    return hits;
}

}  // namespace

// Every object a swept shape touches on its way, except its own body, bodies it may not collide with, and
// objects of one collider that already touch the swept one in this internal step: their contact is known,
// so a hit would be dropped anyway, and the time-of-impact search they would cost is left out.
struct PhysicsWorld::SweepCallback : btCollisionWorld::ConvexResultCallback {
    const PhysicsWorld* world = nullptr;
    const Collider* mine = nullptr;
    const btRigidBody* self = nullptr;
    std::vector<SweepHit>* out = nullptr;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ConvexResultCallback::needsCollision(proxy))
            return false;
        const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (other == self || !self->checkCollideWith(other))
            return false;
        // Without a child index: the object's collider when it has exactly one.
        const Collider* only = world->ColliderOf(other, -1);
        return !only || !world->HasPairThisSubstep(mine, only);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        // For a compound Bullet passes the child's index in m_triangleIndex. Without shape info -1
        // is used, which ColliderOf resolves only when the object has a single collider.
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        out->push_back(SweepHit{r.m_hitCollisionObject, child, r.m_hitPointLocal, n});
        // Returning the fraction unchanged keeps the sweep at its full length. Returning the hit's
        // own fraction would cut off whatever lies behind it.
        return m_closestHitFraction;
    }
};

bool PhysicsWorld::HasPairThisSubstep(const Collider* a, const Collider* b) const {
    for (size_t i = substepFirstContact_; i < substepContacts_.size(); ++i) {
        const PairContact& p = substepContacts_[i];
        // Both orders are tested, because a stored pair is sorted by creation and the caller's may
        // not be.
        if ((p.a == a && p.b == b) || (p.a == b && p.b == a))
            return true;
    }
    return false;
}

void PhysicsWorld::SweepContinuous() {
    float h = impl_->substep;
    for (Rigidbody* b : continuousBodies_) {
        btRigidBody* body = b->body_.get();
        if (!body->isActive() || b->colliders_.empty())
            continue;
        // How far any point of the body may have moved in this internal step.
        float speed =
            body->getLinearVelocity().length() + body->getAngularVelocity().length() * b->sweepRadius_;
        const float reach = speed * h;
        if (reach <= 0.5f * b->thinnest_)
            continue;
        // Only the colliders thin enough to pass through something in this step: a held blade, not the
        // hand that holds it.
        for (int i = 0; i < static_cast<int>(b->colliders_.size()); ++i) {
            if (reach > 0.5f * b->colliders_[static_cast<size_t>(i)]->thickness_)
                SweepCollider(b, i);
        }
    }
}

// Moves one collider from its pose before the internal step to its pose after it and records what
// it touched on the way. This only adds contact reports; the body's motion isn't changed.
void PhysicsWorld::SweepCollider(Rigidbody* b, int child) {
    btRigidBody* body = b->body_.get();
    Collider* mine = b->colliders_[static_cast<size_t>(child)];
    // The sweep test works on convex shapes only, so each collider of a continuous body must have
    // one.
    auto* shape = static_cast<btConvexShape*>(mine->shape_.get());
    const btTransform& local = b->compound_->getChildTransform(child);
    btTransform from = ToBt(b->sweepFromPosition_, b->sweepFromRotation_) * local;
    btTransform to = body->getWorldTransform() * local;
    std::vector<SweepHit>& hits = SweepHits();
    hits.clear();
    SweepCallback cb;
    cb.world = this;
    cb.mine = mine;
    cb.self = body;
    cb.out = &hits;
    cb.m_collisionFilterGroup = body->getBroadphaseHandle()->m_collisionFilterGroup;
    cb.m_collisionFilterMask = body->getBroadphaseHandle()->m_collisionFilterMask;
    impl_->world.convexSweepTest(shape, from, to, cb, 0.0f);
    for (const SweepHit& hit : hits) {
        Collider* other = ColliderOf(hit.object, hit.child);
        // As the loop itself appends to the contact list, this check also drops further hits on a
        // collider already recorded, and the first one stands for the pair.
        if (!other || other == mine || HasPairThisSubstep(mine, other))
            continue;
        PairContact pc;
        pc.a = mine;
        pc.b = other;
        pc.bodyA = b;
        pc.bodyB = other->owner_;
        pc.velocityA = b->stepStartVelocity_;
        pc.velocityB = pc.bodyB ? pc.bodyB->stepStartVelocity_ : Vec3{};
        pc.count = 1;
        pc.points[0] = FromBt(hit.point);
        // The hit normal points from the touched object toward the swept shape, which matches the
        // rule from b toward a while a is the swept collider.
        pc.normals[0] = FromBt(hit.normal.normalized());
        pc.separations[0] = 0.0f;
        // Side a must be the collider created first. When the sides change places the normal has
        // to turn round as well.
        if (pc.b->serial() < pc.a->serial()) {
            std::swap(pc.a, pc.b);
            std::swap(pc.bodyA, pc.bodyB);
            std::swap(pc.velocityA, pc.velocityB);
            pc.normals[0] = -pc.normals[0];
        }
        pc.sequence = sequence_++;
        substepContacts_.push_back(pc);
    }
}

void PhysicsWorld::ClampVelocities() {
    const float speedLimit = settings_.maxLinearSpeed;
    for (Rigidbody* b : bodies_) {
        btRigidBody* body = b->body_.get();
        if (!body || !body->isActive())
            continue;
        btVector3 w = body->getAngularVelocity();
        float limit = b->maxAngularVelocity_;
        float len2 = w.length2();
        // Scales the vector to the limit and keeps its direction: a length of 14 with a limit of 7
        // is multiplied by 0.5. Comparing squares leaves the square root to the bodies that exceed
        // the limit.
        if (len2 > limit * limit)
            body->setAngularVelocity(w * (limit / std::sqrt(len2)));
        if (b->isKinematic_)
            continue;  // moved by its transform; its velocity only feeds the contacts
        btVector3 v = body->getLinearVelocity();
        float speed2 = v.length2();
        if (speed2 > speedLimit * speedLimit) {
            body->setLinearVelocity(v * (speedLimit / std::sqrt(speed2)));
            ++speedClampCount_;
        }
    }
}

// Turns a Bullet object and child index into a collider. A body with several colliders and no
// valid child index gives null, since the choice would be a guess, as does an object without a
// known tag.
Collider* PhysicsWorld::ColliderOf(const void* object, int childIndex) const {
    const auto* o = static_cast<const btCollisionObject*>(object);
    if (o->getUserIndex() == kStaticTag)
        return static_cast<Collider*>(o->getUserPointer());
    if (o->getUserIndex() != kBodyTag)
        return nullptr;
    const auto* b = static_cast<const Rigidbody*>(o->getUserPointer());
    const auto& list = b->colliders_;
    if (childIndex >= 0 && childIndex < static_cast<int>(list.size()))
        return list[static_cast<size_t>(childIndex)];
    return list.size() == 1 ? list[0] : nullptr;
}

void PhysicsWorld::CollectContacts() {
    btDispatcher* dispatcher = impl_->world.getDispatcher();
    int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        int n = m->getNumContacts();
        if (n == 0)
            continue;
        PairContact pc;
        pc.count = 0;
        pc.a = nullptr;
        pc.b = nullptr;
        for (int k = 0; k < n && pc.count < kMaxPointsPerPair; ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            // Bullet keeps points whose shapes are still a little apart. Those with a gap wider
            // than the contact offset don't count as touching.
            if (p.getDistance() > settings_.contactOffset)
                continue;
            Collider* ca = ColliderOf(m->getBody0(), p.m_index0);
            Collider* cb = ColliderOf(m->getBody1(), p.m_index1);
            if (!ca || !cb)
                continue;
            // The first usable point decides which pair the record is for. Points of another pair
            // in the same manifold are skipped.
            if (pc.count == 0) {
                pc.a = ca;
                pc.b = cb;
            } else if (ca != pc.a || cb != pc.b) {
                continue;
            }
            // Halfway between the two surfaces, so the point doesn't depend on which side is a.
            pc.points[pc.count] = FromBt((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
            pc.normals[pc.count] = FromBt(p.m_normalWorldOnB);
            pc.separations[pc.count] = p.getDistance();
            ++pc.count;
        }
        if (pc.count == 0)
            continue;
        pc.bodyA = pc.a->owner_;
        pc.bodyB = pc.b->owner_;
        pc.velocityA = pc.bodyA ? pc.bodyA->stepStartVelocity_ : Vec3{};
        pc.velocityB = pc.bodyB ? pc.bodyB->stepStartVelocity_ : Vec3{};
        if (pc.b->serial() < pc.a->serial()) {
            std::swap(pc.a, pc.b);
            std::swap(pc.bodyA, pc.bodyB);
            std::swap(pc.velocityA, pc.velocityB);
            for (int k = 0; k < pc.count; ++k)
                pc.normals[k] = -pc.normals[k];
        }
        pc.sequence = sequence_++;
        substepContacts_.push_back(pc);
    }
}

void PhysicsWorld::PullTransforms() {
    for (Rigidbody* b : bodies_) {
        btRigidBody* body = b->body_.get();
        if (!body || b->isKinematic_)
            continue;
        // Takes off the centre-of-mass offset, the reverse of what Teleport does. Parents come
        // first in bodies_, so a child's world pose is written after its parent's move and isn't
        // carried along by it.
        btTransform pose = body->getWorldTransform() * ToBt(b->comPosition_, b->comRotation_).inverse();
        Transform* t = b->transform();
        t->SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
        // Read back rather than computed, since the conversion to a local pose may round and
        // PushTransforms compares for exact equality.
        b->writtenLocalPosition_ = t->localPosition();
        b->writtenLocalRotation_ = t->localRotation();
    }
}

void PhysicsWorld::DeliverContacts() {
    auto key = [](const PairContact& p) { return PairKey{p.a, p.b, p.bodyA, p.bodyB}; };
    // Brings the records of each pair together, oldest first, and puts the pairs in creation
    // order.
    std::sort(substepContacts_.begin(), substepContacts_.end(),
              [&](const PairContact& x, const PairContact& y) {
                  PairKey kx = key(x), ky = key(y);
                  if (kx < ky)
                      return true;
                  if (ky < kx)
                      return false;
                  return x.sequence < y.sequence;
              });
    // The latest internal step's points stand for each pair.
    size_t kept = 0;
    for (size_t i = 0; i < substepContacts_.size(); ++i) {
        // Skips a record when the next has the same key, so the last one stays: of sequences 7, 9
        // and 12 only 12 is kept. A pair that touched in any internal step is therefore reported,
        // even if it had parted by the last one.
        if (i + 1 < substepContacts_.size() && key(substepContacts_[i]) == key(substepContacts_[i + 1]))
            continue;
        substepContacts_[kept++] = substepContacts_[i];
    }
    substepContacts_.resize(kept);
    currentKeys_.clear();
    // Copied from the sorted list, so the keys are sorted too, as the binary search in the next
    // step requires.
    for (const PairContact& p : substepContacts_)
        currentKeys_.push_back(key(p));
    for (const PairContact& p : substepContacts_) {
        // A pair absent from the previous step begins now and gets OnCollisionEnter; otherwise it
        // gets OnCollisionStay. Both sides are told the same.
        bool begin = !std::binary_search(previousKeys_.begin(), previousKeys_.end(), key(p));
        Deliver(p, true, begin);
        Deliver(p, false, begin);
    }
    std::swap(previousKeys_, currentKeys_);
}

void PhysicsWorld::Deliver(const PairContact& p, bool sideA, bool begin) {
    Collider* self = sideA ? p.a : p.b;
    Collider* other = sideA ? p.b : p.a;
    Rigidbody* selfBody = sideA ? p.bodyA : p.bodyB;
    Rigidbody* otherBody = sideA ? p.bodyB : p.bodyA;
    // Handlers of earlier deliveries may have destroyed either side, so this is checked anew for
    // each delivery.
    if (self->IsDestroyed() || other->IsDestroyed())
        return;
    if ((selfBody && selfBody->IsDestroyed()) || (otherBody && otherBody->IsDestroyed()))
        return;
    // The report goes to the object that holds the body, which may be an ancestor of the
    // collider's object. A collider without a body gets it on its own object.
    GameObject* target = selfBody ? selfBody->gameObject() : self->gameObject();
    GameObject* otherObject = otherBody ? otherBody->gameObject() : other->gameObject();
    if (!target || target->IsDestroyed())
        return;
    deliveryPoints_.clear();
    // Stored normals point toward side a. Flipping them for side b makes them point toward the
    // receiver in both reports.
    float sign = sideA ? 1.0f : -1.0f;
    for (int k = 0; k < p.count; ++k) {
        deliveryPoints_.push_back(
            ContactPoint{p.points[k], p.normals[k] * sign, self, other, p.separations[k]});
    }
    Collision c;
    c.rigidbody = otherBody;
    c.collider = other;
    c.gameObject = otherObject;
    // The receiver's velocity minus the other's, so the two sides get opposite vectors.
    c.relativeVelocity = sideA ? p.velocityA - p.velocityB : p.velocityB - p.velocityA;
    // Only a view of deliveryPoints_, which the next delivery overwrites. A handler that needs the
    // points later must copy them.
    c.contacts = std::span<const ContactPoint>(deliveryPoints_.data(), deliveryPoints_.size());
    // A snapshot: a handler may add components to its object. Each is cast once, and skipped when an
    // earlier handler destroyed it.
    handlers_.clear();
    for (const auto& component : target->components()) {
        if (component->IsDestroyed())
            continue;
        if (auto* h = ComponentCast<ICollisionHandler>(component.get()))
            handlers_.emplace_back(component.get(), h);
    }
    for (const auto& [component, h] : handlers_) {
        if (component->IsDestroyed())
            continue;
        if (begin) {
            h->OnCollisionEnter(c);
        } else {
            h->OnCollisionStay(c);
        }
    }
}

// ---- Queries ----

namespace {
struct RawHit {
    const btCollisionObject* object;
    int child;
    float fraction;
    btVector3 normal;
};

struct AllHitsCallback : btCollisionWorld::RayResultCallback {
    std::vector<RawHit>* out = nullptr;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        out->push_back(RawHit{r.m_collisionObject, child, r.m_hitFraction, n});
        m_collisionObject = r.m_collisionObject;
        return m_closestHitFraction;  // keeps every hit up to the full length
    }
};

// Shared by all ray queries to reuse its memory, and cleared at the start of each.
std::vector<RawHit>& RawHits() {
    static std::vector<RawHit> hits;
    return hits;
}
}  // namespace

// Fills hits with at most one entry per collider, nearest first, and returns their number. The
// list is emptied even when the query is turned down.
int PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                             std::vector<RaycastHit>& hits) {
    hits.clear();
    Vec3 dir = direction.Normalized();
    // Turns away a zero direction, a distance that is zero, negative or NaN, and an origin that
    // isn't finite.
    if (dir.SqrMagnitude() == 0.0f || !(maxDistance > 0.0f) || !origin.IsFinite())
        return 0;
    // An infinite distance is accepted, but the ray needs a finite end point.
    maxDistance = std::min(maxDistance, 1.0e6f);
    // During a step the structure is left alone, so a ray cast from a collision handler sees the
    // world as it was simulated.
    if (!stepping_)
        SyncStructure();
    std::vector<RawHit>& raw = RawHits();
    raw.clear();
    AllHitsCallback cb;
    cb.out = &raw;
    btVector3 from = ToBt(origin);
    btVector3 to = ToBt(origin + dir * maxDistance);
    // The exact convex cast: the default approximation scatters hit points by a few hundredths of a unit
    // where a ray grazes an edge, and the locus would follow that noise.
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    impl_->world.rayTest(from, to, cb);
    for (const RawHit& r : raw) {
        Collider* c = ColliderOf(r.object, r.child);
        if (!c || c->IsDestroyed())
            continue;
        // The fraction is relative to the shortened length: 0.25 of 40 gives 10.
        float distance = r.fraction * maxDistance;
        auto same =
            std::find_if(hits.begin(), hits.end(), [c](const RaycastHit& h) { return h.collider == c; });
        if (same != hits.end()) {
            // Bullet may report the same collider more than once and in no fixed order, so only
            // the nearest hit is kept.
            if (distance < same->distance) {
                same->distance = distance;
                same->point = origin + dir * distance;
                same->normal = FromBt(r.normal.normalized());
            }
            continue;
        }
        hits.push_back(
            RaycastHit{origin + dir * distance, FromBt(r.normal.normalized()), distance, c, c->owner_});
    }
    std::sort(hits.begin(), hits.end(),
              [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
    return static_cast<int>(hits.size());
}

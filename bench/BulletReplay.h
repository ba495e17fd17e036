#pragma once

// Replaying a physics layer's steps in bare Bullet: a recording keeps, for every recorded step, the force
// and torque each Bullet body carried when the step's first internal step began (the layer's force plus
// gravity); a bare run hands Bullet the same forces with its own API only (applyCentralForce, applyTorque,
// stepSimulation). Started from the same state, the bare run follows the recorded one exactly (WorldState
// shows it), so both do the same Bullet work and a ratio of the two is the layer's own cost.

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace bullet_replay {

// Bullet keeps a world's tick callbacks protected; a pointer to member named through a derived class reads
// the one the physics layer installed, so the recorder can run in front of it.
struct TickCallbacks : btDynamicsWorld {
    static btInternalTickCallback PreTick(const btDynamicsWorld& world) {
        return world.*(&TickCallbacks::m_internalPreTickCallback);
    }
};

// The forces of one step, in the world's body order.
struct StepForces {
    std::vector<btVector3> forces;
    std::vector<btVector3> torques;
};

// Poses and velocities of every Bullet body, in the world's order.
struct WorldState {
    std::vector<btVector3> positions;
    std::vector<btVector3> velocities;

    static WorldState Of(btDiscreteDynamicsWorld& world) {
        WorldState s;
        for (int i = 0; i < world.getNonStaticRigidBodies().size(); ++i) {
            const btRigidBody* b = world.getNonStaticRigidBodies()[i];
            s.positions.push_back(b->getWorldTransform().getOrigin());
            s.velocities.push_back(b->getLinearVelocity());
        }
        return s;
    }
    // Largest distance between the two states' positions and velocities; infinite when the bodies differ.
    float Distance(const WorldState& o) const {
        if (positions.size() != o.positions.size())
            return INFINITY;
        float d = 0.0f;
        for (size_t i = 0; i < positions.size(); ++i)
            d = std::max({d, positions[i].distance(o.positions[i]), velocities[i].distance(o.velocities[i])});
        return d;
    }
};

// Records the forces at the first internal step of each fixed step, then runs the layer's own callback.
// Arm it with Attach, set `out` and `pending` before each recorded step, Detach when done.
struct Recorder {
    btInternalTickCallback layerPreTick = nullptr;
    bool pending = false;
    StepForces* out = nullptr;

    static Recorder& Instance() {
        static Recorder r;
        return r;
    }
    static void Attach(btDiscreteDynamicsWorld& world) {
        Instance().layerPreTick = TickCallbacks::PreTick(world);
        world.setInternalTickCallback(&Recorder::PreTick, world.getWorldUserInfo(), true);
    }
    static void Detach() { Instance() = Recorder{}; }
    static void PreTick(btDynamicsWorld* world, btScalar h) {
        Recorder& r = Instance();
        if (r.pending && r.out) {
            r.pending = false;
            const auto& bodies = static_cast<btDiscreteDynamicsWorld*>(world)->getNonStaticRigidBodies();
            for (int i = 0; i < bodies.size(); ++i) {
                r.out->forces.push_back(bodies[i]->getTotalForce());
                r.out->torques.push_back(bodies[i]->getTotalTorque());
            }
        }
        if (r.layerPreTick)
            r.layerPreTick(world, h);
    }
};

// A component f with f + gravity == total in single precision (Bullet adds gravity to the force it is
// handed); the force the layer handed is one, and the addition is monotone in f, so a walk finds one.
inline btScalar ForceBeforeGravity(btScalar total, btScalar gravity) {
    btScalar f = total - gravity;
    for (int i = 0; i < 64 && f + gravity < total; ++i)
        f = std::nextafter(f, INFINITY);
    for (int i = 0; i < 64 && f + gravity > total; ++i)
        f = std::nextafter(f, -INFINITY);
    return f;
}

// Turns recorded totals into the forces to hand each body so that, with the gravity Bullet adds (read back
// from Bullet itself), it carries exactly the recorded force. False when a step misses bodies.
inline bool SubtractGravity(btDiscreteDynamicsWorld& world, std::vector<StepForces>& steps) {
    const int bodies = world.getNonStaticRigidBodies().size();
    std::vector<btVector3> gravity;
    for (int i = 0; i < bodies; ++i) {
        btRigidBody* b = world.getNonStaticRigidBodies()[i];
        b->clearForces();
        b->applyGravity();
        gravity.push_back(b->getTotalForce());
        b->clearForces();
    }
    for (StepForces& s : steps) {
        if (static_cast<int>(s.forces.size()) != bodies)
            return false;
        for (size_t i = 0; i < s.forces.size(); ++i) {
            for (int c = 0; c < 3; ++c)
                s.forces[i][c] = ForceBeforeGravity(s.forces[i][c], gravity[i][c]);
        }
    }
    return true;
}

// Detaches the layer from the world: from here it steps with Bullet's own API only.
inline void DetachLayer(btDiscreteDynamicsWorld& world) {
    world.setInternalTickCallback(nullptr, nullptr, false);
    world.setInternalTickCallback(nullptr, nullptr, true);
}

// One recorded step in bare Bullet; returns the internal steps Bullet ran.
inline int ReplayStep(btDiscreteDynamicsWorld& world, const StepForces& s, btScalar dt, int substeps) {
    const auto& bodies = world.getNonStaticRigidBodies();
    for (int i = 0; i < bodies.size(); ++i) {
        bodies[i]->applyCentralForce(s.forces[static_cast<size_t>(i)]);
        bodies[i]->applyTorque(s.torques[static_cast<size_t>(i)]);
    }
    const btScalar h = dt / static_cast<btScalar>(substeps);
    return world.stepSimulation(h * static_cast<btScalar>(substeps), substeps, h);
}

}  // namespace bullet_replay

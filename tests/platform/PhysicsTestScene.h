/*
 * Gives physics tests a fixture that resets the scene and the current physics world around each
 * test, and a component that stores contact callbacks for later checks. Tests build objects with
 * Box and Floor, advance the world with Step or StepFor, then read body state or the recorder's
 * reports. Both scene and world are reached through static calls, so what one test left there
 * would otherwise meet the next.
 */
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/ICollisionHandler.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

// A fresh scene and physics world per test, with helpers to build bodies.
class PhysicsTest : public ::testing::Test {
public:
    void SetUp() override {
        SceneManager::Reset();
        PhysicsWorld::ResetCurrent();
    }
    void TearDown() override {
        SceneManager::Reset();
        PhysicsWorld::ResetCurrent();
    }

    static PhysicsWorld& World() { return PhysicsWorld::Current(); }

    // The added 0.5 rounds to the nearest whole step: 1 s at 0.02 s is 50 steps even if the float
    // quotient falls just under 50.
    static void StepFor(float seconds, float dt = 0.02f) {
        int n = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 0; i < n; ++i)
            World().Step(dt);
    }

    // Position is in world space even under a parent. A mass of zero or less adds no Rigidbody and
    // leaves a bare collider.
    static GameObject* Box(const char* name, const Vec3& position, const Vec3& size, float mass,
                           Transform* parent = nullptr) {
        GameObject* o = GameObject::Create(name, parent);
        o->transform()->SetPosition(position);
        o->AddComponent<BoxCollider>()->size = size;
        if (mass > 0.0f)
            o->AddComponent<Rigidbody>()->SetMass(mass);
        return o;
    }

    static GameObject* Floor() { return Box("Floor", {0, -0.5f, 0}, {40, 1, 40}, 0.0f); }
};

// Records the contact reports an object receives.
class ContactRecorder : public Component, public ICollisionHandler {
public:
    struct Report {
        bool begin;
        Collider* thisCollider;
        Collider* otherCollider;
        Rigidbody* otherBody;
        GameObject* otherObject;
        Vec3 normal;
        Vec3 relativeVelocity;
        int step;
        int points;
    };
    std::vector<Report> reports;

    void OnCollisionEnter(const Collision& c) override { Record(true, c); }
    void OnCollisionStay(const Collision& c) override { Record(false, c); }

    int Count(bool begin) const {
        int n = 0;
        for (const Report& r : reports)
            n += r.begin == begin ? 1 : 0;
        return n;
    }

private:
    // Keeps only the first contact point in detail and the total in points, so a collision must
    // carry at least one contact.
    void Record(bool begin, const Collision& c) {
        const ContactPoint& p = c.GetContact(0);
        reports.push_back({begin, p.thisCollider, p.otherCollider, c.rigidbody, c.gameObject, p.normal,
                           c.relativeVelocity, PhysicsWorld::Current().stepCount(), c.contactCount()});
    }
};

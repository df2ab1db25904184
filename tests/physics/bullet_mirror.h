#pragma once
// Bullet's own world holding a copy of every collider of a physics world,
// with the same shape at the same pose: what rays and trigger tests find
// when Bullet's broadphase answers them, to check our grid against. Its
// boxes have the room that ray casts and sweeps look within (kCastSlack):
// Bullet may report those hits a little outside a shape's own box.
#include <memory>
#include <vector>

#include "platform/physics/physics_internal.h"

namespace bf::test {

struct BulletMirror {
    explicit BulletMirror(const PhysicsWorld::Impl& w) {
        for (const auto& p : w.proxies) {
            auto co = std::make_unique<btCollisionObject>();
            co->setCollisionShape(p->build.shape.get());
            co->setWorldTransform(p->co.getWorldTransform());
            co->setUserIndex(phys::kProxyTag);
            co->setUserPointer(p.get());
            world.addCollisionObject(co.get());
            const btVector3 slack(phys::kCastSlack, phys::kCastSlack, phys::kCastSlack);
            broadphase.setAabb(co->getBroadphaseHandle(), p->boxMin - slack, p->boxMax + slack, &dispatcher);
            copies.push_back(std::move(co));
        }
    }
    ~BulletMirror() {
        for (auto& co : copies) world.removeCollisionObject(co.get());
    }
    BulletMirror(const BulletMirror&) = delete;
    BulletMirror& operator=(const BulletMirror&) = delete;

    static const phys::Proxy* proxyOf(const btCollisionObject* co) {
        return static_cast<const phys::Proxy*>(co->getUserPointer());
    }

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::vector<std::unique_ptr<btCollisionObject>> copies;
};

}  // namespace bf::test

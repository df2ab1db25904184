#include "platform/nav/nav_agent.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/nav/nav_world.h"

namespace bf {

namespace {

std::string key(const char* what, const Behaviour& b) {
    return std::string("nav:") + what + ":" + std::to_string(b.gameObject().serial());
}

bool finite(Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

NavAgent::~NavAgent() {
    if (world) world->remove(this);
}

void NavAgent::fields(Fields& f) {
    f.field("speed", speed);
    f.field("acceleration", acceleration);
    f.field("angularSpeed", angularSpeed);
    f.field("stoppingDistance", stoppingDistance);
    f.field("radius", radius);
    f.field("height", height);
}

void NavAgent::start() { scene().nav().add(this); }

void NavAgent::onDestroy() {
    if (world) world->remove(this);
}

void NavAgent::onEnableChanged(bool on) {
    if (on) scene().nav().add(this);
    else if (world) world->remove(this);
}

bool NavAgent::setDestination(Vec3 p) {
    NavWorld& w = scene().nav();
    // An agent kept across a scene load joins the new scene's crowd.
    if (world != &w && activeAndEnabled()) w.add(this);
    if (!finite(p)) {
        log::once(key("nan", *this), "{}: destination is not a number; ignored", gameObject().name());
        return false;
    }
    if (!w.baked()) {
        log::once(key("nomesh", *this), "{}: no navigation mesh in this scene; standing still", gameObject().name());
        return false;
    }
    // Chasing a moving target calls this every frame: a point that moved
    // only a little, for the distance still to go, keeps the current path.
    Vec3 here = gameObject().position();
    // Standing in reach of a target that shuffles about: nothing to plan.
    if (hasDestination_ && !destinationDirty && standing_ == Standing::Arrived &&
        std::hypot(p.x - here.x, p.z - here.z) <= stoppingDistance) {
        destination_ = p;
        return true;
    }
    float tolerance = std::max(0.1f, 0.05f * std::hypot(p.x - here.x, p.z - here.z));
    if (hasDestination_ && distance(p, plannedFrom_) <= tolerance) {
        destination_ = p;
        return true;
    }
    Vec3 snapped;
    unsigned ref = 0;
    if (!w.snapDestination(p, snapped, ref)) {
        log::once(key("offmesh", *this), "{}: destination ({}, {}, {}) is off the navigation mesh",
                  gameObject().name(), p.x, p.y, p.z);
        return false;
    }
    destination_ = p;
    plannedFrom_ = p;
    plannedTarget_ = snapped;
    targetRef_ = ref;
    hasDestination_ = true;
    destinationDirty = true;
    remaining_ = distance(here, snapped);
    return true;
}

float NavAgent::remainingDistance() const { return hasDestination_ ? remaining_ : 0.0f; }

void NavAgent::warp(Vec3 p) {
    if (!finite(p)) {
        log::once(key("nan", *this), "{}: warp target is not a number; ignored", gameObject().name());
        return;
    }
    NavWorld& w = scene().nav();
    if (world != &w && activeAndEnabled()) w.add(this);
    Vec3 snapped;
    if (w.nearestPoint(p, snapped, 2.0f)) p = snapped;
    else log::once(key("warp", *this), "{}: warped off the navigation mesh", gameObject().name());
    velocity_ = {};
    // The world sees the object moved and puts the agent there on its next step.
    gameObject().setPosition(p);
}

void NavObstacle::fields(Fields& f) {
    f.field("size", size);
    f.field("center", center);
}

void NavObstacle::awake() { scene().nav().addObstacle(this); }

void NavObstacle::onDestroy() {
    if (world) world->removeObstacle(this);
}

void NavObstacle::onEnableChanged(bool) {
    if (world) world->obstaclesChanged();
}

}  // namespace bf

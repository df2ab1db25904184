// Scene objects, the frame order, removal at the end of the frame, searches
// and timed sequences, driven through a headless engine.
#include <gtest/gtest.h>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_list.h"
#include "platform/engine/tag_grid.h"
#include "tests/support/world.h"

namespace bf {
namespace {

// Records the steps it gets, in order, into a shared journal.
class Recorder : public Behaviour {
    BF_BEHAVIOUR(Recorder)
public:
    explicit Recorder(std::vector<std::string>* j = nullptr) : journal(j) {}
    // Borrowed, not owned. With null nothing is noted and only the updates counter works.
    std::vector<std::string>* journal;
    int updates = 0;
    void note(const char* step) {
        if (journal) journal->push_back(gameObject().name() + "." + step);
    }
    void awake() override { note("awake"); }
    void start() override { note("start"); }
    void update() override { ++updates; note("update"); }
    void lateUpdate() override { note("late"); }
    void onGUI() override { note("gui"); }
    void onDestroy() override { note("destroy"); }
};

// Removes its target during update and looks again at once, both through the reference and by
// name. The name is fixed, so the target has to be called "victim".
struct Remover : Behaviour {
    BF_BEHAVIOUR(Remover)
    ObjectRef target;
    bool sawLiveAfterRemove = false;
    void update() override {
        if (GameObject* t = target.get()) {
            scene().remove(t);
            sawLiveAfterRemove = target.live() && scene().find("victim") != nullptr;
        }
    }
};
// Creates a single object in the middle of the update pass; made stops later frames from creating
// more. The Recorder is added before awakeTree, so it is already there when the object wakes.
struct Spawner : Behaviour {
    BF_BEHAVIOUR(Spawner)
    Recorder* made = nullptr;
    void update() override {
        if (made) return;
        GameObject* o = scene().create("late");
        made = o->add<Recorder>();
        scene().awakeTree(o);
    }
};
// The value of stage tells how far the sequence got: 1 while it waits, 2 once the second has
// passed.
struct Staged : Behaviour {
    BF_BEHAVIOUR(Staged)
    int stage = 0;
    Sequence run() {
        stage = 1;
        co_await wait(1.0);
        stage = 2;
    }
};
// Kept outside Doomed because the test reads it after the object is gone, when a member could no
// longer be read. The test sets it to zero first.
int reached = 0;
struct Doomed : Behaviour {
    BF_BEHAVIOUR(Doomed)
    Sequence run() {
        co_await wait(0.5);
        ++reached;
    }
};

TEST(Scene, FrameRunsStartsUpdatesLateGuiThenRemovals) {
    test::World w;
    // Declared after the world, so it is destroyed first. That works because "a" writes its last
    // note during the step; a recorder still alive at the end of the test would need its journal
    // declared before the world.
    std::vector<std::string> j;
    GameObject* a = w.object("a");
    a->add<Recorder>(&j);
    w.wake(a);
    // Asked for before the frame begins, yet the object still gets its whole frame, with destroy
    // as the last entry.
    w.scene().remove(a);
    w.step();
    EXPECT_EQ(j, (std::vector<std::string>{"a.awake", "a.start", "a.update", "a.late", "a.gui", "a.destroy"}));
}

TEST(Scene, RemovedObjectStaysLiveUntilTheFrameEnds) {
    test::World w;
    GameObject* victim = w.object("victim");
    ObjectRef ref(victim);
    GameObject* r = w.object("remover");
    auto* rem = r->add<Remover>();
    rem->target = ref;
    w.wake(r);
    w.step();
    EXPECT_TRUE(rem->sawLiveAfterRemove);
    EXPECT_FALSE(ref.live());
    EXPECT_EQ(w.scene().find("victim"), nullptr);
}

TEST(Scene, DelayedRemovalWaitsInScaledTime) {
    test::World w;
    GameObject* o = w.object("o");
    ObjectRef ref(o);
    w.scene().remove(o, 1.0f);
    w.step(49);  // 0.98 s
    EXPECT_TRUE(ref.live());
    // One step more would land on 1.00 s, where rounding could decide either way; two reach 1.02
    // s, clearly past the delay.
    w.step(2);
    EXPECT_FALSE(ref.live());
}

TEST(Scene, SwitchedOffOrInactiveGetNoUpdate) {
    test::World w;
    GameObject* off = w.object("off");
    auto* r1 = off->add<Recorder>();
    // The two recorders are held back in different ways: this one is switched off itself, while
    // the child's is on but sits under an inactive parent.
    r1->setEnabled(false);
    GameObject* parent = w.object("parent");
    GameObject* child = w.scene().create("child", parent);
    auto* r2 = child->add<Recorder>();
    parent->setActive(false);
    w.wake(off);
    w.wake(parent);
    w.step(3);
    EXPECT_EQ(r1->updates, 0);
    EXPECT_EQ(r2->updates, 0);
    parent->setActive(true);
    r1->setEnabled(true);
    w.step(2);
    // Two steps give two updates, so the first frame after switching on already includes one and
    // starting costs no frame.
    EXPECT_EQ(r1->updates, 2);
    EXPECT_EQ(r2->updates, 2);
}

TEST(Scene, ObjectsAddedDuringAPassStartNextFrame) {
    test::World w;
    GameObject* s = w.object("s");
    auto* sp = s->add<Spawner>();
    w.wake(s);
    w.step();
    ASSERT_NE(sp->made, nullptr);
    // The new object is awake but gets no update in the frame that made it; the next frame brings
    // the first.
    EXPECT_EQ(sp->made->updates, 0);
    w.step();
    EXPECT_EQ(sp->made->updates, 1);
}

// Switches a waiting behaviour on from its own start.
struct Waker : Behaviour {
    BF_BEHAVIOUR(Waker)
    Behaviour* wake = nullptr;
    // A behaviour switched on here can join the current pass only if its turn in the queue is
    // still to come. The test below tries both cases.
    void start() override {
        if (wake) wake->setEnabled(true);
    }
};

// Behaviours that cannot start yet (hidden, switched off) wait; they start
// in creation order once they can, however many others come and go meanwhile,
// and one switched on by a start earlier in the same pass starts in it too.
TEST(Scene, WaitingBehavioursStartInCreationOrderOnceTheyCan) {
    std::vector<std::string> journal;  // outlives the world: removals at its end write to it
    test::World w;
    // Only builds the object; the caller wakes it. That leaves time to hide it or switch its
    // recorder off before it could start.
    auto make = [&](const char* name) {
        GameObject* o = w.object(name);
        o->add<Recorder>(&journal);
        return o;
    };
    GameObject* hidden = make("hidden");
    GameObject* off = make("off");
    GameObject* later = make("later");
    hidden->setActive(false);
    off->get<Recorder>()->setEnabled(false);
    later->get<Recorder>()->setEnabled(false);
    for (GameObject* o : {hidden, off, later}) w.wake(o);
    GameObject* waker = w.object("waker");
    waker->add<Waker>()->wake = later->get<Recorder>();
    w.wake(waker);
    // Picks the start entries out of everything noted since the journal was last cleared, so the
    // lists grow from one check to the next.
    auto starts = [&] {
        std::vector<std::string> s;
        for (const auto& e : journal)
            if (e.ends_with(".start")) s.push_back(e);
        return s;
    };
    w.step();
    // The waker's start switched on a behaviour queued before it: next pass.
    EXPECT_EQ(starts(), std::vector<std::string>{});
    // Three newcomers join the queue behind the waiting ones, so the expected order shows that
    // waiting does not cost a behaviour its place.
    for (int i = 0; i < 3; ++i) w.wake(make(("spawn" + std::to_string(i)).c_str()));
    // Switched on in the reverse of creation order; "hidden" must still start before "off".
    off->get<Recorder>()->setEnabled(true);
    hidden->setActive(true);
    w.step();
    EXPECT_EQ(starts(), (std::vector<std::string>{"hidden.start", "off.start", "later.start", "spawn0.start",
                                                  "spawn1.start", "spawn2.start"}));

    // Queued after the waker, the woken one starts in the waker's own pass.
    journal.clear();
    GameObject* waker2 = w.object("waker2");
    auto* wk = waker2->add<Waker>();
    GameObject* after = make("after");
    after->get<Recorder>()->setEnabled(false);
    wk->wake = after->get<Recorder>();
    w.wake(waker2);
    // Woken after waker2, which puts it later in the queue. The waker has no Recorder, so the only
    // start noted is that of "after".
    w.wake(after);
    w.step();
    EXPECT_EQ(starts(), std::vector<std::string>{"after.start"});
}

// A behaviour that starts late steps in its attach place, not after the others.
TEST(Scene, LateStartersStepInTheOrderTheyWereAttached) {
    std::vector<std::string> journal;  // outlives the world: removals at its end write to it
    test::World w;
    std::vector<GameObject*> objects;
    for (const char* name : {"a", "b", "c", "d"}) {
        GameObject* o = w.object(name);
        o->add<Recorder>(&journal);
        objects.push_back(o);
    }
    // Holds back "a" and "c", so "b" and "d" start a frame earlier. Stepping in start order would
    // then give b, d, a, c, not the a, b, c, d expected below.
    objects[0]->setActive(false);
    objects[2]->get<Recorder>()->setEnabled(false);
    for (GameObject* o : objects) w.wake(o);
    w.step();
    objects[2]->get<Recorder>()->setEnabled(true);
    objects[0]->setActive(true);
    // Drops the first frame's entries, in which only "b" and "d" were stepped.
    journal.clear();
    w.step();
    std::vector<std::string> updates, lates;
    for (const auto& e : journal) {
        if (e.ends_with(".update")) updates.push_back(e);
        if (e.ends_with(".late")) lates.push_back(e);
    }
    EXPECT_EQ(updates, (std::vector<std::string>{"a.update", "b.update", "c.update", "d.update"}));
    EXPECT_EQ(lates, (std::vector<std::string>{"a.late", "b.late", "c.late", "d.late"}));
}

TEST(Scene, TagSearchKeepsCreationOrderAndFollowsTagChanges) {
    test::World w;
    GameObject* a = w.object("a");
    GameObject* b = w.object("b");
    GameObject* c = w.object("c");
    // Tagged before "a" though created after it, so a result in tagging order would be c, a.
    c->setTag("Enemy");
    a->setTag("Enemy");
    b->setTag("Knight");
    EXPECT_EQ(w.scene().findWithTag("Enemy"), (std::vector<GameObject*>{a, c}));
    // The change moves "b" from one tag to the other, and it lands between "a" and "c" by its
    // creation place, not at the end.
    b->setTag("Enemy");
    EXPECT_EQ(w.scene().findWithTag("Enemy"), (std::vector<GameObject*>{a, b, c}));
    b->setActive(false);  // searches see active objects only
    EXPECT_EQ(w.scene().countWithTag("Enemy"), 2u);
    w.scene().remove(a);
    w.step();
    // With "a" removed and "b" inactive, only "c" is left to find.
    EXPECT_EQ(w.scene().findWithTag("Enemy"), (std::vector<GameObject*>{c}));
    EXPECT_TRUE(w.scene().findWithTag("Knight").empty());
}

TEST(Scene, HierarchySearchesAndRemovalTakeChildren) {
    test::World w;
    GameObject* root = w.object("root");
    GameObject* a = w.scene().create("a", root);
    GameObject* b = w.scene().create("b", a);
    b->add<Recorder>();
    EXPECT_EQ(root->child("a"), a);
    EXPECT_EQ(root->child("b"), nullptr);  // direct children only
    EXPECT_EQ(root->findInChildren("b"), b);
    EXPECT_EQ(root->firstChild(), a);
    EXPECT_EQ(root->getInChildren<Recorder>(), b->get<Recorder>());
    // Taken before the removal, because the plain pointer must not be used once the object is
    // gone. It refers to the grandchild, so the check reaches two levels below the removed root.
    ObjectRef rb(b);
    w.scene().remove(root);
    w.step();
    EXPECT_FALSE(rb.live());
}

TEST(Transform, WorldAndLocalPoseThroughParents) {
    test::World w;
    GameObject* p = w.object("p", {10, 0, 0});
    p->setRotation(Quat::euler(0, 90, 0));
    p->setLocalScale({2, 2, 2});
    GameObject* c = w.scene().create("c", p);
    c->setLocalPosition({0, 0, 1});
    Vec3 pos = c->position();
    EXPECT_NEAR(pos.x, 12, 1e-4);  // +z of a parent turned 90 degrees is +x, scaled by 2
    EXPECT_NEAR(pos.z, 0, 1e-4);
    c->setPosition({10, 0, -4});
    // The child is 4 behind the parent along world z. Undoing the 90 degree turn makes that 4
    // along local x, and dividing by the scale of 2 gives 2.
    EXPECT_NEAR(c->localPosition().x, 2, 1e-4);
}

// Moving a parent again while its children are still unread skips them;
// whatever was read in between, every descendant, and the tag grid of a
// tagged one, ends where the last move put it.
TEST(Transform, DescendantsFollowEveryMoveReadOrUnreadInBetween) {
    test::World w;
    GameObject* root = w.object("root", {0, 0, 0});
    GameObject* child = w.scene().create("child", root);
    child->setLocalPosition({1, 0, 0});
    GameObject* grandchild = w.scene().create("grandchild", child);
    grandchild->setLocalPosition({0, 0, 1});
    grandchild->setTag("Enemy");
    GameObject* far = w.object("far", {100, 0, 100});
    far->setTag("Enemy");
    // Fetches the grid anew on each call, so the answer reflects moves made since the last one.
    // The grid gives an index, which object() turns into the object.
    auto nearestEnemy = [&](Vec3 p) {
        const TagGrid& g = w.scene().tagGrid("Enemy");
        return g.object(g.nearest(p));
    };
    // One move of the root and the reads that come between it and the checks. With turn set, the
    // root changes twice before a child is read.
    struct Step {
        Vec3 rootAt;
        bool readRoot, readChild, readGrandchild, readGrid, turn;
    };
    const Step steps[] = {
        {{5, 0, 0}, false, false, false, false, false},  {{10, 0, 0}, false, false, false, false, false},
        {{20, 0, 0}, true, false, false, false, false},   {{30, 0, 0}, true, false, false, false, true},
        {{40, 0, 0}, false, true, false, false, false},   {{50, 0, 0}, true, false, false, true, false},
        {{60, 0, 0}, false, false, true, false, true},    {{70, 0, 0}, true, true, true, true, false},
        {{80, 0, 0}, true, false, false, true, false},    {{-50, 0, 0}, false, false, false, false, false},
    };
    for (const Step& s : steps) {
        root->setPosition(s.rootAt);
        // Turns add up over the rows: 90 degrees after the first, 180 after the second.
        if (s.turn) root->setRotation(root->rotation() * Quat::euler(0, 90, 0));
        if (s.readRoot) (void)root->position();
        if (s.readChild) (void)child->position();
        if (s.readGrandchild) (void)grandchild->position();
        if (s.readGrid) (void)nearestEnemy({0, 0, 0});
        // The two local offsets add up to (1, 0, 1), which turns with the root. At x = 30, after
        // the first quarter turn, it becomes (1, 0, -1), so the grandchild is expected at (31, 0,
        // -1).
        const Vec3 expected = root->rotation() * Vec3{1, 0, 1} + s.rootAt;
        EXPECT_NEAR(distance(grandchild->position(), expected), 0, 1e-4) << "root at x = " << s.rootAt.x;
        EXPECT_EQ(nearestEnemy(s.rootAt), grandchild) << "root at x = " << s.rootAt.x;
        // The far enemy never moves and stays nearest to this point, which shows that the grid
        // still tells the two apart.
        EXPECT_EQ(nearestEnemy({100, 0, 101}), far);
    }
    // A child put under a parent whose children were all unread follows it too.
    root->setPosition({0, 0, 0});
    GameObject* late = w.object("late", {3, 0, 3});
    // With true the object keeps its place in the world. The root is turned by 180 degrees at this
    // point, so keeping (3, 0, 3) as a local offset would have put it at (-3, 0, -3).
    late->setParent(root, true);
    (void)late->position();
    root->setPosition({0, 0, 10});
    EXPECT_NEAR(distance(late->position(), Vec3{3, 0, 13}), 0, 1e-4);
}

TEST(Transform, EulerAnglesStayBetween0And360) {
    test::World w;
    GameObject* o = w.object("o");
    o->setRotation(Quat::euler(0, -90, 0));
    EXPECT_NEAR(o->eulerAngles().y, 270, 1e-3);
    o->lookAt({-1, 0, 0});
    EXPECT_NEAR(o->eulerAngles().y, 270, 1e-3);
    o->rotateAroundUp(100);
    // 270 plus 100 is 370, which must read as 10.
    EXPECT_NEAR(o->eulerAngles().y, 10, 1e-3);
    o->translate({0, 0, 2});  // along its own forward
    EXPECT_NEAR(o->position().x, 2 * std::sin(10 * 3.14159265f / 180), 1e-3);
}

TEST(Sequences, WaitInScaledTimeAndStopAtTimeScaleZero) {
    test::World w;
    GameObject* o = w.object("o");
    auto* s = o->add<Staged>();
    w.wake(o);
    s->startSequence(s->run());
    // The sequence runs up to its first wait inside startSequence, before any step.
    EXPECT_EQ(s->stage, 1);
    // Half of the one second wait passes here, 25 steps of 0.02 s. The 200 steps at time scale
    // zero must add nothing, and the last 26 bring the total to 1.02 s.
    w.step(25);
    w.engine().setTimeScale(0);
    w.step(200);
    EXPECT_EQ(s->stage, 1);
    w.engine().setTimeScale(1);
    w.step(26);
    EXPECT_EQ(s->stage, 2);
}

TEST(Sequences, EndWithTheirObject) {
    test::World w;
    reached = 0;
    GameObject* o = w.object("o");
    auto* s = o->add<Doomed>();
    w.wake(o);
    s->startSequence(s->run());
    w.scene().remove(o);
    // Sixty steps are 1.2 s, well past the 0.5 s wait, so a sequence that outlived its object
    // would have counted by then.
    w.step(60);
    EXPECT_EQ(reached, 0);
}

TEST(Sequences, RepeatingTimerFirstAfterDelayThenEveryInterval) {
    test::World w;
    GameObject* o = w.object("o");
    auto* r = o->add<Recorder>();
    w.wake(o);
    std::vector<double> calls;
    r->invokeRepeating([&] { calls.push_back(w.engine().time().time); }, 1.0f, 0.5f);
    // Calls are due at 1.0, 1.5 and 2.0 s, and the next only at 2.5. The tolerance is just over
    // one step of 0.02 s, since a timer can fire only when a frame comes round.
    w.run(2.05);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_NEAR(calls[0], 1.0, 0.021);
    EXPECT_NEAR(calls[1], 1.5, 0.021);
    EXPECT_NEAR(calls[2], 2.0, 0.021);
}

TEST(SceneLoading, UnknownIndexIsLoggedAndTheSceneGoesOn) {
    test::World w;
    GameObject* keep = w.object("keep");
    w.engine().loadScene(99);
    w.step();
    EXPECT_TRUE(log::contains("no scene with build index 99"));
    // Comparing pointers shows that the same object is still there, not a new one with the same
    // name.
    EXPECT_EQ(w.scene().find("keep"), keep);
    // The immediate form also reports the unknown index through its return value.
    EXPECT_FALSE(w.engine().loadSceneNow(98));
}

}  // namespace
}  // namespace bf

namespace bf {
namespace {

struct EnableWatcher : Behaviour {
    BF_BEHAVIOUR(EnableWatcher)
    std::vector<bool> calls;
    void onEnableChanged(bool on) override { calls.push_back(on); }
};

TEST(Scene, HidingAnObjectTellsItsAndItsChildrensBehaviours) {
    test::World w;
    GameObject* p = w.object("p");
    GameObject* c = w.scene().create("c", p);
    auto* pw = p->add<EnableWatcher>();
    auto* cw = c->add<EnableWatcher>();
    w.wake(p);
    // Only the parent is switched, so what the child's watcher records has come down from above.
    // The lists hold just these two changes, so waking the objects makes no call.
    p->setActive(false);
    p->setActive(true);
    EXPECT_EQ(pw->calls, (std::vector<bool>{false, true}));
    EXPECT_EQ(cw->calls, (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace bf

namespace bf {
namespace {

// A wait begun in a per-frame step counts from that frame's time.
struct WaitsInUpdate : Behaviour {
    BF_BEHAVIOUR(WaitsInUpdate)
    double begun = -1, ended = -1;
    Sequence run() {
        begun = engine().time().time;
        co_await wait(0.5);
        ended = engine().time().time;
    }
    void update() override {
        // Starting the sequence runs it to its wait at once, so begun holds the time of this very
        // frame.
        if (begun < 0 && engine().time().frameCount == 3) startSequence(run());
    }
};

TEST(Sequences, WaitStartedInAStepLastsItsFullTime) {
    test::World w;
    GameObject* o = w.object("o");
    auto* s = o->add<WaitsInUpdate>();
    w.wake(o);
    w.step(60);
    ASSERT_GE(s->ended, 0);
    // A wait counted from the frame before would end one step early, at about 0.48 s, and fail
    // here. The upper bound allows less than one step of delay.
    EXPECT_GE(s->ended - s->begun, 0.5 - 1e-6);
    EXPECT_LT(s->ended - s->begun, 0.5 + 0.02);
}

}  // namespace
}  // namespace bf

/*
 * Folds the units, then the castles, then the gold of a battle into one 64-bit number. The objects
 * are fed in tag by tag in the order findWithTag returns them, so the same objects in another
 * order give another hash. Adding, dropping or reordering a field changes the results, so hashes
 * made before and after such a change cannot be compared.
 */
#include "shared/state_hash.h"

#include <cstring>
#include <vector>

#include "battle/castle.h"
#include "battle/character.h"
#include "battle/character_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "shared/tags.h"

namespace bf {

namespace {

// FNV-1a over the exact bit patterns: a difference in the last bit counts.
struct Hasher {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    void f(float v) {
        // Copying the bits avoids rounding and also means that 0.0 and -0.0 hash differently.
        uint32_t u;
        std::memcpy(&u, &v, sizeof u);
        bytes(&u, sizeof u);
    }
    void u64(uint64_t v) { bytes(&v, sizeof v); }
    void i32(int v) { bytes(&v, sizeof v); }
    void vec(Vec3 v) { f(v.x); f(v.y); f(v.z); }
    void quat(Quat q) { f(q.x); f(q.y); f(q.z); f(q.w); }
};

}  // namespace

uint64_t battleStateHash(Scene& scene) {
    Hasher h;
    std::vector<GameObject*> found;
    for (const char* tag : {tags::kKnight, tags::kEnemy, tags::kPlayer1Unit, tags::kPlayer2Unit}) {
        found.clear();
        scene.findWithTag(tag, found);
        // The count marks where a group ends: a unit that moves from one tag to the next changes
        // the hash even if its own data stays the same.
        h.u64(found.size());
        for (GameObject* o : found) {
            h.u64(o->serial());
            h.vec(o->position());
            h.quat(o->rotation());
            if (auto* c = o->get<Character>()) {
                h.f(c->lives);
                GameObject* t = c->currentTarget.get();
                // A unit without a target still adds a value, 0, so the number of hashed bytes
                // does not depend on it.
                h.u64(t ? t->serial() : 0);
            }
        }
    }
    for (const char* tag : {tags::kPlayerCastle, tags::kEnemyCastle, tags::kPlayer1Castle, tags::kPlayer2Castle}) {
        found.clear();
        scene.findWithTag(tag, found);
        h.u64(found.size());
        for (GameObject* o : found) {
            h.u64(o->serial());
            if (auto* c = o->get<Castle>()) h.f(c->lives);
        }
    }
    h.i32(CharacterManager::gold);
    return h.h;
}

}  // namespace bf

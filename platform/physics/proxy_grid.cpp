/*
 * Keeps a copy of each collider's box in one of many lists and has the proxy remember where it
 * lies through `filed` and `slot`. listFor() picks the list from the box alone; file() then moves
 * the entry there, or rewrites it in place through refresh(). Queries see these copies, so a
 * changed box counts only after one of the two.
 */
#include "platform/physics/proxy_grid.h"

#include "platform/physics/physics_internal.h"

namespace bf::phys {

uint32_t ProxyGrid::listFor(const btVector3& lo, const btVector3& hi) {
    const btVector3 half = (hi - lo) * 0.5f;
    // Also a box that is not a number: it meets nothing, wherever it is kept.
    if (!(half.x() <= kCell * 0.5f && half.z() <= kCell * 0.5f)) return kWide;
    const btVector3 centre = (lo + hi) * 0.5f;
    // A centre at x = 9, z = -3 is cell (2, -1); -1 wraps to 127, giving list 2 + 127 * 128 =
    // 16258.
    return listAt(cellOf(centre.x()), cellOf(centre.z()));
}

float ProxyGrid::reachOf(const Proxy& p) {
    if (p.list == kWide) return 0;
    const btVector3 half = (p.boxMax - p.boxMin) * 0.5f;
    return std::max(half.x(), half.z());
}

ProxyGrid::Entry ProxyGrid::entryOf(Proxy& p) {
    return {{p.boxMin.x(), p.boxMin.y(), p.boxMin.z()}, {p.boxMax.x(), p.boxMax.y(), p.boxMax.z()}, &p};
}

void ProxyGrid::refresh(Proxy& p) { list(p.filed)[p.slot] = entryOf(p); }

void ProxyGrid::file(Proxy& p) {
    // Comes before the early return because a box can grow without changing list.
    widen(reachOf(p));
    if (p.filed == p.list) return refresh(p);
    if (p.filed != kNowhere) erase(p);
    std::vector<Entry>& into = list(p.list);
    p.filed = p.list;
    p.slot = static_cast<uint32_t>(into.size());
    into.push_back(entryOf(p));
    ++count_;
}

void ProxyGrid::erase(Proxy& p) {
    if (p.filed == kNowhere) return;
    std::vector<Entry>& from = list(p.filed);
    from[p.slot] = from.back();
    // The last entry fills the gap, so its proxy must learn the new slot; if p itself was last,
    // this changes nothing.
    from[p.slot].proxy->slot = p.slot;
    from.pop_back();
    p.filed = kNowhere;
    --count_;
}

bool ProxyGrid::bounds(btVector3& lo, btVector3& hi) const {
    bool any = false;
    auto add = [&](const Entry& e) {
        // One infinite or NaN coordinate spoils the sum, so a runaway box cannot stretch the
        // union.
        if (!std::isfinite(e.lo[0] + e.lo[1] + e.lo[2] + e.hi[0] + e.hi[1] + e.hi[2])) return;
        const btVector3 a(e.lo[0], e.lo[1], e.lo[2]), b(e.hi[0], e.hi[1], e.hi[2]);
        if (!any) {
            lo = a;
            hi = b;
            any = true;
        } else {
            lo.setMin(a);
            hi.setMax(b);
        }
    };
    for (const Entry& e : wide_) add(e);
    for (const auto& cell : cells_)
        for (const Entry& e : cell) add(e);
    return any;
}

}  // namespace bf::phys

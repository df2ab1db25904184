#include "platform/physics/proxy_grid.h"

#include "platform/physics/physics_internal.h"

namespace bf::phys {

uint32_t ProxyGrid::listFor(const btVector3& lo, const btVector3& hi) {
    const btVector3 half = (hi - lo) * 0.5f;
    // Also a box that is not a number: it meets nothing, wherever it is kept.
    if (!(half.x() <= kCell * 0.5f && half.z() <= kCell * 0.5f)) return kWide;
    const btVector3 centre = (lo + hi) * 0.5f;
    return listAt(cellOf(centre.x()), cellOf(centre.z()));
}

float ProxyGrid::reachOf(const Proxy& p) {
    if (p.list == kWide) return 0;
    const btVector3 half = (p.boxMax - p.boxMin) * 0.5f;
    return std::max(half.x(), half.z());
}

void ProxyGrid::file(Proxy& p) {
    widen(reachOf(p));
    if (p.filed == p.list) return;
    if (p.filed != kNowhere) erase(p);
    std::vector<Proxy*>& into = list(p.list);
    p.filed = p.list;
    p.slot = static_cast<uint32_t>(into.size());
    into.push_back(&p);
    ++count_;
}

void ProxyGrid::erase(Proxy& p) {
    if (p.filed == kNowhere) return;
    std::vector<Proxy*>& from = list(p.filed);
    Proxy* last = from.back();
    from[p.slot] = last;
    last->slot = p.slot;
    from.pop_back();
    p.filed = kNowhere;
    --count_;
}

bool ProxyGrid::bounds(btVector3& lo, btVector3& hi) const {
    bool any = false;
    auto add = [&](const Proxy& p) {
        if (!std::isfinite(p.boxMin.x() + p.boxMin.y() + p.boxMin.z() + p.boxMax.x() + p.boxMax.y() + p.boxMax.z()))
            return;
        if (!any) {
            lo = p.boxMin;
            hi = p.boxMax;
            any = true;
        } else {
            lo.setMin(p.boxMin);
            hi.setMax(p.boxMax);
        }
    };
    for (const Proxy* p : wide_) add(*p);
    for (const auto& cell : cells_)
        for (const Proxy* p : cell) add(*p);
    return any;
}

}  // namespace bf::phys

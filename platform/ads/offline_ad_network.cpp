/*
 * Plays the part of an ad network using creatives from a local JSON file. A create call makes an
 * AdState that the returned handle owns and the network only watches. A load or show, or a tap
 * seen by the frame, puts an answer on a queue with a due time. The frame call advances the clock,
 * handles the press, then dispatches what is due, which changes the ad's phase and calls the
 * handlers. Drawing and pointer queries read those same phases, so nothing loads or times out
 * unless frames run.
 */
#include "platform/ads/offline_ad_network.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"

namespace bf {

namespace {

// Screen size at which 1 dp is 1 pixel; the UI canvases use the same.
constexpr float kReferenceHeight = 720;
constexpr float kCloseSize = 48;   // dp
constexpr float kCloseMargin = 8;  // dp
constexpr double kDefaultLoadDelay = 0.5;

struct Creative {
    std::string title, text, action;
    Color background{1, 1, 1, 1};
    Color titleColor{0, 0, 0, 1};
    Color textColor{0.2f, 0.2f, 0.2f, 1};
    Color accent{0.2f, 0.5f, 1, 1};
};

// A load goes from Idle to Loading and ends in Loaded or Failed. Only interstitials go on to
// Showing and then Used; a tapped banner stays Loaded. Destroying an ad puts it back to Idle.
enum class Phase { Idle, Loading, Loaded, Failed, Showing, Used };
enum class Event { Loaded, FailedToLoad, Opening, Closed, LeavingApplication };

// What the network knows of one ad; owned by the ad's handle, so it goes
// away with the handle and the network only watches it.
struct AdState {
    AdView::Kind kind = AdView::Kind::Banner;
    std::string unitId;
    AdSize size;
    AdPosition position = AdPosition::TopLeft;
    Phase phase = Phase::Idle;
    bool destroyed = false;
    // Raised by every load request and copied into each queued answer. If a second load starts
    // before the first is answered, the first answer carries 1 while this is 2, so it is dropped
    // and the handlers hear one result.
    uint64_t load = 0;  // which load a pending answer belongs to
    Creative creative;
    // Points into the handle, which also holds the lasting reference to this state, so reach it
    // only after locking the state.
    AdEvents* events = nullptr;  // the handle's own
};

constexpr double kMaxLoadDelay = 600;

// Accepts three or four numbers from 0 to 1; with three, alpha stays 1. The target is written only
// after every component has passed, so a refused color leaves it as it was.
bool readColor(const nlohmann::json& j, Color& c) {
    if (!j.is_array() || j.size() < 3 || j.size() > 4) return false;
    float f[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        // Checked as a double: one too large for a float does not convert.
        if (!j[i].is_number() || !(j[i].get<double>() >= 0 && j[i].get<double>() <= 1)) return false;
        f[i] = static_cast<float>(j[i].get<double>());
    }
    c = {f[0], f[1], f[2], f[3]};
    return true;
}

}  // namespace

// Looks only at the end of the id: the last '/', the last '-' before it, and a run of digits on
// each side. In "ca-app-pub-12/34" the dash is at 10 and the slash at 13, so "12" and "34" are
// checked. The prefix may be any text but not empty. An application id, with '~' in place of '/',
// is refused.
bool validAdUnitId(const std::string& id) {
    auto slash = id.rfind('/');
    auto dash = id.rfind('-', slash);
    if (slash == std::string::npos || dash == std::string::npos || dash == 0) return false;
    auto digits = [&](size_t from, size_t to) {
        // An empty run is refused, so "x-/5" and "x-5/" both fail.
        if (from >= to) return false;
        for (size_t i = from; i < to; ++i)
            if (!std::isdigit(static_cast<unsigned char>(id[i]))) return false;
        return true;
    };
    return digits(dash + 1, slash) && digits(slash + 1, id.size());
}

// Held by a shared pointer so that ad handles can keep weak ones and notice when the network is
// gone.
struct OfflineAdNetwork::Impl {
    bool enabled = true;
    std::string file;
    // Set on the first attempt, even a failed one, so the file is read at most once.
    bool parsed = false;
    std::string problem;  // why the file serves nothing
    std::vector<Creative> banners, interstitials;
    // Running counters, reduced modulo the pool size when a creative is picked.
    size_t nextBanner = 0, nextInterstitial = 0;
    double loadDelay = kDefaultLoadDelay;

    double clock = 0;  // real seconds of frames seen
    std::string appId;
    // Only recorded for the accessor; loads do not depend on it.
    bool initialized = false;
    // The order matters: later banners are drawn over earlier ones, so taps search from the back.
    std::vector<std::weak_ptr<AdState>> ads;  // creation order
    struct Pending {
        double due;
        std::weak_ptr<AdState> ad;
        uint64_t load;
        Event event;
        std::string message;
        Creative creative;
    };
    // Kept in posting order, not sorted by due time.
    std::vector<Pending> queue;
    float screenW = 1280, screenH = 720;
    bool pointerTaken = false;  // a press that began on an ad, until its release

    void parse();
    std::vector<Creative> readCreatives(const nlohmann::json& doc, const char* key);
    void requestLoad(const std::shared_ptr<AdState>& st);
    void post(const std::shared_ptr<AdState>& st, Event e, double delay, std::string message = {}, Creative c = {});
    void dispatch(const Pending& p);
    Rect rectOf(const AdState& st) const;
    Rect closeRect() const;
    std::shared_ptr<AdState> showingInterstitial() const;
};

// Fills both pools and the delay. An unreadable file or a wrong top level sets the problem text,
// which later failures quote; a missing list is no problem here and just leaves its pool empty.
void OfflineAdNetwork::Impl::parse() {
    parsed = true;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        problem = file + " cannot be read";
    } else {
        std::stringstream ss;
        ss << in.rdbuf();
        // With exceptions off, bad syntax gives a discarded value, which the next test catches.
        auto doc = nlohmann::json::parse(ss.str(), nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) {
            problem = file + " is not a JSON object";
        } else {
            if (doc.contains("loadDelay")) {
                // A value that is not a number becomes -1, so it fails the same range test and the
                // delay in use is kept.
                const double d = doc["loadDelay"].is_number() ? doc["loadDelay"].get<double>() : -1;
                if (d >= 0 && d <= kMaxLoadDelay)
                    loadDelay = d;
                else
                    log::error("{}: \"loadDelay\" must be a number of seconds from 0 to {}; using {}", file,
                               kMaxLoadDelay, loadDelay);
            }
            banners = readCreatives(doc, "banners");
            interstitials = readCreatives(doc, "interstitials");
        }
    }
    if (!problem.empty()) log::error("{}; house ads are off", problem);
}

// A bad entry costs only itself: it is logged with its index and the rest are still read. The
// order in the file becomes the order of rotation.
std::vector<Creative> OfflineAdNetwork::Impl::readCreatives(const nlohmann::json& doc, const char* key) {
    std::vector<Creative> out;
    if (!doc.contains(key)) return out;
    const auto& list = doc[key];
    if (!list.is_array()) {
        log::error("{}: \"{}\" must be a list of ads", file, key);
        return out;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& e = list[i];
        std::string where = file + ": " + key + "[" + std::to_string(i) + "]";
        if (!e.is_object() || !e.contains("title") || !e["title"].is_string()) {
            log::error("{}: needs a \"title\" text; skipped", where);
            continue;
        }
        Creative c;
        bool ok = true;
        for (auto& [k, v] : e.items()) {
            if (k == "title" || k == "text" || k == "action") {
                if (!v.is_string()) ok = false;
                else (k == "title" ? c.title : k == "text" ? c.text : c.action) = v.get<std::string>();
            } else if (k == "background") ok = readColor(v, c.background);
            else if (k == "titleColor") ok = readColor(v, c.titleColor);
            else if (k == "textColor") ok = readColor(v, c.textColor);
            else if (k == "accent") ok = readColor(v, c.accent);
            else ok = false;
            // Stop at the first bad key, because a valid color after it would set the flag back to
            // true.
            if (!ok) break;
        }
        if (!ok) {
            log::error("{}: bad or unknown entry; skipped", where);
            continue;
        }
        out.push_back(std::move(c));
    }
    return out;
}

// The due time counts from the clock, which moves only in the frame call. With delay 0, an answer
// posted by the pointer code goes out in that same frame, while one posted from a handler or
// between frames waits for the next. The queue holds the ad weakly, so a pending answer does not
// keep it alive.
void OfflineAdNetwork::Impl::post(const std::shared_ptr<AdState>& st, Event e, double delay, std::string message,
                                  Creative c) {
    queue.push_back({clock + delay, st, st->load, e, std::move(message), std::move(c)});
}

// Refusals go through the queue as well, so the caller gets every result as an event. The load
// number is raised first, which makes older pending answers stale and marks the new one as
// current.
void OfflineAdNetwork::Impl::requestLoad(const std::shared_ptr<AdState>& st) {
    ++st->load;
    // A banner keeps showing its ad while the next one loads.
    if (st->phase != Phase::Loaded) st->phase = Phase::Loading;
    const bool banner = st->kind == AdView::Kind::Banner;
    // This refusal and the next come before the file is read, so they use the default delay unless
    // an earlier load has already parsed it.
    if (!enabled) return post(st, Event::FailedToLoad, loadDelay, "Ads are switched off (--no-ads)");
    if (!validAdUnitId(st->unitId)) return post(st, Event::FailedToLoad, loadDelay, "Invalid ad unit id '" + st->unitId + "'");
    if (!parsed) parse();
    auto& pool = banner ? banners : interstitials;
    if (pool.empty()) {
        std::string why = !problem.empty() ? problem : std::string("no house ") + (banner ? "banners" : "interstitials") + " in " + file;
        return post(st, Event::FailedToLoad, loadDelay, "No fill: " + why);
    }
    size_t& next = banner ? nextBanner : nextInterstitial;
    // Creatives take turns: with three in the pool, loads get 0, 1, 2, 0. The turn is used when
    // the load is requested, even if a newer load replaces it. The copy reaches the ad only when
    // the answer is dispatched.
    post(st, Event::Loaded, loadDelay, {}, pool[next++ % pool.size()]);
}

// Drops answers whose ad is gone, destroyed or loading anew. The phase changes before the handler
// runs, so a loaded handler can call show() at once and find the interstitial ready.
void OfflineAdNetwork::Impl::dispatch(const Pending& p) {
    auto st = p.ad.lock();
    if (!st || st->destroyed || p.load != st->load || !st->events) return;
    // A handler may replace or drop the ad: call copies.
    AdEvents ev = *st->events;
    switch (p.event) {
    case Event::Loaded:
        st->phase = Phase::Loaded;
        st->creative = p.creative;
        if (ev.onAdLoaded) ev.onAdLoaded();
        break;
    case Event::FailedToLoad:
        st->phase = Phase::Failed;
        if (ev.onAdFailedToLoad) ev.onAdFailedToLoad(p.message);
        break;
    case Event::Opening:
        if (ev.onAdOpening) ev.onAdOpening();
        break;
    case Event::Closed:
        if (ev.onAdClosed) ev.onAdClosed();
        break;
    case Event::LeavingApplication:
        if (ev.onAdLeavingApplication) ev.onAdLeavingApplication();
        break;
    }
}

// Scales by screen height alone, and y grows upward, so the top edge is the height minus the
// banner's. On a 2560 by 1440 screen the scale is 2: a 320 by 50 banner becomes 640 by 100, and at
// Top it sits at x 960, y 1340.
Rect OfflineAdNetwork::Impl::rectOf(const AdState& st) const {
    if (st.kind == AdView::Kind::Interstitial) return {0, 0, screenW, screenH};
    float k = screenH / kReferenceHeight;
    float w = static_cast<float>(st.size.width) * k, h = static_cast<float>(st.size.height) * k;
    float left = 0, mid = (screenW - w) * 0.5f, right = screenW - w;
    float top = screenH - h, centre = (screenH - h) * 0.5f, bottom = 0;
    switch (st.position) {
    case AdPosition::Top: return {mid, top, w, h};
    case AdPosition::Bottom: return {mid, bottom, w, h};
    case AdPosition::TopLeft: return {left, top, w, h};
    case AdPosition::TopRight: return {right, top, w, h};
    case AdPosition::BottomLeft: return {left, bottom, w, h};
    case AdPosition::BottomRight: return {right, bottom, w, h};
    case AdPosition::Center: return {mid, centre, w, h};
    }
    // Reached only by a value outside the enum, which is placed at the top left.
    return {left, top, w, h};
}

// Top right corner, inset by the margin. At 1280 by 720 the square starts at x 1224, y 664 and is
// 48 wide.
Rect OfflineAdNetwork::Impl::closeRect() const {
    float k = screenH / kReferenceHeight;
    float side = kCloseSize * k, margin = kCloseMargin * k;
    return {screenW - side - margin, screenH - side - margin, side, side};
}

// If several are showing, the newest wins. Drawing and tapping both ask here, so the one on screen
// is the one that gets the press.
std::shared_ptr<AdState> OfflineAdNetwork::Impl::showingInterstitial() const {
    for (auto it = ads.rbegin(); it != ads.rend(); ++it)
        if (auto st = it->lock(); st && !st->destroyed && st->phase == Phase::Showing) return st;
    return nullptr;
}

namespace {

class OfflineBanner : public BannerView {
public:
    OfflineBanner(std::weak_ptr<OfflineAdNetwork::Impl> net, std::shared_ptr<AdState> st)
        : net_(std::move(net)), st_(std::move(st)) {
        // The state needs this address to find the handlers, which the game may set at any time
        // after creation.
        st_->events = &events;
    }
    void loadAd(const AdRequest&) override {
        auto net = net_.lock();
        if (net && !st_->destroyed) net->requestLoad(st_);
    }
    // Final: the flag is never cleared, later loads are ignored and queued answers are dropped at
    // dispatch.
    void destroy() override {
        st_->destroyed = true;
        st_->phase = Phase::Idle;
    }
    bool destroyed() const override { return st_->destroyed; }
    bool loaded() const override { return !st_->destroyed && st_->phase == Phase::Loaded; }

private:
    std::weak_ptr<OfflineAdNetwork::Impl> net_;
    std::shared_ptr<AdState> st_;
};

class OfflineInterstitial : public InterstitialAd {
public:
    OfflineInterstitial(std::weak_ptr<OfflineAdNetwork::Impl> net, std::shared_ptr<AdState> st)
        : net_(std::move(net)), st_(std::move(st)) {
        st_->events = &events;
    }
    void loadAd(const AdRequest&) override {
        auto net = net_.lock();
        // A load while showing is ignored; it would move the phase to Loading and take the ad off
        // the screen.
        if (net && !st_->destroyed && st_->phase != Phase::Showing) net->requestLoad(st_);
    }
    bool isLoaded() const override { return !st_->destroyed && st_->phase == Phase::Loaded; }
    // The phase changes at once, so a second call finds the ad no longer loaded and does nothing.
    // The opening event follows from the frame call.
    void show() override {
        auto net = net_.lock();
        if (!net || !isLoaded()) return;
        st_->phase = Phase::Showing;
        net->post(st_, Event::Opening, 0);
    }
    void destroy() override {
        st_->destroyed = true;
        st_->phase = Phase::Idle;
    }
    bool destroyed() const override { return st_->destroyed; }

private:
    std::weak_ptr<OfflineAdNetwork::Impl> net_;
    std::shared_ptr<AdState> st_;
};

}  // namespace

// The file is not opened here; the first load that needs a creative reads it.
OfflineAdNetwork::OfflineAdNetwork(bool adsEnabled, std::string houseAdsFile) : impl_(std::make_shared<Impl>()) {
    impl_->enabled = adsEnabled;
    impl_->file = std::move(houseAdsFile);
}

OfflineAdNetwork::~OfflineAdNetwork() = default;

void OfflineAdNetwork::initialize(const std::string& appId) {
    impl_->appId = appId;
    impl_->initialized = true;
}

bool OfflineAdNetwork::initialized() const { return impl_->initialized; }
const std::string& OfflineAdNetwork::appId() const { return impl_->appId; }

std::shared_ptr<BannerView> OfflineAdNetwork::createBanner(const std::string& adUnitId, AdSize size,
                                                           AdPosition position) {
    auto st = std::make_shared<AdState>();
    st->kind = AdView::Kind::Banner;
    st->unitId = adUnitId;
    st->size = size;
    st->position = position;
    // Stored as a weak reference, so once this function returns the handle is the only owner.
    impl_->ads.push_back(st);
    return std::make_shared<OfflineBanner>(impl_, st);
}

std::shared_ptr<InterstitialAd> OfflineAdNetwork::createInterstitial(const std::string& adUnitId) {
    auto st = std::make_shared<AdState>();
    st->kind = AdView::Kind::Interstitial;
    st->unitId = adUnitId;
    impl_->ads.push_back(st);
    return std::make_shared<OfflineInterstitial>(impl_, st);
}

// The order matters: the clock moves first, then the press is handled, then due answers go out, so
// a tap is answered in the frame that saw it.
void OfflineAdNetwork::frame(Engine& engine, double unscaledDt) {
    Impl& n = *impl_;
    n.clock += unscaledDt;
    n.screenW = static_cast<float>(engine.screenWidth());
    n.screenH = static_cast<float>(engine.screenHeight());

    // The flag is kept in the frame of the release too and cleared in the one after, so the game
    // does not get the end of a press that an ad took.
    const Input& in = engine.input();
    // A press is the advertisement's from its start to its release; each
    // new press decides afresh.
    if (in.buttonPressed(PointerButton::Primary) ||
        (!in.button(PointerButton::Primary) && !in.buttonReleased(PointerButton::Primary)))
        n.pointerTaken = false;
    if (in.buttonPressed(PointerButton::Primary)) {
        Vec2 p = in.pointer();
        if (auto st = n.showingInterstitial()) {
            // Needed even though the ad covers the whole screen: the close control ends its
            // showing at once, and the rest of that press must still not reach what lies beneath.
            n.pointerTaken = true;
            if (n.closeRect().contains(p)) {
                st->phase = Phase::Used;
                n.post(st, Event::Closed, 0);
            } else {
                // The interstitial stays up; only the close control ends it.
                n.post(st, Event::LeavingApplication, 0);
            }
        } else {
            for (auto it = n.ads.rbegin(); it != n.ads.rend(); ++it) {
                auto st = it->lock();
                if (!st || st->destroyed || st->kind != AdView::Kind::Banner || st->phase != Phase::Loaded) continue;
                if (!n.rectOf(*st).contains(p)) continue;
                n.pointerTaken = true;
                // All three are due now and keep this order, so the handlers see a full visit
                // within one frame. The banner itself stays loaded.
                n.post(st, Event::Opening, 0);
                n.post(st, Event::LeavingApplication, 0);
                n.post(st, Event::Closed, 0);
                break;
            }
        }
    }

    // Answers due now, in the order they were posted; answers posted by the
    // handlers wait for a later frame.
    std::vector<Impl::Pending> due;
    // Waiting answers move to the front and due ones to the back, each group keeping its order.
    // The small tolerance lets an answer through when summed frame times fall a rounding error
    // short of its due time.
    auto split = std::stable_partition(n.queue.begin(), n.queue.end(),
                                       [&](const Impl::Pending& p) { return p.due > n.clock + 1e-9; });
    // Moved out before dispatching, because handlers may post and so grow the queue, which would
    // invalidate references into it.
    due.assign(std::make_move_iterator(split), std::make_move_iterator(n.queue.end()));
    n.queue.erase(split, n.queue.end());
    for (const auto& p : due) n.dispatch(p);

    // Forgets ads whose handles are gone. Ads destroyed but still held stay listed, so every
    // search checks the flag as well.
    std::erase_if(n.ads, [](const std::weak_ptr<AdState>& w) { return w.expired(); });
}

// Uses the screen size and press state of the latest frame call, and the same rectangles that are
// drawn.
bool OfflineAdNetwork::coversPointer(Vec2 p) const {
    const Impl& n = *impl_;
    if (n.pointerTaken || n.showingInterstitial()) return true;
    for (const auto& w : n.ads) {
        auto st = w.lock();
        if (st && !st->destroyed && st->kind == AdView::Kind::Banner && st->phase == Phase::Loaded &&
            n.rectOf(*st).contains(p))
            return true;
    }
    return false;
}

std::vector<AdView> OfflineAdNetwork::onScreen() const {
    const Impl& n = *impl_;
    std::vector<AdView> out;
    auto view = [&](const AdState& st) {
        AdView v;
        v.kind = st.kind;
        v.rect = n.rectOf(st);
        if (st.kind == AdView::Kind::Interstitial) v.closeRect = n.closeRect();
        v.title = st.creative.title;
        v.text = st.creative.text;
        v.action = st.creative.action;
        v.background = st.creative.background;
        v.titleColor = st.creative.titleColor;
        v.textColor = st.creative.textColor;
        v.accent = st.creative.accent;
        return v;
    };
    for (const auto& w : n.ads)
        if (auto st = w.lock(); st && !st->destroyed && st->kind == AdView::Kind::Banner && st->phase == Phase::Loaded)
            out.push_back(view(*st));
    if (auto st = n.showingInterstitial()) out.push_back(view(*st));
    return out;
}

// Counts banners not destroyed whose handle still exists, whether or not they have loaded.
int OfflineAdNetwork::liveBanners() const {
    int count = 0;
    for (const auto& w : impl_->ads)
        if (auto st = w.lock(); st && !st->destroyed && st->kind == AdView::Kind::Banner) ++count;
    return count;
}

int OfflineAdNetwork::liveInterstitials() const {
    int count = 0;
    for (const auto& w : impl_->ads)
        if (auto st = w.lock(); st && !st->destroyed && st->kind == AdView::Kind::Interstitial) ++count;
    return count;
}

}  // namespace bf

// The mutator linked into every JSON target: most byte-level mutations of
// a scene break its syntax and only test the parser's error path, so most
// of the time an input that parses is changed as a document instead: a
// number becomes an edge value, a string or a subtree is swapped for
// another one from the same file, an array element is repeated, a value is
// buried in nested arrays. The rest goes to libFuzzer's own mutations.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    using nlohmann::json;
    std::minstd_rand rng(seed);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    json doc = json::parse(data, data + size, nullptr, false);
    if (doc.is_discarded() || pick(6) == 0) return LLVMFuzzerMutate(data, size, maxSize);

    // Every value with its depth, walked without recursion: inputs may nest deeply.
    std::vector<std::pair<json*, size_t>> nodes, todo{{&doc, 0}};
    size_t deepest = 0;
    while (!todo.empty()) {
        auto [v, depth] = todo.back();
        todo.pop_back();
        nodes.emplace_back(v, depth);
        deepest = std::max(deepest, depth);
        if (v->is_structured())
            for (auto& child : *v) todo.emplace_back(&child, depth + 1);
    }
    // Copies and dump() recurse: a deeper document is left to byte mutations.
    if (deepest > 1500) return LLVMFuzzerMutate(data, size, maxSize);
    std::vector<json*> strings;
    for (auto& [v, d] : nodes)
        if (v->is_string()) strings.push_back(v);

    static const double kEdges[] = {0, -0.0, 1, -1, 0.5, 3.5e38, 1e39, -1e39, 1e300, -1e308, 1e20, -1e20,
                                    1e9, 2147483648.0, -2147483649.0, 4294967299.0, 1e-45, 65536};
    for (int step = 0, steps = 1 + static_cast<int>(pick(3)); step < steps; ++step) {
        json& v = *nodes[pick(nodes.size())].first;
        const bool wasStructured = v.is_structured();
        switch (pick(6)) {
        case 0:  // an edge value, or a number scaled
            if (v.is_number() && pick(3) == 0) v = v.get<double>() * (pick(2) ? -7.0 : 1e6);
            else v = kEdges[pick(std::size(kEdges))];
            break;
        case 1:  // a string from elsewhere in the file: names, tags, templates
            if (!strings.empty()) v = *strings[pick(strings.size())];
            break;
        case 2:  // a subtree from elsewhere (a copy: the source may hold v)
            v = json(*nodes[pick(nodes.size())].first);
            break;
        case 3:  // an element repeated
            if (v.is_array() && !v.empty()) v.push_back(json(v[pick(v.size())]));
            break;
        case 4:  // buried in nested arrays, well past the loader's nesting cap
            if (deepest < 500)
                for (size_t n = 1 + pick(pick(8) == 0 ? 1000 : 4); n > 0; --n) v = json::array({std::move(v)});
            break;
        default:  // another kind of value
            switch (pick(5)) {
            case 0: v = nullptr; break;
            case 1: v = !v.is_boolean() || !v.get<bool>(); break;
            case 2: v = json::object(); break;
            case 3: v = json::array(); break;
            default: v = static_cast<int64_t>(rng()) - 1000000; break;
            }
        }
        // Later steps pick from the pointers gathered before: only safe while
        // no container changed, so stop after an edit that touched one.
        if (wasStructured || v.is_structured()) break;
    }
    std::string out;
    try {
        out = doc.dump();
    } catch (const json::exception&) {  // a swapped string made bad UTF-8
        return LLVMFuzzerMutate(data, size, maxSize);
    }
    if (out.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, out.data(), out.size());
    return out.size();
}

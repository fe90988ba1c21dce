#include "PlyraScreen/RegionMap.h"

#include "PlyraScreen/LargeMemory.h"
#include "PlyraScreen/PoolThreads.h"
#include "Common/ParallelFor.h"
#include <algorithm>
#include <climits>
#include <limits>

namespace PlyraScreen {

namespace {

// Ranges of at least this many entries are partitioned on all threads.
constexpr std::size_t kSharedPartition = 65536;

bool overlaps(const RegionMap::Box& a, const RegionMap::Box& b) {
    return !(a.uHigh < b.uLow || b.uHigh < a.uLow || a.vHigh < b.vLow || b.vHigh < a.vLow);
}

}  // namespace

bool RegionMap::containsUV(const Triangle& triangle, const Point<double, 2>& uv) {
    const double det = triangle.uvDeterminant;
    if (det == 0.0)
        return false;
    const double a = uv.x - triangle.corners[0].uv.x;
    const double b = uv.y - triangle.corners[0].uv.y;
    const double s = (a * triangle.uvEdge2.y - b * triangle.uvEdge2.x) / det;
    const double t = (b * triangle.uvEdge1.x - a * triangle.uvEdge1.y) / det;
    return s >= 0.0 && t >= 0.0 && s + t <= 1.0;
}

std::array<RegionMap::Box, 4> RegionMap::quadrants(const Box& box) {
    const double uMid = box.uLow + (box.uHigh - box.uLow) * 0.5;
    const double vMid = box.vLow + (box.vHigh - box.vLow) * 0.5;
    return {{{box.uLow, uMid, box.vLow, vMid},
             {uMid, box.uHigh, box.vLow, vMid},
             {box.uLow, uMid, vMid, box.vHigh},
             {uMid, box.uHigh, vMid, box.vHigh}}};
}

void RegionMap::build(const std::vector<Triangle>& triangles) {
    m_nodes.clear();
    const double most = std::numeric_limits<double>::max();
    const std::size_t n = triangles.size();
    LargeMemory::reserve(m_order, n, true);
    m_order.resize(n);
    // Each triangle's UV box on all threads, then their union in the triangles' order.
    Common::parallelForRanges(0, static_cast<int>(n), 65536, [&](const tbb::blocked_range<int>& range) {
        for (int i = range.begin(); i != range.end(); ++i) {
            const Triangle& triangle = triangles[static_cast<std::size_t>(i)];
            Box box{most, -most, most, -most};
            for (const MeshVertex& corner : triangle.corners) {
                box.uLow = std::min(box.uLow, corner.uv.x);
                box.uHigh = std::max(box.uHigh, corner.uv.x);
                box.vLow = std::min(box.vLow, corner.uv.y);
                box.vHigh = std::max(box.vHigh, corner.uv.y);
            }
            m_order[static_cast<std::size_t>(i)] = {box, &triangle};
        }
    });
    m_box = {most, -most, most, -most};
    for (const Entry& entry : m_order) {
        const Box& box = entry.box;
        m_box.uLow = std::min(m_box.uLow, box.uLow);
        m_box.uHigh = std::max(m_box.uHigh, box.uHigh);
        m_box.vLow = std::min(m_box.vLow, box.vLow);
        m_box.vHigh = std::max(m_box.vHigh, box.vHigh);
    }
    // A map of a regular mesh holds 0.7 to 1 nodes per triangle; room that is not used is
    // never touched, so it costs no memory.
    LargeMemory::reserve(m_nodes, n + 16, false);
    if (n >= kSharedPartition && poolThreads() > 1) {
        m_flags.resize(n);
        m_falses.resize(n);
        m_trues.resize(n);
    }
    buildNode(0, m_order.size(), m_box, 1, INT_MAX);
    std::vector<Entry>().swap(m_order);
    std::vector<unsigned char>().swap(m_flags);
    std::vector<std::uint32_t>().swap(m_falses);
    std::vector<std::uint32_t>().swap(m_trues);
}

int RegionMap::appendLeaf(std::size_t lo, std::size_t hi) {
    Node& leaf = m_nodes.emplace_back();
    leaf.count = static_cast<int>(hi - lo);
    if (leaf.count > 8) {
        leaf.overflow.resize(hi - lo);
        for (std::size_t i = lo; i < hi; ++i)
            leaf.overflow[i - lo] = m_order[i].triangle;
    } else {
        for (std::size_t i = lo; i < hi; ++i)
            leaf.local[i - lo] = m_order[i].triangle;
    }
    return static_cast<int>(m_nodes.size()) - 1;
}

// Moves the entries of [lo, hi) that overlap `part` to the front and returns the end of
// them, arranged exactly as std::partition arranges them. A large range (with room for the
// flags) is partitioned on all threads: std::partition swaps the first entry from the front
// that does not overlap with the first from the back that does, and so on until the two
// meet, which pairs the k-th non-overlapping entry before the split with the k-th
// overlapping one counted from the end; those pairs are found from the flags and swapped.
std::size_t RegionMap::partitionOverlapping(std::size_t lo, std::size_t hi, const Box& part) {
    const std::size_t n = hi - lo;
    Entry* entries = m_order.data() + lo;
    if (n < kSharedPartition || m_flags.size() < n)
        return lo + static_cast<std::size_t>(
                        std::partition(entries, entries + n, [&](const Entry& e) { return overlaps(e.box, part); }) -
                        entries);
    constexpr std::size_t kChunk = 16384;
    const std::size_t chunks = (n + kChunk - 1) / kChunk;
    unsigned char* flags = m_flags.data();
    std::vector<std::size_t> overlapping(chunks + 1, 0);  // per chunk, then counted up
    Common::parallelFor(0, static_cast<int>(chunks), [&](int c) {
        const std::size_t begin = static_cast<std::size_t>(c) * kChunk, end = std::min(n, begin + kChunk);
        std::size_t count = 0;
        for (std::size_t i = begin; i < end; ++i) {
            const bool hit = overlaps(entries[i].box, part);
            flags[i] = hit;
            count += hit;
        }
        overlapping[static_cast<std::size_t>(c) + 1] = count;
    });
    for (std::size_t c = 0; c < chunks; ++c)
        overlapping[c + 1] += overlapping[c];
    const std::size_t split = overlapping[chunks];
    const std::size_t overlappingBeforeSplit = [&] {
        const std::size_t c = split / kChunk;
        std::size_t count = overlapping[c];
        for (std::size_t i = c * kChunk; i < split; ++i)
            count += flags[i];
        return count;
    }();
    const std::size_t swaps = split - overlappingBeforeSplit;  // the entries before the split to move out
    if (swaps == 0)
        return lo + split;
    std::uint32_t* falses = m_falses.data();
    std::uint32_t* trues = m_trues.data();
    Common::parallelFor(0, static_cast<int>(chunks), [&](int c) {
        const std::size_t begin = static_cast<std::size_t>(c) * kChunk, end = std::min(n, begin + kChunk);
        std::size_t before = overlapping[static_cast<std::size_t>(c)];  // overlapping entries before i
        for (std::size_t i = begin; i < end; ++i) {
            if (i < split) {
                if (!flags[i])
                    falses[i - before] = static_cast<std::uint32_t>(i);  // rank among the entries that leave
            } else if (flags[i]) {
                trues[swaps - 1 - (before - overlappingBeforeSplit)] = static_cast<std::uint32_t>(i);  // from the end
            }
            before += flags[i];
        }
    });
    Common::parallelForRanges(0, static_cast<int>(swaps), 4096, [&](const tbb::blocked_range<int>& range) {
        for (int k = range.begin(); k != range.end(); ++k)
            std::swap(entries[falses[k]], entries[trues[k]]);
    });
    return lo + split;
}

int RegionMap::buildNode(std::size_t lo, std::size_t hi, const Box& box, int depth, int parentCount) {
    const int n = static_cast<int>(hi - lo);
    if (n > 8 && depth < 18) {
        const std::size_t noted = m_nodes.size();
        const std::array<Box, 4> parts = quadrants(box);
        std::array<int, 4> children{};
        bool refused = false;
        for (std::size_t q = 0; q < 4 && !refused; ++q) {
            const int overlapping = static_cast<int>(partitionOverlapping(lo, hi, parts[q]) - lo);
            if (overlapping == n && parentCount == n)
                return kRefused;  // this node cannot shed any of its parent's triangles
            children[q] = buildNode(lo, lo + static_cast<std::size_t>(overlapping), parts[q], depth + 1, n);
            refused = children[q] == kRefused;
        }
        if (!refused) {
            Node& inner = m_nodes.emplace_back();
            inner.count = -1;
            inner.children = children;
            return static_cast<int>(m_nodes.size()) - 1;
        }
        m_nodes.resize(noted);  // give up the split
    }
    return appendLeaf(lo, hi);
}

RegionMap::Found RegionMap::find(const Point<double, 2>& uv) const {
    Found result;
    if (m_nodes.empty())
        return result;
    int index = static_cast<int>(m_nodes.size()) - 1;
    Box box = m_box;
    while (m_nodes[static_cast<std::size_t>(index)].count < 0) {
        const Node& node = m_nodes[static_cast<std::size_t>(index)];
        const std::array<Box, 4> parts = quadrants(box);
        const double uMid = parts[0].uHigh;
        const double vMid = parts[0].vHigh;
        const int quadrant = (uv.y <= vMid ? 0 : 2) + (uv.x <= uMid ? 0 : 1);
        box = parts[static_cast<std::size_t>(quadrant)];
        index = node.children[static_cast<std::size_t>(quadrant)];
    }
    const Node& leaf = m_nodes[static_cast<std::size_t>(index)];
    for (int i = 0; i < leaf.count; ++i) {
        const Triangle* triangle = leaf.item(i);
        if (containsUV(*triangle, uv)) {
            result.found = true;
            result.triangle = triangle;
            return result;
        }
    }
    return result;
}

}  // namespace PlyraScreen

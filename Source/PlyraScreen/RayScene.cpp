#include "PlyraScreen/RayScene.h"

#include "Common/ParallelFor.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

namespace PlyraScreen {

namespace {

// The process-wide device and the number of scenes that hold it. Guarded by deviceMutex:
// creating the device completes before another scene can be made, and the device goes only
// when no scene holds it.
std::mutex deviceMutex;
RTCDevice device = nullptr;
int sceneUsers = 0;

RTCDevice acquireDevice() {
    std::lock_guard<std::mutex> lock(deviceMutex);
    if (sceneUsers == 0)
        device = rtcNewDevice(nullptr);
    ++sceneUsers;
    return device;
}

void releaseDevice() {
    std::lock_guard<std::mutex> lock(deviceMutex);
    if (--sceneUsers == 0) {
        rtcReleaseDevice(device);
        device = nullptr;
    }
}

// Starts fetching the caller's lookup of a triangle: `stride` bytes from table + stride x
// primitive, on one cache line or across two (the second fetch names the first line again when
// the lookup fits in one). A fetch never faults, whatever the address.
inline void fetchLookup(const char* table, std::size_t stride, unsigned primitive) {
    const char* lookup = table + stride * primitive;
    __builtin_prefetch(lookup);
    __builtin_prefetch(lookup + stride - 1);
}

// One hit as the filter saw it.
struct Recorded {
    float t, u, v;
    unsigned primitive;
    float nx, ny, nz;
};

// What one query collects: the first hits in place, any beyond them in `more`.
struct Recording {
    static constexpr unsigned kInPlace = 32;
    std::array<Recorded, kInPlace> first;
    std::vector<Recorded> more;
    unsigned count = 0;
    bool incomplete = false;  // memory for more hits could not be had

    // Called from inside the library: raises nothing.
    void add(const Recorded& hit) noexcept {
        if (count < kInPlace) {
            first[count++] = hit;
            return;
        }
        addMore(hit);
    }
    __attribute__((noinline)) void addMore(const Recorded& hit) noexcept {
        try {
            more.push_back(hit);
            ++count;
        } catch (...) {
            incomplete = true;
        }
    }
    const Recorded& operator[](unsigned i) const { return i < kInPlace ? first[i] : more[i - kInPlace]; }
};

// The context of a collecting query: Embree hands the filter the address of `base`, the
// first member of this standard-layout struct, so the filter finds the recording from it.
struct CollectingContext {
    RTCIntersectContext base;
    Recording* recording;
    const char* table;
    std::size_t stride;
};

// Records every hit of a packet of N rays and rejects it, so that the traversal goes on.
__attribute__((noinline)) void recordAndRejectN(const RTCFilterFunctionNArguments* args) {
    auto* context = reinterpret_cast<const CollectingContext*>(args->context);
    for (unsigned i = 0; i < args->N; ++i) {
        if (args->valid[i] == 0)
            continue;
        context->recording->add({RTCRayN_tfar(args->ray, args->N, i), RTCHitN_u(args->hit, args->N, i),
                                 RTCHitN_v(args->hit, args->N, i), RTCHitN_primID(args->hit, args->N, i),
                                 RTCHitN_Ng_x(args->hit, args->N, i), RTCHitN_Ng_y(args->hit, args->N, i),
                                 RTCHitN_Ng_z(args->hit, args->N, i)});
        args->valid[i] = 0;
        if (context->table)
            fetchLookup(context->table, context->stride, RTCHitN_primID(args->hit, args->N, i));
    }
}

// The same for single rays (all our queries), whose fields are at fixed places.
void recordAndReject(const RTCFilterFunctionNArguments* args) {
    if (args->N != 1) {
        recordAndRejectN(args);
        return;
    }
    if (args->valid[0] == 0)
        return;
    auto* context = reinterpret_cast<const CollectingContext*>(args->context);
    const auto* ray = reinterpret_cast<const RTCRay*>(args->ray);
    const auto* hit = reinterpret_cast<const RTCHit*>(args->hit);
    if (context->table)
        fetchLookup(context->table, context->stride, hit->primID);
    context->recording->add({ray->tfar, hit->u, hit->v, hit->primID, hit->Ng_x, hit->Ng_y, hit->Ng_z});
    args->valid[0] = 0;
}

// The context of a plain query that fetches the lookup of each hit it accepts.
struct PrefetchingContext {
    RTCIntersectContext base;
    const char* table;
    std::size_t stride;
};

void prefetchAndAccept(const RTCFilterFunctionNArguments* args) {
    auto* context = reinterpret_cast<const PrefetchingContext*>(args->context);
    if (args->N == 1) {
        fetchLookup(context->table, context->stride, reinterpret_cast<const RTCHit*>(args->hit)->primID);
        return;
    }
    for (unsigned i = 0; i < args->N; ++i)
        if (args->valid[i] != 0)
            fetchLookup(context->table, context->stride, RTCHitN_primID(args->hit, args->N, i));
}

void initRay(RTCRayHit& query, const Point<double, 3>& origin, const Point<double, 3>& direction, float start) {
    query.ray.org_x = static_cast<float>(origin.x);
    query.ray.org_y = static_cast<float>(origin.y);
    query.ray.org_z = static_cast<float>(origin.z);
    query.ray.dir_x = static_cast<float>(direction.x);
    query.ray.dir_y = static_cast<float>(direction.y);
    query.ray.dir_z = static_cast<float>(direction.z);
    query.ray.tnear = start;
    query.ray.tfar = std::numeric_limits<float>::infinity();
    query.ray.time = 0.0f;
    query.ray.mask = 0xFFFFFFFFu;
    query.ray.flags = 0;
    query.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    query.hit.primID = RTC_INVALID_GEOMETRY_ID;
    query.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
}

void fillHit(RayScene::Hit& hit, float t, float u, float v, unsigned primitive, float nx, float ny, float nz) {
    hit.distance = t;
    hit.u = u;
    hit.v = v;
    hit.triangle = static_cast<int>(primitive);
    hit.nx = nx;
    hit.ny = ny;
    hit.nz = nz;
}

}  // namespace

int RayScene::users() {
    std::lock_guard<std::mutex> lock(deviceMutex);
    return sceneUsers;
}

void* RayScene::allocateAligned(std::size_t bytes) {
    const std::size_t rounded = (bytes + 15) / 16 * 16;
    return std::aligned_alloc(16, rounded == 0 ? 16 : rounded);
}

RayScene::RayScene() {
    RTCDevice shared = acquireDevice();
    if (shared) {
        m_scene = rtcNewScene(shared);
        if (m_scene) {
            // High quality and robust: rays that start on the surface still find it. Queries
            // that collect every hit bring a filter of their own.
            rtcSetSceneFlags(m_scene, RTC_SCENE_FLAG_ROBUST | RTC_SCENE_FLAG_CONTEXT_FILTER_FUNCTION);
            rtcSetSceneBuildQuality(m_scene, RTC_BUILD_QUALITY_HIGH);
            rtcCommitScene(m_scene);
        }
    }
}

RayScene::~RayScene() {
    if (m_scene) {
        clear();
        rtcReleaseScene(m_scene);
        m_scene = nullptr;
    }
    releaseDevice();
}

void RayScene::releaseBuffers() {
    std::free(m_vertices);
    std::free(m_indices);
    m_vertices = nullptr;
    m_indices = nullptr;
}

void RayScene::clear() {
    if (!m_scene)
        return;
    if (m_geometry) {
        rtcDetachGeometry(m_scene, m_geometryId);
        rtcReleaseGeometry(m_geometry);
        m_geometry = nullptr;
        m_geometryId = RTC_INVALID_GEOMETRY_ID;
        rtcCommitScene(m_scene);
    }
    releaseBuffers();
}

void RayScene::setTriangles(const std::vector<Triangle>& triangles, const Allocator& allocate) {
    if (!m_scene)
        return;
    clear();
    if (triangles.empty())
        return;
    const std::size_t count = triangles.size();
    void* vertices = allocate(count * 3 * 4 * sizeof(float));
    if (!vertices)
        throw std::bad_alloc();
    void* indices = allocate(count * 3 * sizeof(std::uint32_t));
    if (!indices) {
        std::free(vertices);
        throw std::bad_alloc();
    }
    m_vertices = vertices;
    m_indices = indices;

    auto* v = static_cast<float*>(m_vertices);
    auto* index = static_cast<std::uint32_t*>(m_indices);
    Common::parallelForRanges(0, static_cast<int>(count), 65536, [&](const Common::IndexRange& range) {
        for (auto i = static_cast<std::size_t>(range.begin()); i != static_cast<std::size_t>(range.end()); ++i) {
            for (std::size_t k = 0; k < 3; ++k) {
                const Point<double, 3>& p = triangles[i].corners[k].position;
                float* corner = v + (3 * i + k) * 4;
                corner[0] = static_cast<float>(p.x);
                corner[1] = static_cast<float>(p.y);
                corner[2] = static_cast<float>(p.z);
                corner[3] = 0.0f;
                index[3 * i + k] = static_cast<std::uint32_t>(3 * i + k);
            }
        }
    });

    m_geometry = rtcNewGeometry(rtcGetSceneDevice(m_scene), RTC_GEOMETRY_TYPE_TRIANGLE);
    if (!m_geometry) {
        releaseBuffers();
        throw std::bad_alloc();
    }
    rtcSetSharedGeometryBuffer(m_geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, m_vertices, 0,
                               4 * sizeof(float), 3 * count);
    rtcSetSharedGeometryBuffer(m_geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, m_indices, 0,
                               3 * sizeof(std::uint32_t), count);
    rtcCommitGeometry(m_geometry);
    m_geometryId = rtcAttachGeometry(m_scene, m_geometry);
    rtcCommitScene(m_scene);
}

bool RayScene::intersect(const Point<double, 3>& origin, const Point<double, 3>& direction, float start, Hit& hit,
                         const void* table, std::size_t stride) const {
    if (!m_scene || !m_geometry)
        return false;
    PrefetchingContext context;
    rtcInitIntersectContext(&context.base);
    if (table) {
        context.base.filter = prefetchAndAccept;
        context.table = static_cast<const char*>(table);
        context.stride = stride;
    }
    RTCRayHit query;
    initRay(query, origin, direction, start);
    rtcIntersect1(m_scene, &context.base, &query);
    if (query.hit.geomID == RTC_INVALID_GEOMETRY_ID)
        return false;
    fillHit(hit, query.ray.tfar, query.hit.u, query.hit.v, query.hit.primID, query.hit.Ng_x, query.hit.Ng_y,
            query.hit.Ng_z);
    return true;
}

int RayScene::intersectAll(const Point<double, 3>& origin, const Point<double, 3>& direction, float advance,
                           int maxHits, Hit* hits, const void* table, std::size_t stride) const {
    maxHits = std::clamp(maxHits, 1, kMaxHits);
    if (maxHits == 1)
        return intersect(origin, direction, 0.0f, hits[0], table, stride) ? 1 : 0;
    if (!m_scene || !m_geometry)
        return 0;
    Recording recording;
    CollectingContext context;
    rtcInitIntersectContext(&context.base);
    context.base.filter = recordAndReject;
    context.recording = &recording;
    context.table = static_cast<const char*>(table);
    context.stride = stride;
    RTCRayHit query;
    initRay(query, origin, direction, 0.0f);
    rtcIntersect1(m_scene, &context.base, &query);
    if (recording.incomplete) {
        // Short of memory for the record: one query per hit instead.
        int found = 0;
        float start = 0.0f;
        while (found < maxHits && intersect(origin, direction, start, hits[found])) {
            start = hits[found].distance + advance;
            ++found;
        }
        return found;
    }

    if (recording.count <= 1) {
        if (recording.count == 1) {
            const Recorded& r = recording.first[0];
            fillHit(hits[0], r.t, r.u, r.v, r.primitive, r.nx, r.ny, r.nz);
        }
        return static_cast<int>(recording.count);
    }

    // Nearest first; hits at the same distance keep the order the traversal met them in.
    std::array<unsigned, Recording::kInPlace> inPlace;
    std::vector<unsigned> spilled;
    unsigned* order = inPlace.data();
    if (recording.count > Recording::kInPlace) {
        spilled.resize(recording.count);
        order = spilled.data();
    }
    for (unsigned i = 0; i < recording.count; ++i)
        order[i] = i;
    const auto nearer = [&recording](unsigned a, unsigned b) { return recording[a].t < recording[b].t; };
    if (recording.count > Recording::kInPlace) {
        std::stable_sort(order, order + recording.count, nearer);
    } else {
        for (unsigned i = 1; i < recording.count; ++i)  // few hits: insertion, stable and without memory
            for (unsigned j = i; j > 0 && nearer(order[j], order[j - 1]); --j)
                std::swap(order[j], order[j - 1]);
    }

    int found = 0;
    float next = 0.0f;
    for (unsigned i = 0; i < recording.count && found < maxHits; ++i) {
        const Recorded& r = recording[order[i]];
        if (found > 0 && !(r.t >= next))
            continue;  // nearer to the previous hit than the advance
        fillHit(hits[found++], r.t, r.u, r.v, r.primitive, r.nx, r.ny, r.nz);
        next = r.t + advance;
    }
    return found;
}

}  // namespace PlyraScreen

#include "PlyraScreen/RayScene.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>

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
            // High quality and robust: rays that start on the surface still find it.
            rtcSetSceneFlags(m_scene, RTC_SCENE_FLAG_ROBUST);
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
    for (std::size_t i = 0; i < count; ++i) {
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

bool RayScene::intersect(const Point<double, 3>& origin, const Point<double, 3>& direction, float start,
                         Hit& hit) const {
    if (!m_scene || !m_geometry)
        return false;
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRayHit query{};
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
    rtcIntersect1(m_scene, &context, &query);
    if (query.hit.geomID == RTC_INVALID_GEOMETRY_ID)
        return false;
    float p[3] = {0.0f, 0.0f, 0.0f};
    rtcInterpolate1(m_geometry, query.hit.primID, query.hit.u, query.hit.v, RTC_BUFFER_TYPE_VERTEX, 0, p, nullptr,
                    nullptr, 3);
    hit.point = {p[0], p[1], p[2]};
    hit.triangle = static_cast<int>(query.hit.primID);
    hit.distance = query.ray.tfar;
    hit.u = query.hit.u;
    hit.v = query.hit.v;
    return true;
}

}  // namespace PlyraScreen

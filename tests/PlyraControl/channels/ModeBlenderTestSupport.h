#pragma once

#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/Mask.h"
#include "PlyraControl/channels/Viewport.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/warp/ForwardMap.h"
#include "Transforms/VectorField.h"

#include "LogCapture.h"

#include <log4cxx/level.h>
#include <log4cxx/logger.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace ModeBlenderTest {

constexpr double kDegree = 3.14159265358979323846 / 180.0;

/// A field that moves every point by (dx, dy), exactly.
class ShiftField : public Halvane::Transforms::VectorField {
public:
    ShiftField(float dx, float dy, Point<int, 2> size) : m_dx(dx), m_dy(dy), m_size(size) {}
    int getWidth() const override { return m_size.x; }
    int getHeight() const override { return m_size.y; }
    float mapX(float x, float) const override { return x + m_dx; }
    float mapY(float, float y) const override { return y + m_dy; }
    Point<float, 2> map(float x, float y) const override { return {x + m_dx, y + m_dy}; }

private:
    float m_dx;
    float m_dy;
    Point<int, 2> m_size;
};

/// A warp that moves the whole picture by (dx, dy): the blenders see it through its proxy, as
/// they see every warp.
class ShiftWarp : public ForwardMap {
public:
    ShiftWarp(Point<int, 2> resolution, float dx, float dy)
        : ForwardMap(resolution), m_forward(dx, dy, resolution), m_reverse(-dx, -dy, resolution) {}
    std::unique_ptr<ForwardMap> clone() const override { return std::make_unique<ShiftWarp>(*this); }
    void rotate(float, float, float) override {}
    void mirrorHorizontal(float) override {}
    void mirrorVertical(float) override {}
    void enforceWarpContinuity() override {}
    Halvane::Transforms::VectorField& getForwardMap() override { return m_forward; }
    const Halvane::Transforms::VectorField& getForwardMap() const override { return m_forward; }
    Halvane::Transforms::VectorField& getReverseMap() override { return m_reverse; }
    const Halvane::Transforms::VectorField& getReverseMap() const override { return m_reverse; }
    void toXml(std::wostream&, int, bool, const std::wstring&, bool) const override {}
    Point<int, 2> getScreenDimensions() const override { return getInputResolution(); }
    Point<double, 2> map(float x, float y) const override {
        const Point<float, 2> p = m_forward.map(x, y);
        return {p.x, p.y};
    }
    Point<int, 2> getResolution() const override { return {2, 2}; }

private:
    void build(const xercesc::DOMNode*, const Point<int, 2>&) override {}

    ShiftField m_forward;
    ShiftField m_reverse;
};

/// A set whose warp is a shift.
class ShiftedSet : public PlyraControl::Set {
public:
    ShiftedSet(const std::wstring& uid, Point<int, 2> resolution, float dx, float dy)
        : Set(PlyraProjectorUID(uid), resolution, uid, {3, 3}), m_warp(resolution, dx, dy) {}
    ForwardMap* getForwardMap() const override { return &m_warp; }

private:
    mutable ShiftWarp m_warp;
};

/// Adds a set with the default warp and masks and the given planar cell; answers it.
inline PlyraControl::Set* addPlanarSet(PlyraControl::Configuration& configuration, const std::wstring& uid,
                                       const PlanarBlendPosition& cell, Point<int, 2> resolution = {1920, 1080}) {
    auto* set = new PlyraControl::Set(PlyraProjectorUID(uid), resolution, uid, {3, 3});
    set->getBlend()->setPlanarBlendPosition(cell);
    configuration.addSet(set);
    return set;
}

/// A frustum at the origin looking at (yaw, pitch) in degrees, `width` x `height` degrees wide.
inline Frustum frustumAt(double yawDegrees, double pitchDegrees, double widthDegrees, double heightDegrees,
                         Point<int, 2> picture, Point<double, 3> position = {0, 0, 0}) {
    return Frustum(position, {yawDegrees * kDegree, pitchDegrees * kDegree, 0.0}, -widthDegrees / 2 * kDegree,
                   widthDegrees / 2 * kDegree, heightDegrees / 2 * kDegree, -heightDegrees / 2 * kDegree, picture.x,
                   picture.y);
}

/// Adds a set (shifted by (dx, dy) when given, else with the default warp) with spherical extents.
inline PlyraControl::Set* addSphericalSet(PlyraControl::Configuration& configuration, const std::wstring& uid,
                                          const Frustum& extents, Point<int, 2> resolution = {100, 100},
                                          std::optional<Point<float, 2>> shift = std::nullopt) {
    PlyraControl::Set* set = shift ? new ShiftedSet(uid, resolution, shift->x, shift->y)
                                   : new PlyraControl::Set(PlyraProjectorUID(uid), resolution, uid, {3, 3});
    set->getBlend()->setSphericalBlendExtents(extents);
    configuration.addSet(set);
    return set;
}

/// Makes the default outline of the mask the rectangle from `left` to `right` over the whole
/// height: a straight vertical edge at each side, so that the image of a pixel the edge
/// crosses holds the part of the pixel inside.
inline void setMaskColumns(Mask& mask, double left, double right) {
    mask.reset();
    const std::vector<Point<double, 2>*> points = mask.getCtrlPts();
    ASSERT_EQ(points.size(), 8u);
    const double middle = (left + right) / 2;
    // Ring order: top (left corner, middle), right (top corner, middle), bottom (right corner,
    // middle), left (bottom corner, middle).
    const double xs[8] = {left, middle, right, right, right, middle, left, left};
    for (std::size_t i = 0; i < 8; ++i)
        points[i]->x = xs[i];
}

/// Keeps a logger's level and puts it back: a log capture raises it to trace.
class LoggerLevelGuard {
public:
    explicit LoggerLevelGuard(const std::string& name)
        : m_logger(log4cxx::Logger::getLogger(name)), m_level(m_logger->getLevel()) {}
    ~LoggerLevelGuard() { m_logger->setLevel(m_level); }
    LoggerLevelGuard(const LoggerLevelGuard&) = delete;
    LoggerLevelGuard& operator=(const LoggerLevelGuard&) = delete;

private:
    log4cxx::LoggerPtr m_logger;
    log4cxx::LevelPtr m_level;
};

/// Captures one logger (and its children) and gives it its level back afterwards.
class ScopedLog {
public:
    explicit ScopedLog(const std::string& name) : m_guard(name), m_capture(name) {}
    bool contains(const std::string& text) const { return m_capture.contains(text); }
    std::vector<std::string> messages() const { return m_capture.messages(); }

private:
    LoggerLevelGuard m_guard;  // taken before the capture lowers the level
    PlyraTest::LogCapture m_capture;
};

/// Runs read(i) for every i on `threads` threads at once, each thread over all of them from its
/// own starting point, and counts the answers that differ from the serial ones.
inline int mismatchesFromManyThreads(int count, const std::function<double(int)>& read, int threads = 8) {
    std::vector<double> serial(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        serial[static_cast<std::size_t>(i)] = read(i);
    std::atomic<int> mismatches{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            for (int k = 0; k < count; ++k) {
                const int i = (k + t * count / threads) % count;
                const double value = read(i);
                const double expected = serial[static_cast<std::size_t>(i)];
                if (!(value == expected || (std::isnan(value) && std::isnan(expected))))
                    ++mismatches;
            }
        });
    }
    go = true;
    for (std::thread& worker : workers)
        worker.join();
    return mismatches.load();
}

}  // namespace ModeBlenderTest

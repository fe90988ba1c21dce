#pragma once

#include "PlyraControl/channels/ScreenToChannelMap.h"
#include "PlyraScreen/FlatScreen.h"
#include <memory>
#include <vector>

namespace PatternTest {

/// A projector that shows the screen's UV columns u0..u1 (all rows) across its picture of
/// `resolution` pixels. World points map to the channel as their (x, y) pixels, so that tests can
/// place tessellation vertices directly. Only reads after construction.
class LinearUVMap : public ScreenToChannelMap {
public:
    LinearUVMap(std::shared_ptr<PlyraScreen::IScreenGeometry> screen, double u0, double u1, Point<double, 2> resolution)
        : m_screen(std::move(screen)), m_u0(u0), m_u1(u1), m_resolution(resolution) {}
    using ScreenToChannelMap::mapChannel2DToScreen2D;
    using ScreenToChannelMap::mapChannel2DToScreen3D;
    using ScreenToChannelMap::mapScreen2DToChannel2D;
    using ScreenToChannelMap::mapScreen3DToChannel2D;

    std::shared_ptr<PlyraScreen::IScreenGeometry> getScreenGeometry() const override { return m_screen; }
    bool mapScreen2DToChannel2D(const Point<double, 2>& uv, Point<double, 2>& channel) const override {
        if (uv.x < m_u0 || uv.x > m_u1 || uv.y < 0.0 || uv.y > 1.0)
            return false;
        channel = {(uv.x - m_u0) / (m_u1 - m_u0) * m_resolution.x, uv.y * m_resolution.y};
        return true;
    }
    bool mapChannel2DToScreen2D(const Point<double, 2>& channel, Point<double, 2>& uv) const override {
        uv = {m_u0 + channel.x / m_resolution.x * (m_u1 - m_u0), channel.y / m_resolution.y};
        return true;
    }
    bool mapScreen3DToChannel2D(const Point<double, 3>& world, Point<double, 2>& channel) const override {
        if (world.z != 0.0)
            return false;  // marks a vertex that misses the projector
        channel = {world.x, world.y};
        return true;
    }
    bool mapChannel2DToScreen3D(const Point<double, 2>& channel, Point<double, 3>& world) const override {
        world = {channel.x, channel.y, 0.0};
        return true;
    }

private:
    std::shared_ptr<PlyraScreen::IScreenGeometry> m_screen;
    double m_u0, m_u1;
    Point<double, 2> m_resolution;
};

/// A flat screen without UV parameterisation whose tessellation is the given vertex list.
class UnparameterisedScreen : public PlyraScreen::FlatScreen {
public:
    explicit UnparameterisedScreen(std::vector<Point<double, 3>> vertices)
        : FlatScreen(2.0, 1.0), m_vertices(std::move(vertices)) {}
    bool hasParameterization() const override { return false; }
    void generateGeometry(Point<double, 3>& eye, std::vector<int>& indices, std::vector<Point<double, 3>>& vertices,
                          std::vector<Point<double, 3>>& normals) const override {
        eye = {0, -1, 0};
        indices.clear();
        normals.assign(m_vertices.size(), Point<double, 3>(0, -1, 0));
        vertices = m_vertices;
    }

private:
    std::vector<Point<double, 3>> m_vertices;
};

}  // namespace PatternTest

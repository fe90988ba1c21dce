#pragma once

#include "Common/Export.h"
#include "Common/HalvaneException.h"
#include <cstddef>
#include <string>
#include <vector>

/// An index outside a StructuredGrid.
class COMMON_EXPORT StructuredGridException : public HalvaneException {
public:
    StructuredGridException(std::string file, int line, std::wstring message);
    ~StructuredGridException() override;
};

/// A width x height x depth grid of samples, zero at creation, stored row by row: sample
/// (x, y, k) is at (x + y * width) * depth + k. Indexed access is checked.
template <class T>
class StructuredGrid {
public:
    StructuredGrid(int width, int height, int depth = 1)
        : m_width(width > 0 ? width : 0), m_height(height > 0 ? height : 0), m_depth(depth > 0 ? depth : 0),
          m_samples(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) *
                    static_cast<std::size_t>(m_depth)) {}

    int width() const { return m_width; }
    int height() const { return m_height; }
    int depth() const { return m_depth; }

    T& at(int i, int j, int k = 0) { return m_samples[index(i, j, k)]; }
    const T& at(int i, int j, int k = 0) const { return m_samples[index(i, j, k)]; }

    /// The samples in storage order.
    const std::vector<T>& samples() const { return m_samples; }

private:
    std::size_t index(int i, int j, int k) const {
        if (i < 0 || i >= m_width || j < 0 || j >= m_height || k < 0 || k >= m_depth)
            throw StructuredGridException("Framework/Common/StructuredGrid", -1,
                                          L"(" + std::to_wstring(i) + L", " + std::to_wstring(j) + L", " +
                                              std::to_wstring(k) + L") out of range");
        return (static_cast<std::size_t>(j) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(i)) *
                   static_cast<std::size_t>(m_depth) +
               static_cast<std::size_t>(k);
    }

    int m_width;
    int m_height;
    int m_depth;
    std::vector<T> m_samples;
};

#pragma once

#include "PlyraControl/Export.h"
#include <cmath>
#include <cstddef>
#include <memory>

/// The weights of one canvas pixel of the raster blender: one weight per region (channel),
/// normalised to sum 1 where the pixel is blended. A pixel belongs to the tile that made it;
/// while the blender smooths, only the tile's own task writes it. A pixel is one cache line, so
/// that the passes' threads, each writing its own pixels, never write one line together.
class PLYRACONTROL_EXPORT BlendPixel {
public:
    /// No weights.
    BlendPixel();
    /// `numChannels` weights, all 0 (none for a count not above 0).
    explicit BlendPixel(int numChannels);
    ~BlendPixel();
    BlendPixel(const BlendPixel&) = delete;
    BlendPixel& operator=(const BlendPixel&) = delete;

    /// Back to the state of BlendPixel(numChannels): that many zero weights, no smooth sum, not
    /// stacked only.
    void reset(int numChannels);
    /// reset(0) for each of `count` pixels, as BlendPixel() makes them.
    static void resetAll(BlendPixel* pixels, std::size_t count);
    /// Replaces the weights by `numChannels` zeros and the smooth sum by 0; nothing for a
    /// negative count or the present one.
    void InitNumChannels(int numChannels) {
        if (numChannels < 0 || numChannels == m_numChannels)
            return;
        changeNumChannels(numChannels);
    }
    /// Every weight 0.
    void ClearValues() {
        for (int i = 0; i < m_numChannels; ++i)
            m_values[i] = 0.0;
    }
    int getNumChannels() const { return m_numChannels; }
    /// The weight of a channel; 0 outside 0..count-1.
    double getvalue(int channel) const {
        return channel < 0 || channel >= m_numChannels ? 0.0 : m_values[static_cast<std::size_t>(channel)];
    }
    /// Ignored outside 0..count-1.
    void setvalue(int channel, double value) {
        if (channel >= 0 && channel < m_numChannels)
            m_values[static_cast<std::size_t>(channel)] = value;
    }

    double sum() const {
        double total = 0.0;
        for (int i = 0; i < m_numChannels; ++i)
            total += m_values[static_cast<std::size_t>(i)];
        return total;
    }
    /// Divides every weight by the sum unless the sum is 0.
    void normalize() {
        const double total = sum();
        if (total == 0.0)
            return;
        for (int i = 0; i < m_numChannels; ++i)
            m_values[i] /= total;
    }
    int numChannelsInUse() const {
        int count = 0;
        for (int i = 0; i < m_numChannels; ++i)
            count += m_values[static_cast<std::size_t>(i)] != 0.0;
        return count;
    }
    /// No channels, or every weight 0.
    bool bIsBlack() const;
    /// Not stacked only, and more than one weight is non-zero.
    bool bInBlend() const { return !m_stackedOnly && numChannelsInUse() > 1; }
    /// Marks the pixel stacked only when more than one weight is positive and those weights
    /// sum to at most 1.01 (the channels of one stack and nothing else); never clears the mark.
    void calculateIsStackedOnly();
    bool isStackedOnly() const { return m_stackedOnly; }

    /// Adds the other pixel's weights (0 where it has no such channel); nothing for null.
    void addin(const BlendPixel* other) {
        if (!other)
            return;
        const int shared = other->m_numChannels < m_numChannels ? other->m_numChannels : m_numChannels;
        for (int i = 0; i < shared; ++i)
            m_values[i] += other->m_values[i];
    }
    /// Takes the other pixel's channel count, weights and stacked-only mark; nothing for null.
    void copy(const BlendPixel* other) {
        if (!other)
            return;
        InitNumChannels(other->m_numChannels);
        for (int i = 0; i < m_numChannels; ++i)
            m_values[i] = other->m_values[i];
        m_stackedOnly = other->m_stackedOnly;
    }
    /// copy, and the other pixel's smooth sum and factor: the same state.
    void assign(const BlendPixel& other) {
        copy(&other);
        m_smoothSum = other.m_smoothSum;
        m_smoothFactor = other.m_smoothFactor;
    }
    /// Makes every destination pixel a copy of its source pixel: a missing destination is made,
    /// a null source deletes the destination and sets it null.
    static void copyArray(BlendPixel* const* source, BlendPixel** destination, int count);
    /// The sum over this pixel's channels of |own weight - other weight|.
    double difference(const BlendPixel* other) const {
        double total = 0.0;
        for (int i = 0; i < m_numChannels; ++i)
            total += std::fabs(m_values[i] - (other ? other->getvalue(i) : 0.0));
        return total;
    }

    /// Stores the factor and sets the smooth sum to the sum of s(factor x weight).
    void calculateSmoothSum(int factor) {
        m_smoothFactor = factor;
        double total = 0.0;
        for (int i = 0; i < m_numChannels; ++i)
            total += smoothFunction(factor * m_values[i]);
        m_smoothSum = total;
    }
    /// s(factor x weight) / smooth sum; 0 when the sum is 0 or the channel is out of range.
    double getsmooth(int channel) const {
        if (m_smoothSum == 0.0 || channel < 0 || channel >= m_numChannels)
            return 0.0;
        return smoothFunction(m_smoothFactor * m_values[channel]) / m_smoothSum;
    }
    double getSmoothSum() const { return m_smoothSum; }
    int getSmoothFactor() const { return m_smoothFactor; }

private:
    /// A quadratic ease-in-out: 2x² up to 0.5, 2x(2 - x) - 1 above (s(0) = 0, s(1) = 1).
    static double smoothFunction(double x) { return x <= 0.5 ? 2.0 * x * x : 2.0 * x * (2.0 - x) - 1.0; }

    // Up to kInlineChannels weights live in the pixel itself: a canvas holds millions of pixels,
    // made and freed by many threads at once, and a second allocation each doubles that traffic.
    static constexpr int kInlineChannels = 4;
    /// Points m_values at `count` zeros, inline or on the heap.
    void allocate(int count);
    /// InitNumChannels for a count that differs from the present one.
    void changeNumChannels(int numChannels);

    /// Frees the weights on the heap, if any.
    void freeHeap() {
        if (m_values != m_inline)
            delete[] m_values;
    }

    alignas(64) double m_inline[kInlineChannels] = {};  // its start the pixel's, so a pixel is a line
    // m_inline, or the pixel's own array on the heap for more channels than fit inline (null for
    // none); the pixel is never copied or moved.
    double* m_values = nullptr;
    double m_smoothSum = 0.0;
    int m_numChannels = 0;
    int m_smoothFactor = 1;
    bool m_stackedOnly = false;
};

static_assert(sizeof(BlendPixel) == 64, "a blend pixel fills one cache line");

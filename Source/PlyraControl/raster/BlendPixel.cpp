#include "PlyraControl/raster/BlendPixel.h"

#include <cmath>

BlendPixel::BlendPixel() = default;

BlendPixel::BlendPixel(int numChannels) {
    if (numChannels > 0) {
        allocate(numChannels);
        m_numChannels = numChannels;
    }
}

BlendPixel::~BlendPixel() = default;

void BlendPixel::allocate(int count) {
    if (count <= kInlineChannels) {
        m_heap.reset();
        for (double& value : m_inline)
            value = 0.0;
        m_values = count > 0 ? m_inline : nullptr;
        return;
    }
    m_heap = std::make_unique<double[]>(static_cast<std::size_t>(count));
    m_values = m_heap.get();
}

void BlendPixel::reset(int numChannels) {
    const int count = numChannels > 0 ? numChannels : 0;
    allocate(count);
    m_numChannels = count;
    m_smoothSum = 0.0;
    m_stackedOnly = false;
    m_smoothFactor = 1;
}

void BlendPixel::resetAll(BlendPixel* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        pixels[i].reset(0);
}

void BlendPixel::InitNumChannels(int numChannels) {
    if (numChannels < 0 || numChannels == m_numChannels)
        return;
    allocate(numChannels);
    m_numChannels = numChannels;
    m_smoothSum = 0.0;
}

void BlendPixel::ClearValues() {
    for (int i = 0; i < m_numChannels; ++i)
        m_values[i] = 0.0;
}

void BlendPixel::normalize() {
    const double total = sum();
    if (total == 0.0)
        return;
    for (int i = 0; i < m_numChannels; ++i)
        m_values[i] /= total;
}

bool BlendPixel::bIsBlack() const {
    return numChannelsInUse() == 0;
}

void BlendPixel::calculateIsStackedOnly() {
    int positive = 0;
    double total = 0.0;
    for (int i = 0; i < m_numChannels; ++i) {
        if (m_values[i] > 0.0) {
            ++positive;
            total += m_values[i];
        }
    }
    if (positive > 1 && total <= 1.01)
        m_stackedOnly = true;
}

void BlendPixel::addin(const BlendPixel* other) {
    if (!other)
        return;
    const int shared = other->m_numChannels < m_numChannels ? other->m_numChannels : m_numChannels;
    for (int i = 0; i < shared; ++i)
        m_values[i] += other->m_values[i];
}

void BlendPixel::copy(const BlendPixel* other) {
    if (!other)
        return;
    InitNumChannels(other->m_numChannels);
    for (int i = 0; i < m_numChannels; ++i)
        m_values[i] = other->m_values[i];
    m_stackedOnly = other->m_stackedOnly;
}

void BlendPixel::assign(const BlendPixel& other) {
    copy(&other);
    m_smoothSum = other.m_smoothSum;
    m_smoothFactor = other.m_smoothFactor;
}

void BlendPixel::copyArray(BlendPixel* const* source, BlendPixel** destination, int count) {
    for (int i = 0; i < count; ++i) {
        if (!source[i]) {
            delete destination[i];
            destination[i] = nullptr;
            continue;
        }
        if (!destination[i])
            destination[i] = std::make_unique<BlendPixel>().release();  // the destination array owns it
        destination[i]->copy(source[i]);
    }
}

double BlendPixel::difference(const BlendPixel* other) const {
    double total = 0.0;
    for (int i = 0; i < m_numChannels; ++i)
        total += std::fabs(m_values[i] - (other ? other->getvalue(i) : 0.0));
    return total;
}

void BlendPixel::calculateSmoothSum(int factor) {
    m_smoothFactor = factor;
    double total = 0.0;
    for (int i = 0; i < m_numChannels; ++i)
        total += smoothFunction(factor * m_values[i]);
    m_smoothSum = total;
}

double BlendPixel::getsmooth(int channel) const {
    if (m_smoothSum == 0.0 || channel < 0 || channel >= m_numChannels)
        return 0.0;
    return smoothFunction(m_smoothFactor * m_values[channel]) / m_smoothSum;
}

/*
 * Manages where a pixel's weights are stored and the state that goes with them. Every change of
 * channel count goes through one allocation step that leaves zeroed weights, after which the
 * callers update the count.
 */
#include "PlyraControl/raster/BlendPixel.h"

BlendPixel::BlendPixel() = default;

BlendPixel::BlendPixel(int numChannels) {
    if (numChannels > 0) {
        allocate(numChannels);
        m_numChannels = numChannels;
    }
}

BlendPixel::~BlendPixel() {
    freeHeap();
}

void BlendPixel::allocate(int count) {
    if (count <= kInlineChannels) {
        freeHeap();
        for (double& value : m_inline)
            value = 0.0;
        m_values = count > 0 ? m_inline : nullptr;
        return;
    }
    // Allocated before the old array is freed, so a failed allocation leaves the pixel as it was.
    double* values = new double[static_cast<std::size_t>(count)]();
    freeHeap();
    m_values = values;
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

void BlendPixel::changeNumChannels(int numChannels) {
    allocate(numChannels);
    m_numChannels = numChannels;
    m_smoothSum = 0.0;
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
    // Needs weights that are not yet normalised. Two regions of a stack of two give 1/2 + 1/2 = 1
    // and set the mark; two unstacked regions give 1 + 1 = 2 and do not.
    if (positive > 1 && total <= 1.01)
        m_stackedOnly = true;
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

#include "PlyraControl/document/InterSet.h"

#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/Set.h"

namespace PlyraControl {

InterSet::InterSet(Configuration* configuration) : m_configuration(configuration) {}

InterSet::~InterSet() = default;

CriticalSectionLock* InterSet::getBlendLock() const {
    Configuration* configuration = m_configuration.load(std::memory_order_acquire);
    return configuration ? configuration->getBlendLock() : nullptr;
}

BlendMode InterSet::getBlendMode() const {
    Configuration* configuration = m_configuration.load(std::memory_order_acquire);
    return configuration ? configuration->getBlendMode() : BlendModeNone;
}

void InterSet::copyMasksToBlendMasks() {
    Configuration* configuration = m_configuration.load(std::memory_order_acquire);
    if (!configuration)
        return;
    for (const auto& entry : configuration->getSets())
        entry.second->copyMaskToBlendMask();
}

void InterSet::copyMasksToMapperMasks() {
    Configuration* configuration = m_configuration.load(std::memory_order_acquire);
    if (!configuration)
        return;
    for (const auto& entry : configuration->getSets())
        entry.second->copyMaskToMapperMask();
}

std::wstring InterSet::processPath(const std::wstring& path) const {
    Configuration* configuration = m_configuration.load(std::memory_order_acquire);
    return configuration ? configuration->processPath(path) : Configuration::placePath(std::wstring(), path);
}

}  // namespace PlyraControl

#include "PlyraControl/document/InterSet.h"

#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/Set.h"

namespace PlyraControl {

InterSet::InterSet(Configuration* configuration) : m_configuration(configuration) {}

InterSet::~InterSet() = default;

CriticalSectionLock* InterSet::getBlendLock() const {
    return m_configuration ? m_configuration->getBlendLock() : nullptr;
}

BlendMode InterSet::getBlendMode() const {
    return m_configuration ? m_configuration->getBlendMode() : BlendModeNone;
}

void InterSet::copyMasksToBlendMasks() {
    if (!m_configuration)
        return;
    for (const auto& entry : m_configuration->getSets())
        entry.second->copyMaskToBlendMask();
}

void InterSet::copyMasksToMapperMasks() {
    if (!m_configuration)
        return;
    for (const auto& entry : m_configuration->getSets())
        entry.second->copyMaskToMapperMask();
}

std::wstring InterSet::processPath(const std::wstring& path) const {
    return m_configuration ? m_configuration->processPath(path) : Configuration::placePath(std::wstring(), path);
}

}  // namespace PlyraControl

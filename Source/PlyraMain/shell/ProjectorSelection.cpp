/*
 * Keeps a set of selected projectors and a group of their devices in step: a projector that enters
 * or leaves the set takes its device, if it has one, with it. Listeners learn of changes through
 * one signal, which clearSilently leaves out.
 */
#include "PlyraMain/shell/ProjectorSelection.h"
#include "PlyraMain/shell/PlyraModel.h"
#include "DeviceManager/MultiDevice/MultiDevice.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/projector/PlyraProjector.h"

ProjectorSelection::ProjectorSelection(PlyraModel* model)
    : m_model(model), m_multiDevice(std::make_unique<MultiDevice>()) {}

// Defined here because destroying the unique_ptr needs the complete MultiDevice type, which the
// header only declares.
ProjectorSelection::~ProjectorSelection() = default;

void ProjectorSelection::changeSelectedProjector(const PlyraProjectorUID& uid, bool selected) {
    PlyraProjector* projector = m_model->document ? m_model->document->getProjectorByUID(uid) : nullptr;
    if (projector) {
        if (selected) {
            m_selected.insert(projector);
            // A projector without a device is still selected; it just adds nothing to the group.
            if (Device* device = projector->getDevice())
                m_multiDevice->addDevice(device);
        } else if (m_selected.count(projector)) {
            if (Device* device = projector->getDevice())
                m_multiDevice->removeDevice(device);
            m_selected.erase(projector);
        }
    }
    Q_EMIT projectorSelectionChanged();
}

void ProjectorSelection::clearProjectorList() {
    m_multiDevice->removeAllDevices();
    m_selected.clear();
    Q_EMIT projectorSelectionChanged();
}

void ProjectorSelection::clearSilently() {
    m_multiDevice->removeAllDevices();
    m_selected.clear();
}

/*
 * Setting a slot outside 0 to 15 leaves the record's former slot in place.
 */
#include "PlyraControl/projector/ProjectorCommunicator.h"

CProjectorCommunicator::~CProjectorCommunicator() = default;

void CProjectorCommunicator::setMemoryLocation(int location) {
    if (location >= 0 && location <= 15)
        m_memoryLocation = location;
}

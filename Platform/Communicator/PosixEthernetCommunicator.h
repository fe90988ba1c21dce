#pragma once

#include "Communicator/EthernetCommunicator.h"
#include "Communicator/Export.h"

/// The TCP link under the name some device families use; it behaves as EthernetCommunicator.
class PLATFORMCOMMUNICATOR_EXPORT PosixEthernetCommunicator : public EthernetCommunicator {
public:
    using EthernetCommunicator::EthernetCommunicator;
    ~PosixEthernetCommunicator() override;
};

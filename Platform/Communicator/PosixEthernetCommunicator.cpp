#include "Communicator/PosixEthernetCommunicator.h"

PosixEthernetCommunicator::~PosixEthernetCommunicator() = default;

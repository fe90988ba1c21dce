#pragma once

#include "Communicator/DeviceException.h"
#include <string>

namespace Ombrin {

/// A transfer whose reply came whole but with a status outside 2xx: a DeviceException like the
/// other transfer failures, which also tells the status, so that a caller can take a 404 for a
/// file the projector does not hold.
class HttpStatusException : public DeviceException {
public:
    HttpStatusException(const char* file, int line, const std::wstring& message, long status);
    HttpStatusException(const HttpStatusException&) = default;
    HttpStatusException& operator=(const HttpStatusException&) = default;
    ~HttpStatusException() override;

    long status() const { return m_status; }

private:
    long m_status;
};

}  // namespace Ombrin

#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QPoint>

namespace LibClientApi {

/// Convergence points, written and read.
class IConvergenceApi {
public:
    virtual ~IConvergenceApi() = default;
    virtual LibKelvra::CResultCode convergenceRequest3100(QPoint point1, QPoint point2, QPoint point3) = 0;
    virtual LibKelvra::CResultCode convergenceRequest3101(QPoint* point1, QPoint* point2, QPoint* point3) = 0;
};

}  // namespace LibClientApi

#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QByteArray>

namespace LibClientApi {

/// The projector's certificates, read as bytes.
class ICertificateApi {
public:
    virtual ~ICertificateApi() = default;
    virtual LibKelvra::CResultCode certificateRequest1202(QByteArray* bytes) = 0;
    virtual LibKelvra::CResultCode certificateRequest1200(QByteArray* bytes) = 0;
    virtual LibKelvra::CResultCode certificateRequest1203(QByteArray* bytes) = 0;
    virtual LibKelvra::CResultCode certificateRequest1204(QByteArray* bytes) = 0;
};

}  // namespace LibClientApi

/*
 * Abstract interface for storage requests: each one is a pure virtual call that returns a
 * CResultCode, and pointer arguments carry documents and single values between the caller and the
 * implementation. Requests that deal with a whole document take a CXmlConfigBase pointer, so one
 * signature serves every class derived from that base. The interface holds no state of its own.
 */
#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QString>
#include <QStringList>

namespace LibClientApi {

// A forward declaration is enough here because only pointers are passed; code that calls into a
// document needs the full definition.
class CXmlConfigBase;

/// The projector's storage: its documents, network shares and space.
class IStorageApi {
public:
    virtual ~IStorageApi() = default;
    virtual LibKelvra::CResultCode storageRequest1130(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode storageRequest1131(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode storageRequest1132(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode storageRequest1133(const QString& address, const QString& text1,
                                                      const QString& text2, const QString& text3,
                                                      QStringList* texts) = 0;
    virtual LibKelvra::CResultCode storageRequest1134(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode storageRequest1135(const QString& address, const QString& text1,
                                                      const QString& text2, const QString& text3,
                                                      const QString& text4) = 0;
    virtual LibKelvra::CResultCode storageRequest1308(const QString& address, qint32 value, const QString& text1,
                                                      const QString& text2, const QString& text3) = 0;
    virtual LibKelvra::CResultCode storageRequest1137() = 0;
    virtual LibKelvra::CResultCode storageRequest1136(const QString& text) = 0;
    // The last two pointers are to 64-bit integers, so they can hold values above 2147483647,
    // which the two before them cannot.
    virtual LibKelvra::CResultCode storageRequest1138(bool* flag, qint32* value1, qint32* value2, qint64* value3,
                                                      qint64* value4) = 0;
    virtual LibKelvra::CResultCode storageRequest1031(CXmlConfigBase* document, qint32 value) = 0;
};

}  // namespace LibClientApi

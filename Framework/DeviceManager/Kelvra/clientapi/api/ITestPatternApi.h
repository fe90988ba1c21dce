/*
 * Abstract interface for test pattern requests, with a plain struct for one set of pattern values.
 * Each request returns a CResultCode; maps and the struct are passed by pointer, while
 * testPatternRequest1033 takes the struct's eight values one by one, in the same order.
 */
#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QMap>
#include <QString>

namespace LibClientApi {

/// What `testPatternRequest1037` reads; `testPatternRequest1033` sends the same values.
struct STestPatternValues {
    quint8 first = 0;
    quint8 second = 0;
    bool flag1 = false;
    bool flag2 = false;
    bool flag3 = false;
    double value = 0.0;
    // Signed here but quint32 in testPatternRequest1033, so passing a negative value on converts
    // it modulo 2^32: -1 becomes 4294967295.
    qint32 integer1 = 0;
    qint32 integer2 = 0;
};

/// Test patterns: selection, named values and settings.
class ITestPatternApi {
public:
    virtual ~ITestPatternApi() = default;
    virtual LibKelvra::CResultCode testPatternRequest1028(bool flag1, bool flag2, bool flag3, quint32 value, bool flag4,
                                                          bool flag5) = 0;
    virtual LibKelvra::CResultCode testPatternRequest1025(const QString& text) = 0;
    virtual LibKelvra::CResultCode testPatternRequest1035Kind2(QMap<QString, int>* values) = 0;
    virtual LibKelvra::CResultCode testPatternRequest1035Kind3(QMap<QString, int>* values) = 0;
    virtual LibKelvra::CResultCode testPatternRequest1033(quint8 value1, quint8 value2, bool flag1, bool flag2,
                                                          bool flag3, double value3, quint32 value4,
                                                          quint32 value5) = 0;
    virtual LibKelvra::CResultCode testPatternRequest1037(quint8 value, STestPatternValues* values) = 0;
};

}  // namespace LibClientApi

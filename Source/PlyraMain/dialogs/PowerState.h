#pragma once

#include "PlyraMain/Export.h"
#include <QMetaType>
#include <QString>

/// A projector's power state as one code: 0 off, 1 on, 10 cooling down, 11 warming up,
/// -1 unknown. A plain value, passed between threads by copy.
class PLYRAMAIN_EXPORT PowerState {
public:
    static constexpr int kOff = 0;
    static constexpr int kOn = 1;
    static constexpr int kCoolingDown = 10;
    static constexpr int kWarmingUp = 11;
    static constexpr int kUnknown = -1;

    PowerState(int code = kUnknown) : m_code(code) {}
    int code() const { return m_code; }
    operator int() const { return m_code; }

    /// "Off", "On", "Cooling Down", "Warming Up"; "Unknown" for -1 and every other code.
    QString toString() const;
    /// The code of a device's answer: 0, 1, 10 and 11 as they are, anything else -1.
    static int normalised(int deviceCode);

private:
    int m_code;
};

Q_DECLARE_METATYPE(PowerState)

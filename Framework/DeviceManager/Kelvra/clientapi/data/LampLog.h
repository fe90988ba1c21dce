#pragma once

#include <QString>

namespace LibClientApi {

/// One entry of a lamp's log. A plain value.
class CLampLog {
public:
    CLampLog() = default;
    CLampLog(const CLampLog&) = default;
    CLampLog& operator=(const CLampLog&) = default;
    virtual ~CLampLog();

    QString entryDate;
    QString entryMessage;

    bool operator==(const CLampLog& other) const {
        return entryDate == other.entryDate && entryMessage == other.entryMessage;
    }
};

}  // namespace LibClientApi

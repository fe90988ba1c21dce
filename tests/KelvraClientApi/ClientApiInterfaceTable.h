#pragma once

// The hand-written table of the client's interface requests: what each operation puts on the
// wire and how long it waits, and the document object the tables hand to operations.

#include "FakePqzProjector.h"

#include "DeviceManager/Kelvra/clientapi/ClientApi.h"
#include "DeviceManager/Kelvra/clientapi/data/XmlConfigBase.h"

#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace KelvraTest {

/// A document that keeps every text it was given and writes a fixed one.
class RecordingDocument : public LibClientApi::CXmlConfigBase {
public:
    bool fromXml(const QString& text) override {
        texts.append(text);
        return parses;
    }
    QString toXml(bool, bool) const override { return QStringLiteral("<D/>"); }

    QStringList texts;
    bool parses = true;
};

using Parameter = PlyraTest::FakePqzProjector::Parameter;

/// One request: the call, then what the projector must receive and the limit the client waits.
struct RequestRow {
    const char* name;
    std::function<LibKelvra::CResultCode(LibClientApi::CClientApi&)> call;
    std::uint16_t oid;
    std::uint8_t messageType;
    std::vector<Parameter> parameters;
    int timeoutMs = 5000;
};

/// The rows of every interface operation that sends, in the interfaces' order.
std::vector<RequestRow> requestRows();

}  // namespace KelvraTest

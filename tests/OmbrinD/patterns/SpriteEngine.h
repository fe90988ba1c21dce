#pragma once

#include "../DeviceFixtures.h"

#include "DeviceManager/Ombrin/patterns/OmbrinSpriteProcessor.h"
#include "Communicator/EthernetCommunicator.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "FakeJsonRpcProjector.h"
#include <json/json.h>
#include <memory>
#include <string>
#include <vector>

namespace OmbrinTest {

/// A sprite engine of the given version on 127.0.0.1 (a port of its own), an interpreter over a
/// link to it and a processor on that interpreter. Pixmap loads answer 5, sprite draws 9, the
/// other sprite requests true.
struct SpriteEngine {
    explicit SpriteEngine(int version = 3);
    /// The "params" of every request of `method`, in order.
    std::vector<Json::Value> paramsOf(const std::string& method) const;
    /// The methods of all requests after the version request, in order.
    std::vector<std::string> methods() const;
    /// Forgets the requests made so far.
    void forget();

    PlyraTest::FakeJsonRpcProjector fake;
    EthernetCommunicator link{L"127.0.0.1", fake.port(), 2000};
    std::shared_ptr<Jaydev::JsonInterpreter> interpreter = std::make_shared<Jaydev::JsonInterpreter>(&link);
    std::shared_ptr<OmbrinSpriteProcessor> sprites;

private:
    std::size_t m_skip = 1;
};

}  // namespace OmbrinTest

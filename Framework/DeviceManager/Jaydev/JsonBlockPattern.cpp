/*
 * Implements two block-pattern interfaces with one template that turns each operation into a JSON
 * request. The derived classes supply only the device, the communicator and the method prefix.
 * Operations without a result go through send, while the two getters call the connection directly
 * to receive an int. Arguments are converted in declaration order, and nothing is cached, so each
 * getter asks the server again. The template is instantiated here for both interfaces, which lets
 * its bodies stay out of the header.
 */
#include "DeviceManager/Jaydev/JsonBlockPattern.h"

#include "DeviceManager/Jaydev/JsonAdapter.h"
#include "DeviceManager/Jaydev/JsonConnection.h"

#include <log4cxx/logger.h>

namespace {

// The adapters' loggers; their operations log nothing of their own.
[[maybe_unused]] log4cxx::LoggerPtr preWarpLogger(
    log4cxx::Logger::getLogger("DeviceManager.Jaydev.JsonPreWarpBlockPattern"));
[[maybe_unused]] log4cxx::LoggerPtr projectorLogger(
    log4cxx::Logger::getLogger("DeviceManager.Jaydev.JsonProjectorBlockPattern"));

}  // namespace

namespace Jaydev {

// The device goes only to the interface base; requests use `communicator`. The two are separate
// parameters so that an adapter can work without a device.
template <class Interface>
JsonBlockPattern<Interface>::JsonBlockPattern(Device* device, Communicator* communicator, std::string prefix)
    : Interface(device), m_prefix(std::move(prefix)), m_connection(std::make_unique<JsonConnection>(communicator)) {}

// Kept out of the header because deleting the connection needs the complete JsonConnection type.
template <class Interface>
JsonBlockPattern<Interface>::~JsonBlockPattern() = default;

// The full method name is the prefix plus `operation`, for example "PreWarpBlockPattern::" and
// "setGapColor" give "PreWarpBlockPattern::setGapColor". The reply's value is discarded, but the
// call still waits for it, so failures surface here.
template <class Interface>
void JsonBlockPattern<Interface>::send(const std::string& operation, const Json::Value& params) {
    m_connection->callInternal<void>(m_prefix + operation, params, kAdapterTimeoutMs);
}

template <class Interface>
void JsonBlockPattern<Interface>::setPatternMode(int mode) {
    send("setPatternMode", JsonParams().addInt(mode).value());
}

template <class Interface>
int JsonBlockPattern<Interface>::getPatternMode() {
    return m_connection->callInternal<int>(m_prefix + "getPatternMode", JsonParams().value(), kAdapterTimeoutMs);
}

template <class Interface>
void JsonBlockPattern<Interface>::setDisplayMode(int mode) {
    send("setDisplayMode", JsonParams().addInt(mode).value());
}

template <class Interface>
void JsonBlockPattern<Interface>::setGapColor(int colour) {
    send("setGapColor", JsonParams().addInt(colour).value());
}

template <class Interface>
int JsonBlockPattern<Interface>::getArbitraryBlockLimit() {
    return m_connection->callInternal<int>(m_prefix + "getArbitraryBlockLimit", JsonParams().value(),
                                           kAdapterTimeoutMs);
}

template <class Interface>
void JsonBlockPattern<Interface>::setArbitraryBlock(int index, const Point<int, 2>& corner, const Point<int, 2>& extent,
                                                    int colour) {
    // The corner comes before the extent. Both use the key "Point2I", so swapping them would still
    // convert without complaint.
    send("setArbitraryBlock",
         JsonParams().addInt(index).add("Point2I", &corner).add("Point2I", &extent).addInt(colour).value());
}

template <class Interface>
void JsonBlockPattern<Interface>::setArbitraryBlocks(int start, const std::vector<Block>& blocks) {
    // Splits the blocks into parallel lists, because the request carries one list per attribute.
    // Entry i of each list comes from blocks[i], so two blocks give two corners, two extents and
    // two colours. The single loop keeps the lists equally long; skipping an entry in just one of
    // them would pair the wrong values.
    std::vector<Point<int, 2>> corners;
    std::vector<Point<int, 2>> extents;
    std::vector<int> colours;
    corners.reserve(blocks.size());
    extents.reserve(blocks.size());
    colours.reserve(blocks.size());
    for (const Block& block : blocks) {
        corners.push_back(block.corner);
        extents.push_back(block.extent);
        colours.push_back(block.colour);
    }
    // The wire name carries a 2 because C++ overloads share a name but the requests cannot: the
    // plain name belongs to the form with one extent and colour. An empty `blocks` is still sent,
    // with three empty lists.
    send("setArbitraryBlocks2", JsonParams()
                                    .addInt(start)
                                    .add("std::vector<Point2I>", &corners)
                                    .add("std::vector<Point2I>", &extents)
                                    .add("std::vector<int>", &colours)
                                    .value());
}

template <class Interface>
void JsonBlockPattern<Interface>::setArbitraryBlocks(int start, const std::vector<Point<int, 2>>& corners,
                                                     const Point<int, 2>& extent, int colour) {
    // Only the corners vary per block here; the extent and colour are sent once, as single values.
    send("setArbitraryBlocks", JsonParams()
                                   .addInt(start)
                                   .add("std::vector<Point2I>", &corners)
                                   .add("Point2I", &extent)
                                   .addInt(colour)
                                   .value());
}

template <class Interface>
void JsonBlockPattern<Interface>::clearArbitraryBlocks() {
    send("clearArbitraryBlocks", JsonParams().value());
}

template <class Interface>
void JsonBlockPattern<Interface>::setArbitraryBlockRange(int first, int last) {
    send("setArbitraryBlockRange", JsonParams().addInt(first).addInt(last).value());
}

template <class Interface>
void JsonBlockPattern<Interface>::setBinaryBlocksPerLine(int count) {
    send("setBinaryBlocksPerLine", JsonParams().addInt(count).value());
}

template <class Interface>
void JsonBlockPattern<Interface>::setBinaryNumBlockLines(int count) {
    send("setBinaryNumBlockLines", JsonParams().addInt(count).value());
}

template <class Interface>
void JsonBlockPattern<Interface>::setBinaryBlockColor(int colour) {
    send("setBinaryBlockColor", JsonParams().addInt(colour).value());
}

template <class Interface>
void JsonBlockPattern<Interface>::setBinaryBlockExponent(int a, int b) {
    // Two plain integers on the wire, told apart only by their order.
    send("setBinaryBlockExponent", JsonParams().addInt(a).addInt(b).value());
}

template <class Interface>
void JsonBlockPattern<Interface>::setBinaryStartPosition(const Point<int, 2>& position) {
    send("setBinaryStartPosition", JsonParams().add("Point2I", &position).value());
}

template <class Interface>
void JsonBlockPattern<Interface>::setBinaryStartBlockCount(int count) {
    send("setBinaryStartBlockCount", JsonParams().addInt(count).value());
}

template <class Interface>
void JsonBlockPattern<Interface>::setBinaryBlockSize(const Point<int, 2>& size) {
    send("setBinaryBlockSize", JsonParams().add("Point2I", &size).value());
}

template <class Interface>
void JsonBlockPattern<Interface>::setBinaryBlockSpacing(const Point<int, 2>& spacing) {
    send("setBinaryBlockSpacing", JsonParams().add("Point2I", &spacing).value());
}

template <class Interface>
void JsonBlockPattern<Interface>::flushCommandQueue(bool) {
    // The argument is unnamed because it has no effect: true and false produce the same request,
    // and either way the call waits for the reply.
    send("flushCommandQueue", JsonParams().value());
}

// The member bodies exist only in this source file, so users of the header link against these two
// instantiations. Supporting another interface takes a further line here and a matching extern
// declaration in the header.
template class JsonBlockPattern<PreWarpBlockPatternInterface>;
template class JsonBlockPattern<ProjectorBlockPatternInterface>;

// This prefix has no "Interface" in it, unlike the projector one below. It is part of every method
// name sent, so aligning the two would change the requests.
JsonPreWarpBlockPattern::JsonPreWarpBlockPattern(Device* device)
    : JsonBlockPattern(device, communicatorOf(device), "PreWarpBlockPattern::") {}

// Passes a null device to the interface base and uses the given communicator as it is.
JsonPreWarpBlockPattern::JsonPreWarpBlockPattern(Communicator* communicator)
    : JsonBlockPattern(nullptr, communicator, "PreWarpBlockPattern::") {}

// The communicator is looked up once, here; the adapter does not ask the device for it again.
JsonProjectorBlockPattern::JsonProjectorBlockPattern(Device* device)
    : JsonBlockPattern(device, communicatorOf(device), "ProjectorBlockPatternInterface::") {}

JsonProjectorBlockPattern::JsonProjectorBlockPattern(Communicator* communicator)
    : JsonBlockPattern(nullptr, communicator, "ProjectorBlockPatternInterface::") {}

}  // namespace Jaydev

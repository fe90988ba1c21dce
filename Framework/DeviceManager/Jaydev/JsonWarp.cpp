/*
 * Forwards warp operations to the server as blocking requests, and checks a mesh for folds
 * locally. Meshes and blend data travel through type converters looked up by key, which is why the
 * constructors register those keys before any request is made. The fold check reads only the mesh
 * and the job counter, and hands its findings to a callback. JsonWarpV1 reuses everything and
 * shifts just the selected location, while JTypeMeshProxy turns a mesh into XML text for the
 * requests.
 */
#include "DeviceManager/Jaydev/JsonWarp.h"

#include "DeviceManager/Jaydev/JsonAdapter.h"
#include "DeviceManager/Jaydev/JsonBlackLevel.h"
#include "DeviceManager/Jaydev/JsonBlending.h"
#include "DeviceManager/Jaydev/JsonConnection.h"
#include "DeviceManager/Jaydev/JsonMasking.h"
#include "DeviceManager/Jaydev/MarshalJson.h"

#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "Transforms/VectorField.h"
#include "devflags/Instrumentation.h"

#include <log4cxx/logger.h>

#include <algorithm>
#include <cmath>

namespace {

log4cxx::LoggerPtr logger(log4cxx::Logger::getLogger("DeviceManager.Jaydev.JsonWarp"));

const std::string kPrefix = "WarpInterface::";

/// Points sampled per line, less one.
constexpr int kLineSteps = 50;
/// Vertical lines, less one.
constexpr int kColumns = 16;
// Caps the work for very tall windows: 100 wide and 10000 high would ask for 1600 rows and gets
// 1024.
constexpr int kMaxRows = 1024;

// A job is current while the counter still holds its number: job 7 stops once the counter reads
// anything but 7. Relaxed order is enough, as no other data is handed over through the counter.
bool cancelled(int job, const std::atomic<int>* currentJob) {
    return currentJob && currentJob->load(std::memory_order_relaxed) != job;
}

/// Whether the map folds at (x, y): it runs backwards along x or y, or turns the little
/// frame of its two steps over. A NaN anywhere counts as a fold.
bool foldsAt(const Halvane::Transforms::VectorField& field, float x, float y) {
    // The neighbours lie one unit further down and right, so at the far edges the map is asked for
    // points just outside the window.
    const Point<float, 2> p = field.map(x, y);
    const Point<float, 2> q = field.map(x, y + 1.0f);
    const Point<float, 2> r = field.map(x + 1.0f, y);
    if (p.x > r.x || p.y > q.y)
        return true;
    // Together these form the determinant of the two steps, positive while the orientation is
    // kept. For an identity map at (10, 20) the steps are (0, 1) and (1, 0), so lhs is 1, rhs is 0
    // and there is no fold.
    const float lhs = (q.y - p.y) * (r.x - p.x);
    const float rhs = (r.y - p.y) * (q.x - p.x);
    // Written as a negation so that NaN, for which every comparison is false, ends as a fold; the
    // test above lets NaN through to here. Equality counts too, so an area squeezed to a line is
    // reported.
    return !(lhs > rhs);
}

}  // namespace

namespace Jaydev {

JsonWarp::JsonWarp(Device* device)
    : WarpInterface(device), m_connection(std::make_unique<JsonConnection>(communicatorOf(device))) {
    registerWarpTypes();
}

JsonWarp::JsonWarp(Communicator* communicator)
    : WarpInterface(nullptr), m_connection(std::make_unique<JsonConnection>(communicator)) {
    registerWarpTypes();
}

JsonWarp::~JsonWarp() = default;

// Four arguments share the key "BlendProxy", so only their position tells mask, screen mask, blend
// and uniformity apart. Swapping two would still encode without an error.
int JsonWarp::previewWarp(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                          BlendProxy* uniformity) {
    Instrumentation scope("JsonWarp::previewWarp", true);
    const JsonParams params = JsonParams()
                                  .addInt(location)
                                  .add("MeshProxy", mesh)
                                  .add("BlendProxy", mask)
                                  .add("BlendProxy", screenMask)
                                  .add("BlendProxy", blend)
                                  .add("BlendProxy", uniformity);
    return m_connection->callInternal<int>(kPrefix + "previewWarp", params.value(), kAdapterTimeoutMs);
}

int JsonWarp::saveWarp(int location, MeshProxy* mesh, bool) {
    Instrumentation scope("JsonWarp::saveWarp", true);
    const JsonParams params = JsonParams().addInt(location).add("MeshProxy", mesh);
    return m_connection->callInternal<int>(kPrefix + "saveWarp", params.value(), kAdapterTimeoutMs);
}

int JsonWarp::flushWarp() {
    return 0;
}

// Walks the vertical lines first, then the horizontal ones, collecting pieces in a local list. A
// cancelled run returns without calling `segments`, so a partial list is never delivered and
// callers must not wait for the callback after cancelling.
void JsonWarp::evaluateWarp(MeshProxy* mesh, SegmentsCallback segments, MessageCallback, int job,
                            const std::atomic<int>* currentJob) {
    Instrumentation scope("JsonWarp::evaluateWarp", true);
    WarpLineSegmentList found;
    // The map is obtained from the mesh and not copied, so the mesh must stay alive and unchanged
    // for the whole run.
    const Halvane::Transforms::VectorField* field = mesh ? mesh->getForwardMap() : nullptr;
    const Point<int, 2> size = mesh ? mesh->getInputWindowSize() : Point<int, 2>{0, 0};
    const double width = size.x;
    const double height = size.y;
    if (field && width > 0 && height > 0) {
        // Chooses rows that make the grid cells about square: 1920 by 1080 gives 16 * 1080 / 1920
        // = 9 rows, and cells of 120 by 120.
        const double rowsReal = std::floor(kColumns * height / width);
        // Clamped while still a double, so the cast to int cannot overflow. The lower bound keeps
        // the later division by rows valid: 3200 by 100 gives 0.5, floored to 0, raised to 1.
        const int rows = static_cast<int>(std::clamp(rowsReal, 1.0, static_cast<double>(kMaxRows)));

        // 0.0625 is 1/16 and has to change together with kColumns, or the last line no longer
        // falls on the right edge.
        const double columnStep = width * 0.0625;
        const double verticalStep = height / kLineSteps;
        for (int i = 0; i <= kColumns; ++i) {
            const double x = i * columnStep;
            for (int j = 0; j <= kLineSteps; ++j) {
                // Tested before every sample, so a cancelled run maps at most one more point.
                if (cancelled(job, currentJob))
                    return;
                const double y = j * verticalStep;
                const bool fold = foldsAt(*field, static_cast<float>(x), static_cast<float>(y));
                // A piece runs from the folding point back to the one before it, so the first
                // point of a line has none. At height 1080 the step is 21.6, and a fold at j = 3
                // marks y from 64.8 back to 43.2.
                if (j > 0 && fold)
                    found.push_back(WarpLineSegment{x, y, x, y - verticalStep, 1});
            }
        }

        // The second pass swaps the roles of x and y: lines are spaced by rowStep and sampled
        // along x. At 1920 by 1080 that is 120 between lines and 38.4 between samples.
        const double rowStep = height / rows;
        const double horizontalStep = width / kLineSteps;
        for (int r = 0; r <= rows; ++r) {
            const double y = r * rowStep;
            for (int k = 0; k <= kLineSteps; ++k) {
                if (cancelled(job, currentJob))
                    return;
                const double x = k * horizontalStep;
                const bool fold = foldsAt(*field, static_cast<float>(x), static_cast<float>(y));
                if (k > 0 && fold)
                    found.push_back(WarpLineSegment{x, y, x - horizontalStep, y, 1});
            }
        }
    }
    // Called once, on the calling thread, after both passes; an empty list is delivered as well,
    // which tells the caller that nothing was found.
    if (segments)
        segments(found);
}

void JsonWarp::showWarp() {
    Instrumentation scope("JsonWarp::showWarp", true);
    m_connection->callInternal<void>(kPrefix + "showWarp", JsonParams().value(), kAdapterTimeoutMs);
}

void JsonWarp::nameWarp(int location, const std::wstring& name) {
    m_connection->callInternal<void>(
        kPrefix + "nameWarp", JsonParams().addInt(location).add("std::wstring", &name).value(), kAdapterTimeoutMs);
}

void JsonWarp::deleteWarp(int location) {
    m_connection->callInternal<void>(kPrefix + "deleteWarp", JsonParams().addInt(location).value(), kAdapterTimeoutMs);
}

namespace {

// Builds the parameters for both previewAll and saveAll, so the two requests cannot drift apart.
// The twelve values are positional, and the two halves are ordered differently: blend comes second
// among the locations but fourth among the proxies, after mask and screenMask.
Json::Value allParams(int warpLocation, int blendLocation, int maskLocation, int screenMaskLocation,
                      int uniformityLocation, int blackLevelLocation, MeshProxy* mesh, BlendProxy* mask,
                      BlendProxy* screenMask, BlendProxy* blend, BlendProxy* uniformity, BlackLevelProxy* blackLevel) {
    return JsonParams()
        .addInt(warpLocation)
        .addInt(blendLocation)
        .addInt(maskLocation)
        .addInt(screenMaskLocation)
        .addInt(uniformityLocation)
        .addInt(blackLevelLocation)
        .add("MeshProxy", mesh)
        .add("BlendProxy", mask)
        .add("BlendProxy", screenMask)
        .add("BlendProxy", blend)
        .add("BlendProxy", uniformity)
        .add("BlackLevelProxy", blackLevel)
        .value();
}

}  // namespace

int JsonWarp::previewAll(int warpLocation, int blendLocation, int maskLocation, int screenMaskLocation,
                         int uniformityLocation, int blackLevelLocation, MeshProxy* mesh, BlendProxy* mask,
                         BlendProxy* screenMask, BlendProxy* blend, BlendProxy* uniformity,
                         BlackLevelProxy* blackLevel) {
    Instrumentation scope("JsonWarp::previewAll", true);
    return m_connection->callInternal<int>(kPrefix + "previewAll",
                                           allParams(warpLocation, blendLocation, maskLocation, screenMaskLocation,
                                                     uniformityLocation, blackLevelLocation, mesh, mask, screenMask,
                                                     blend, uniformity, blackLevel),
                                           kAdapterTimeoutMs);
}

int JsonWarp::saveAll(int warpLocation, int blendLocation, int maskLocation, int screenMaskLocation,
                      int uniformityLocation, int blackLevelLocation, MeshProxy* mesh, BlendProxy* mask,
                      BlendProxy* screenMask, BlendProxy* blend, BlendProxy* uniformity, BlackLevelProxy* blackLevel) {
    Instrumentation scope("JsonWarp::saveAll", true);
    return m_connection->callInternal<int>(kPrefix + "saveAll",
                                           allParams(warpLocation, blendLocation, maskLocation, screenMaskLocation,
                                                     uniformityLocation, blackLevelLocation, mesh, mask, screenMask,
                                                     blend, uniformity, blackLevel),
                                           kAdapterTimeoutMs);
}

// No setting is cached in this class: this getter and the ones below ask the server each time, so
// a value changed elsewhere is seen on the next call.
int JsonWarp::getHorizontalPreFilter() {
    return m_connection->callInternal<int>(kPrefix + "getHorizontalPreFilter", JsonParams().value(), kAdapterTimeoutMs);
}

void JsonWarp::setHorizontalPreFilter(unsigned value) {
    m_connection->callInternal<void>(kPrefix + "setHorizontalPreFilter", JsonParams().addUnsigned(value).value(),
                                     kAdapterTimeoutMs);
}

int JsonWarp::getVerticalPreFilter() {
    return m_connection->callInternal<int>(kPrefix + "getVerticalPreFilter", JsonParams().value(), kAdapterTimeoutMs);
}

void JsonWarp::setVerticalPreFilter(unsigned value) {
    m_connection->callInternal<void>(kPrefix + "setVerticalPreFilter", JsonParams().addUnsigned(value).value(),
                                     kAdapterTimeoutMs);
}

int JsonWarp::getLatency() {
    return m_connection->callInternal<int>(kPrefix + "getLatency", JsonParams().value(), kAdapterTimeoutMs);
}

void JsonWarp::setLatency(unsigned value) {
    m_connection->callInternal<void>(kPrefix + "setLatency", JsonParams().addUnsigned(value).value(),
                                     kAdapterTimeoutMs);
}

// Passes the server's number through unchanged. JsonWarpV1 overrides this and selectWarp as a
// pair, and the two must keep using the same numbering.
int JsonWarp::getWarpLocation() {
    return m_connection->callInternal<int>(kPrefix + "getWarpLocation", JsonParams().value(), kAdapterTimeoutMs);
}

void JsonWarp::selectWarp(unsigned location) {
    m_connection->callInternal<void>(kPrefix + "selectWarp", JsonParams().addUnsigned(location).value(),
                                     kAdapterTimeoutMs);
}

int JsonWarp::getMapControl() {
    return m_connection->callInternal<int>(kPrefix + "getMapControl", JsonParams().value(), kAdapterTimeoutMs);
}

void JsonWarp::setMapControl(unsigned value) {
    m_connection->callInternal<void>(kPrefix + "setMapControl", JsonParams().addUnsigned(value).value(),
                                     kAdapterTimeoutMs);
}

int JsonWarp::getSharpness() {
    return m_connection->callInternal<int>(kPrefix + "getSharpness", JsonParams().value(), kAdapterTimeoutMs);
}

void JsonWarp::setSharpness(unsigned value) {
    m_connection->callInternal<void>(kPrefix + "setSharpness", JsonParams().addUnsigned(value).value(),
                                     kAdapterTimeoutMs);
}

bool JsonWarp::doesPlyraSupportCurrentWarpFormat() {
    return m_connection->callInternal<bool>(kPrefix + "doesPlyraSupportCurrentWarpFormat", JsonParams().value(),
                                            kAdapterTimeoutMs);
}

std::wstring JsonWarp::getWarpXmlFromProjector(int location) {
    return m_connection->callInternal<std::wstring>(kPrefix + "getWarpXmlFromProjector",
                                                    JsonParams().addInt(location).value(), kAdapterTimeoutMs);
}

std::wstring JsonWarp::getBlendXmlFromProjector(int location) {
    return m_connection->callInternal<std::wstring>(kPrefix + "getBlendXmlFromProjector",
                                                    JsonParams().addInt(location).value(), kAdapterTimeoutMs);
}

// Fixed numbers in the caller's numbering. JsonWarpV1 inherits them, and its selectWarp sends 1
// and 4 as 3 and 6.
std::pair<int, int> JsonWarp::getWarpMemLocRange() {
    return {1, 4};
}

// The returned reference follows the member, so the next successful call changes the list under an
// earlier caller. Blend names have a list of their own and do not disturb this one.
const std::vector<TestPatternItem>& JsonWarp::getWarpNamesAndLocations() {
    m_warpNames = m_connection->callInternalAs<std::vector<TestPatternItem>>(
        "std::vector<TestPatternItem>", kPrefix + "getWarpNamesAndLocations", JsonParams().value(), kAdapterTimeoutMs);
    return m_warpNames;
}

const std::vector<TestPatternItem>& JsonWarp::getBlendNamesAndLocations() {
    m_blendNames = m_connection->callInternalAs<std::vector<TestPatternItem>>(
        "std::vector<TestPatternItem>", kPrefix + "getBlendNamesAndLocations", JsonParams().value(), kAdapterTimeoutMs);
    return m_blendNames;
}

// Runs for every adapter constructed; the checks keep a key that is already present from being
// entered again.
void JsonWarp::registerWarpTypes() {
    MarshalJson& registry = MarshalJson::instance();
    if (!registry.isRegistered("MeshProxy")) {
        // Static because the registry is given its address, which must stay valid after this
        // function returns.
        static JTypeMeshProxy converter;
        // The creation callback throws because a mesh cannot be built from JSON. The deleting one
        // casts back to MeshProxy first, since deleting through void* would not run the
        // destructor.
        registry.registerType(
            &converter, "MeshProxy",
            []() -> void* { throw HalvaneException(__FILE__, __LINE__, L"You cannot create a MeshProxy"); },
            [](void* value) { delete static_cast<MeshProxy*>(value); });
    }
    // From here one key stands for a whole group: if it is present, that adapter's registration is
    // skipped altogether.
    if (!registry.isRegistered("BlackLevelProxy"))
        JsonBlackLevel::registerBlackLevelTypes();
    if (!registry.isRegistered("BlendProxy"))
        JsonBlending::registerBlendingTypes();
    if (!registry.isRegistered("ControlCurveProxy"))
        JsonMasking::registerMaskingTypes();
}

JsonWarpV1::JsonWarpV1(Device* device) : JsonWarp(device) {}

JsonWarpV1::JsonWarpV1(Communicator* communicator) : JsonWarp(communicator) {}

// Undoes the shift made by selectWarp: 5 on the wire is location 3 for the caller. A wire value of
// 0 or 1 comes out negative.
int JsonWarpV1::getWarpLocation() {
    return connection().callInternal<int>(kPrefix + "getWarpLocation", JsonParams().value(), kAdapterTimeoutMs) - 2;
}

// Location 1 goes out as 3. The sum is unsigned and wraps, so -1 read from getWarpLocation and
// passed back in is sent as 1 again. Locations given to the inherited calls, such as saveWarp or
// nameWarp, are not shifted.
void JsonWarpV1::selectWarp(unsigned location) {
    connection().callInternal<void>(kPrefix + "selectWarp", JsonParams().addUnsigned(location + 2u).value(),
                                    kAdapterTimeoutMs);
}

Json::Value JTypeMeshProxy::toJson(const void* value, const JTypeOptions&) const {
    const auto* mesh = static_cast<const MeshProxy*>(value);
    if (!mesh)
        return Json::Value();
    // The mesh gives wide text, while JSON strings hold UTF-8, hence the conversion.
    return Json::Value(Common::wideToUtf8(mesh->toXml()));
}

// Reading gives a null pointer without raising anything; only the registered creation callback
// throws.
void* JTypeMeshProxy::fromJson(const Json::Value&) const {
    return nullptr;
}

}  // namespace Jaydev

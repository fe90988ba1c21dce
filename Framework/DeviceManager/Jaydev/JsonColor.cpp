/*
 * Maps colour operations to JSON-RPC requests, one round trip per request. Plain reads and writes
 * go through four small helpers that add the prefix, the parameters and the timeout; operations
 * with other argument or result types call the connection directly. Gamuts and adjustment lists
 * cross the wire through converters looked up by type key, which is why both constructors register
 * those keys before any request can be made. The gamut converter works from one table in both
 * directions, so writing and reading cannot drift apart.
 */
#include "DeviceManager/Jaydev/JsonColor.h"

#include "DeviceManager/Jaydev/JsonAdapter.h"
#include "DeviceManager/Jaydev/JsonConnection.h"
#include "DeviceManager/Jaydev/MarshalJson.h"
#include "DeviceManager/Jaydev/MarshalTypes.h"

#include "Common/HalvaneException.h"
#include "Common/JsonCompat.h"

#include <utility>

namespace {

const std::string kPrefix = "ColorInterface::";

using AdjustmentType = ColorInterface::ColorAdjustmentType;

// The twelve members of a gamut's JSON form and where each goes.
struct GamutMember {
    // Key in the JSON object, matched exactly when reading.
    const char* name;
    // Selects one of the four points inside a gamut; it is applied first, and the component
    // pointer is then applied to the point it gives.
    Gamut::P Gamut::*point;
    double Gamut::P::*component;
};

// Both directions of JTypeGamut loop over this table. A row added here is written by toJson and at
// once becomes mandatory in fromJson, so peers that do not send it would be refused.
const GamutMember kGamutMembers[] = {
    {"rx", &Gamut::red, &Gamut::P::x},   {"ry", &Gamut::red, &Gamut::P::y},   {"rz", &Gamut::red, &Gamut::P::z},
    {"gx", &Gamut::green, &Gamut::P::x}, {"gy", &Gamut::green, &Gamut::P::y}, {"gz", &Gamut::green, &Gamut::P::z},
    {"bx", &Gamut::blue, &Gamut::P::x},  {"by", &Gamut::blue, &Gamut::P::y},  {"bz", &Gamut::blue, &Gamut::P::z},
    {"wx", &Gamut::white, &Gamut::P::x}, {"wy", &Gamut::white, &Gamut::P::y}, {"wz", &Gamut::white, &Gamut::P::z},
};

}  // namespace

// The communicator is looked up once, here; the adapter does not ask the device for it again in
// this code.
JsonColor::JsonColor(Device* device)
    : ColorInterface(device), m_connection(std::make_unique<Jaydev::JsonConnection>(Jaydev::communicatorOf(device))) {
    // Must come before the first request that carries a gamut or an adjustment list, since those
    // name their converter by key. Repeating it for every adapter is harmless because keys already
    // present are skipped.
    registerColorInterfaceTypes();
}

// The base gets a null device.
JsonColor::JsonColor(Communicator* communicator)
    : ColorInterface(nullptr), m_connection(std::make_unique<Jaydev::JsonConnection>(communicator)) {
    registerColorInterfaceTypes();
}

// Defined where JsonConnection is complete; the header only declares it, and unique_ptr could not
// delete it there.
JsonColor::~JsonColor() = default;

// The operation name is appended to the prefix, so readInt("getRedOfRed") asks for
// "ColorInterface::getRedOfRed" with empty parameters. The name is therefore part of the wire
// protocol and must match the server's spelling.
int JsonColor::readInt(const char* operation) {
    return m_connection->callInternal<int>(kPrefix + operation, Jaydev::JsonParams().value(),
                                           Jaydev::kAdapterTimeoutMs);
}

// Kept apart from readInt because the template argument chooses how the result is converted, and
// with it which numbers are accepted.
unsigned JsonColor::readUnsigned(const char* operation) {
    return m_connection->callInternal<unsigned>(kPrefix + operation, Jaydev::JsonParams().value(),
                                                Jaydev::kAdapterTimeoutMs);
}

// Waits for the reply although no value is returned, so a failure reported by the server surfaces
// in the setter that caused it.
void JsonColor::sendInt(const char* operation, int value) {
    m_connection->callInternal<void>(kPrefix + operation, Jaydev::JsonParams().addInt(value).value(),
                                     Jaydev::kAdapterTimeoutMs);
}

// A list of the wrong length is still handed over and only the return value tells: 8 numbers where
// 9 are expected leave 8 in the caller's list and give false. Callers must check the result before
// indexing.
bool JsonColor::readList(const char* operation, const Json::Value& params, std::vector<int>& values,
                         std::size_t expected) {
    // Received into a local first, so an exception from the call leaves the caller's list
    // untouched.
    std::vector<int> answer =
        m_connection->callInternal<std::vector<int>>(kPrefix + operation, params, Jaydev::kAdapterTimeoutMs);
    values = std::move(answer);
    return values.size() == expected;
}

bool JsonColor::isColorMatcherEnabled() {
    throw HalvaneException(__FILE__, __LINE__, L"Not Implemented");
}

int JsonColor::getSelectedColorAdjustment() {
    return readInt("getSelectedColorAdjustment");
}

// From here to getBlueOfBlueMax each reader sends its own name. A value and its Min and Max are
// three separate exchanges, so the server may change between them and the three need not describe
// one moment.
int JsonColor::getRedOfRed() {
    return readInt("getRedOfRed");
}
int JsonColor::getRedOfRedMin() {
    return readInt("getRedOfRedMin");
}
int JsonColor::getRedOfRedMax() {
    return readInt("getRedOfRedMax");
}
int JsonColor::getGreenOfRed() {
    return readInt("getGreenOfRed");
}
int JsonColor::getGreenOfRedMin() {
    return readInt("getGreenOfRedMin");
}
int JsonColor::getGreenOfRedMax() {
    return readInt("getGreenOfRedMax");
}
int JsonColor::getBlueOfRed() {
    return readInt("getBlueOfRed");
}
int JsonColor::getBlueOfRedMin() {
    return readInt("getBlueOfRedMin");
}
int JsonColor::getBlueOfRedMax() {
    return readInt("getBlueOfRedMax");
}
int JsonColor::getRedOfGreen() {
    return readInt("getRedOfGreen");
}
int JsonColor::getRedOfGreenMin() {
    return readInt("getRedOfGreenMin");
}
int JsonColor::getRedOfGreenMax() {
    return readInt("getRedOfGreenMax");
}
int JsonColor::getGreenOfGreen() {
    return readInt("getGreenOfGreen");
}
int JsonColor::getGreenOfGreenMin() {
    return readInt("getGreenOfGreenMin");
}
int JsonColor::getGreenOfGreenMax() {
    return readInt("getGreenOfGreenMax");
}
int JsonColor::getBlueOfGreen() {
    return readInt("getBlueOfGreen");
}
int JsonColor::getBlueOfGreenMin() {
    return readInt("getBlueOfGreenMin");
}
int JsonColor::getBlueOfGreenMax() {
    return readInt("getBlueOfGreenMax");
}
int JsonColor::getRedOfBlue() {
    return readInt("getRedOfBlue");
}
int JsonColor::getRedOfBlueMin() {
    return readInt("getRedOfBlueMin");
}
int JsonColor::getRedOfBlueMax() {
    return readInt("getRedOfBlueMax");
}
int JsonColor::getGreenOfBlue() {
    return readInt("getGreenOfBlue");
}
int JsonColor::getGreenOfBlueMin() {
    return readInt("getGreenOfBlueMin");
}
int JsonColor::getGreenOfBlueMax() {
    return readInt("getGreenOfBlueMax");
}
int JsonColor::getBlueOfBlue() {
    return readInt("getBlueOfBlue");
}
int JsonColor::getBlueOfBlueMin() {
    return readInt("getBlueOfBlueMin");
}
int JsonColor::getBlueOfBlueMax() {
    return readInt("getBlueOfBlueMax");
}

void JsonColor::setSelectedColorAdjustment(int adjustment) {
    sendInt("setSelectedColorAdjustment", adjustment);
}

// The component setters pass the value on as given. The bounds from the matching Min and Max
// readers are not consulted here, so refusing or clamping a value is up to the server.
void JsonColor::setRedOfRed(int value) {
    sendInt("setRedOfRed", value);
}
void JsonColor::setGreenOfRed(int value) {
    sendInt("setGreenOfRed", value);
}
void JsonColor::setBlueOfRed(int value) {
    sendInt("setBlueOfRed", value);
}
void JsonColor::setRedOfGreen(int value) {
    sendInt("setRedOfGreen", value);
}
void JsonColor::setGreenOfGreen(int value) {
    sendInt("setGreenOfGreen", value);
}
void JsonColor::setBlueOfGreen(int value) {
    sendInt("setBlueOfGreen", value);
}
void JsonColor::setRedOfBlue(int value) {
    sendInt("setRedOfBlue", value);
}
void JsonColor::setGreenOfBlue(int value) {
    sendInt("setGreenOfBlue", value);
}
void JsonColor::setBlueOfBlue(int value) {
    sendInt("setBlueOfBlue", value);
}

// True only for exactly 18 numbers; 17 or 19 still replace the list but give false.
bool JsonColor::getSaturationValueRanges(std::vector<int>& values) {
    return readList("getSaturationValueRanges", Jaydev::JsonParams().value(), values, 18);
}

// Expects 9 numbers, half of what the ranges call expects.
bool JsonColor::getSaturationValues(std::vector<int>& values) {
    return readList("getSaturationValues", Jaydev::JsonParams().value(), values, 9);
}

// The list goes first and the selector second. The list is taken by address under its type key,
// and its length is not checked before sending.
void JsonColor::setColorXY(std::vector<int>& values, int which) {
    const Jaydev::JsonParams params = Jaydev::JsonParams().add("std::vector<int>", &values).addInt(which);
    m_connection->callInternal<void>(kPrefix + "setColorXY", params.value(), Jaydev::kAdapterTimeoutMs);
}

// The coordinate readers convert the reply as unsigned, unlike the component readers above, which
// use int.
unsigned JsonColor::getRedX() {
    return readUnsigned("getRedX");
}
unsigned JsonColor::getRedY() {
    return readUnsigned("getRedY");
}
unsigned JsonColor::getGreenX() {
    return readUnsigned("getGreenX");
}
unsigned JsonColor::getGreenY() {
    return readUnsigned("getGreenY");
}
unsigned JsonColor::getBlueX() {
    return readUnsigned("getBlueX");
}
unsigned JsonColor::getBlueY() {
    return readUnsigned("getBlueY");
}
unsigned JsonColor::getWhiteX() {
    return readUnsigned("getWhiteX");
}
unsigned JsonColor::getWhiteY() {
    return readUnsigned("getWhiteY");
}

// The coordinate setters take int and go through sendInt, although the matching readers return
// unsigned. A value obtained from a reader is thus converted to int on its way back.
void JsonColor::setRedX(int value) {
    sendInt("setRedX", value);
}
void JsonColor::setRedY(int value) {
    sendInt("setRedY", value);
}
void JsonColor::setGreenX(int value) {
    sendInt("setGreenX", value);
}
void JsonColor::setGreenY(int value) {
    sendInt("setGreenY", value);
}
void JsonColor::setBlueX(int value) {
    sendInt("setBlueX", value);
}
void JsonColor::setBlueY(int value) {
    sendInt("setBlueY", value);
}
void JsonColor::setWhiteX(int value) {
    sendInt("setWhiteX", value);
}
void JsonColor::setWhiteY(int value) {
    sendInt("setWhiteY", value);
}

unsigned JsonColor::getColorXYMin() {
    return readUnsigned("getColorXYMin");
}

unsigned JsonColor::getColorXYMax() {
    return readUnsigned("getColorXYMax");
}

// The name is a by-value parameter, so its address stays valid for the whole call. Success means
// exactly 8 numbers came back.
bool JsonColor::getXYValues(std::vector<int>& values, std::wstring name) {
    return readList("getXYValues", Jaydev::JsonParams().add("std::wstring", &name).value(), values, 8);
}

unsigned JsonColor::getColorTemperature() {
    return readUnsigned("getColorTemperature");
}

// Does not use sendInt, because that takes an int: a value above 2147483647 would change sign on
// the way, while addUnsigned takes it as it is.
void JsonColor::setColorTemperature(unsigned kelvin) {
    m_connection->callInternal<void>(kPrefix + "setColorTemperature", Jaydev::JsonParams().addUnsigned(kelvin).value(),
                                     Jaydev::kAdapterTimeoutMs);
}

unsigned JsonColor::getColorTemperatureMin() {
    return readUnsigned("getColorTemperatureMin");
}

unsigned JsonColor::getColorTemperatureMax() {
    return readUnsigned("getColorTemperatureMax");
}

// There is no range operation on the wire; these are the same two requests that
// getColorTemperatureMin and getColorTemperatureMax send. Another thread's request can run between
// them, as the connection is locked per exchange.
void JsonColor::getColorTemperatureRange(unsigned& min, unsigned& max) {
    min = readUnsigned("getColorTemperatureMin");
    max = readUnsigned("getColorTemperatureMax");
}

unsigned JsonColor::getColorEnable() {
    return readUnsigned("getColorEnable");
}

// Unsigned for the same reason as the colour temperature; the parameter is a number, not a JSON
// boolean.
void JsonColor::setColorEnable(unsigned enable) {
    m_connection->callInternal<void>(kPrefix + "setColorEnable", Jaydev::JsonParams().addUnsigned(enable).value(),
                                     Jaydev::kAdapterTimeoutMs);
}

// The result is the server's own answer. Communication failures come as exceptions, so false means
// that the server replied and said false.
bool JsonColor::recalcColorXY() {
    return m_connection->callInternal<bool>(kPrefix + "recalcColorXY", Jaydev::JsonParams().value(),
                                            Jaydev::kAdapterTimeoutMs);
}

bool JsonColor::recalcColorSat() {
    return m_connection->callInternal<bool>(kPrefix + "recalcColorSat", Jaydev::JsonParams().value(),
                                            Jaydev::kAdapterTimeoutMs);
}

// The key "Gamut" picks JTypeGamut for the result explicitly, where the plain reads leave the
// choice to the C++ type.
Gamut JsonColor::getGamut(std::wstring name) {
    return m_connection->callInternalAs<Gamut>("Gamut", kPrefix + "getGamut",
                                               Jaydev::JsonParams().add("std::wstring", &name).value(),
                                               Jaydev::kAdapterTimeoutMs);
}

// The parameters are positional, so the name must be added before the gamut. Both are copies owned
// by this call and outlive the request built from their addresses.
void JsonColor::setGamut(std::wstring name, Gamut gamut) {
    const Jaydev::JsonParams params = Jaydev::JsonParams().add("std::wstring", &name).add("Gamut", &gamut);
    m_connection->callInternal<void>(kPrefix + "setGamut", params.value(), Jaydev::kAdapterTimeoutMs);
}

void JsonColor::overwriteMaxDrives(Gamut gamut) {
    m_connection->callInternal<void>(kPrefix + "overwriteMaxDrives", Jaydev::JsonParams().add("Gamut", &gamut).value(),
                                     Jaydev::kAdapterTimeoutMs);
}

// The returned reference names the same member on every call. A caller that keeps it sees the new
// list after the next successful call, while iterators and element references taken earlier become
// invalid.
const std::vector<TestPatternItem>& JsonColor::getColorAdjustmentList() {
    std::vector<TestPatternItem> answer = m_connection->callInternalAs<std::vector<TestPatternItem>>(
        "std::vector<TestPatternItem>", kPrefix + "getColorAdjustmentList", Jaydev::JsonParams().value(),
        Jaydev::kAdapterTimeoutMs);
    // Reached only when the call succeeded, which is what keeps the previous list after a failure.
    m_colorAdjustments = std::move(answer);
    return m_colorAdjustments;
}

std::vector<ColorInterface::ColorAdjustmentType> JsonColor::getColorAdjustmentTypes() {
    return m_connection->callInternalAs<std::vector<AdjustmentType>>(
        "std::vector<ColorInterface::ColorAdjustmentType>", kPrefix + "getColorAdjustmentTypes",
        Jaydev::JsonParams().value(), Jaydev::kAdapterTimeoutMs);
}

// Static and repeatable, so it can also run without an adapter. Each key is tested on its own,
// which lets a partly filled registry be completed.
void JsonColor::registerColorInterfaceTypes() {
    using Jaydev::JTypeInteger;
    using Jaydev::JTypePairIntString;
    using Jaydev::JTypeVector;
    // Converters are made once and live as long as the process, as the registry expects.
    static JTypeGamut gamut;
    // Declared before the list converter below, which takes its address. Both are static because
    // the registry holds pointers to them.
    static JTypeInteger<AdjustmentType> adjustmentType;
    static JTypeVector<AdjustmentType> adjustmentTypes(&adjustmentType, JTypeInteger<AdjustmentType>::refusal());
    static JTypePairIntString adjustmentItem;
    static JTypeVector<TestPatternItem> adjustmentItems(&adjustmentItem, JTypePairIntString::refusal());

    Jaydev::MarshalJson& registry = Jaydev::MarshalJson::instance();
    if (!registry.isRegistered("Gamut"))
        registry.registerType<Gamut>(&gamut, "Gamut");
    // The test comes first so that a converter someone else entered under this key stays in force.
    if (!registry.isRegistered("ColorInterface::ColorAdjustmentType"))
        registry.registerType<AdjustmentType>(&adjustmentType, "ColorInterface::ColorAdjustmentType");
    if (!registry.isRegistered("std::vector<ColorInterface::ColorAdjustmentType>"))
        registry.registerType<std::vector<AdjustmentType>>(&adjustmentTypes,
                                                           "std::vector<ColorInterface::ColorAdjustmentType>");
    if (!registry.isRegistered("ColorAdjustmentItem"))
        registry.registerType<TestPatternItem>(&adjustmentItem, "ColorAdjustmentItem");
    if (!registry.isRegistered("std::vector<ColorAdjustmentItem>"))
        registry.registerType<std::vector<TestPatternItem>>(&adjustmentItems, "std::vector<ColorAdjustmentItem>");
}

// The pointer must refer to a Gamut, as the cast from void cannot check it.
Json::Value JTypeGamut::toJson(const void* value, const Jaydev::JTypeOptions&) const {
    const auto* gamut = static_cast<const Gamut*>(value);
    if (!gamut)
        return Json::Value();
    Json::Value object(Json::objectValue);
    // For the row "gy" the expression reads gamut->green.y and stores it under "gy"; twelve rows
    // give twelve members.
    for (const GamutMember& m : kGamutMembers)
        object[m.name] = Json::Value((gamut->*m.point).*m.component);
    return object;
}

// The caller receives ownership of the new Gamut. Null is not an error here but an absent gamut,
// so the result must be tested before use.
void* JTypeGamut::fromJson(const Json::Value& value) const {
    if (value.isNull())
        return nullptr;
    if (!value.isObject())
        JAYDEV_REFUSE(refusal());
    // Every member is checked before anything is allocated, so a gamut is never half filled: an
    // object lacking just "wz" is refused as a whole. Members not in the table are ignored.
    for (const GamutMember& m : kGamutMembers) {
        if (!Common::JsonCompat::hasMember(value, m.name) ||
            !Jaydev::JsonRules::passesReal(Common::JsonCompat::member(value, m.name)))
            JAYDEV_REFUSE(refusal());
    }
    // Held by unique_ptr so that an exception while reading the components frees it; release()
    // gives it up only once it is complete.
    auto gamut = std::make_unique<Gamut>();
    for (const GamutMember& m : kGamutMembers)
        ((*gamut).*m.point).*m.component = Jaydev::JsonRules::readReal(Common::JsonCompat::member(value, m.name));
    return gamut.release();
}

/*
 * Turns C++ values handed over as untyped pointers into JSON and back. A toJson casts the pointer
 * to the one type its converter stands for, so a pointer to another type is undefined behaviour
 * that nothing here can detect. A fromJson goes through fixed steps: JSON null gives a null
 * pointer, a value failing the check is refused by an exception, and what passes is read into a
 * new object that the caller has to delete as that same type. JTypeJsonValue alone skips the null
 * and check steps. The checks and reads come from JsonRules, which forwards to Common::JsonCompat,
 * and the converters hold no state of their own.
 */
#include "DeviceManager/Jaydev/MarshalTypes.h"

#include "Common/HalvaneException.h"
#include "Common/JsonCompat.h"
#include "Common/Point.h"
#include "Common/Utf.h"
#include "Devices/PointOfView.h"

#include <utility>

namespace Jaydev {

JType::JType() = default;
JType::JType(const JType&) = default;
JType::JType(JType&&) noexcept = default;
JType& JType::operator=(const JType&) = default;
JType& JType::operator=(JType&&) noexcept = default;
JType::~JType() = default;

// Leaves only by throwing, so code after a refusal can rely on the check having passed. A null
// file name is replaced by an empty one, and the UTF-8 text is widened for the exception.
void refuseJsonValue(const char* file, int line, const std::string& text) {
    throw HalvaneParseException(file ? file : "", line, Common::utf8ToWide(text));
}

namespace JsonRules {
// The functions of this namespace only forward. A changed rule belongs in Common::JsonCompat,
// where the converters below and the templates in the header pick it up together.
bool passesSignedInteger(const Json::Value& value) {
    return Common::JsonCompat::passesSignedInteger(value);
}
bool passesUnsignedInteger(const Json::Value& value) {
    return Common::JsonCompat::passesUnsignedInteger(value);
}
bool passesReal(const Json::Value& value) {
    return Common::JsonCompat::passesReal(value);
}
bool passesBool(const Json::Value& value) {
    return Common::JsonCompat::passesBool(value);
}
bool passesText(const Json::Value& value) {
    return Common::JsonCompat::passesText(value);
}
std::int64_t readInt64(const Json::Value& value) {
    return Common::JsonCompat::readInt64(value);
}
std::uint64_t readUInt64(const Json::Value& value) {
    return Common::JsonCompat::readUInt64(value);
}
std::int32_t readInt32(const Json::Value& value) {
    return Common::JsonCompat::readInt32(value);
}
double readReal(const Json::Value& value) {
    return Common::JsonCompat::readReal(value);
}
bool readBool(const Json::Value& value) {
    return Common::JsonCompat::readBool(value);
}
std::string readText(const Json::Value& value) {
    return Common::JsonCompat::readText(value);
}
}  // namespace JsonRules

using namespace JsonRules;
using Common::JsonCompat::hasMember;
using Common::JsonCompat::member;

Json::Value JTypeBool::toJson(const void* value, const JTypeOptions&) const {
    if (!value)
        return Json::Value();
    return Json::Value(*static_cast<const bool*>(value));
}

void* JTypeBool::fromJson(const Json::Value& value) const {
    if (value.isNull())
        return nullptr;
    // The check has to come before the read, because a refusal carries this converter's own text
    // while a failing read would raise whatever the reader raises.
    if (!passesBool(value))
        JAYDEV_REFUSE(refusal());
    return new bool(readBool(value));
}

Json::Value JTypeString::toJson(const void* value, const JTypeOptions&) const {
    if (!value)
        return Json::Value();
    return Json::Value(*static_cast<const std::string*>(value));
}

void* JTypeString::fromJson(const Json::Value& value) const {
    if (value.isNull())
        return nullptr;
    if (!passesText(value))
        JAYDEV_REFUSE(refusal());
    return new std::string(readText(value));
}

Json::Value JTypeWString::toJson(const void* value, const JTypeOptions&) const {
    if (!value)
        return Json::Value();
    return Json::Value(Common::wideToUtf8(*static_cast<const std::wstring*>(value)));
}

void* JTypeWString::fromJson(const Json::Value& value) const {
    if (value.isNull())
        return nullptr;
    if (!passesText(value))
        JAYDEV_REFUSE(refusal());
    return new std::wstring(Common::utf8ToWide(readText(value)));
}

Json::Value JTypeJsonValue::toJson(const void* value, const JTypeOptions&) const {
    if (!value)
        return Json::Value();
    return *static_cast<const Json::Value*>(value);
}

// Never returns a null pointer, not even for JSON null. In a JTypeVector, which refuses an element
// whose converter returns null, a null element is therefore kept as a value when this is the
// element converter.
void* JTypeJsonValue::fromJson(const Json::Value& value) const {
    return new Json::Value(value);
}

// Dereferences at once, so the pointer must not be null. The point, view and pair converters all
// have this precondition, whereas the boolean, text and JSON value ones write null for a null
// pointer.
Json::Value JTypePoint2I::toJson(const void* value, const JTypeOptions&) const {
    const auto& point = *static_cast<const Point<int, 2>*>(value);
    Json::Value object(Json::objectValue);
    object["x"] = Json::Int(point.x);
    object["y"] = Json::Int(point.y);
    return object;
}

void* JTypePoint2I::fromJson(const Json::Value& value) const {
    if (value.isNull())
        return nullptr;
    // Presence is tested before type, and the short circuit stops at the first failure. {"x": 3,
    // "y": -4} gives the point (3, -4), {"x": 3} is refused, and further members are ignored.
    if (!hasMember(value, "x") || !hasMember(value, "y") || !passesSignedInteger(member(value, "x")) ||
        !passesSignedInteger(member(value, "y")))
        JAYDEV_REFUSE(refusal());
    // readInt32 can throw for a number outside 32 bits. Both reads are done before the allocation,
    // so a throw leaves nothing to free.
    const int x = readInt32(member(value, "x"));
    const int y = readInt32(member(value, "y"));
    return new Point<int, 2>(x, y);
}

namespace {

// Shared by both three-dimensional points: x, y and z must each be present and pass as a real. The
// first one that does not ends the search.
bool hasRealMembers(const Json::Value& value) {
    for (const char* name : {"x", "y", "z"})
        if (!hasMember(value, name) || !passesReal(member(value, name)))
            return false;
    return true;
}

}  // namespace

Json::Value JTypePoint3D::toJson(const void* value, const JTypeOptions&) const {
    const auto& point = *static_cast<const Point<double, 3>*>(value);
    Json::Value object(Json::objectValue);
    object["x"] = point.x;
    object["y"] = point.y;
    object["z"] = point.z;
    return object;
}

void* JTypePoint3D::fromJson(const Json::Value& value) const {
    if (value.isNull())
        return nullptr;
    if (!hasRealMembers(value))
        JAYDEV_REFUSE(refusal());
    return new Point<double, 3>(readReal(member(value, "x")), readReal(member(value, "y")),
                                readReal(member(value, "z")));
}

Json::Value JTypePoint3F::toJson(const void* value, const JTypeOptions&) const {
    const auto& point = *static_cast<const Point<float, 3>*>(value);
    Json::Value object(Json::objectValue);
    // Widening is exact, so the text may show more digits than expected: 0.1f is written as about
    // 0.10000000149, which reads back as the same float.
    object["x"] = static_cast<double>(point.x);
    object["y"] = static_cast<double>(point.y);
    object["z"] = static_cast<double>(point.z);
    return object;
}

void* JTypePoint3F::fromJson(const Json::Value& value) const {
    if (value.isNull())
        return nullptr;
    if (!hasRealMembers(value))
        JAYDEV_REFUSE(refusal());
    // Components go through the float converter instead of a plain cast, so they follow its range
    // rule: 1e39 lies beyond the largest float, about 3.4e38, and becomes positive infinity.
    const JTypeReal<float> real;
    auto component = [&](const char* name) {
        // The converter returns a float on the heap. The unique_ptr frees it once the value has
        // been copied out.
        std::unique_ptr<float> v(static_cast<float*>(real.fromJson(member(value, name))));
        return *v;
    };
    const float x = component("x");
    const float y = component("y");
    const float z = component("z");
    return new Point<float, 3>(x, y, z);
}

namespace {

// Ties a JSON member name to the double it stands for, through a pointer to member.
struct PointOfViewField {
    const char* name;
    double PointOfView::*field;
};

// Drives both directions, so a new row is written and read without touching the two methods. The
// names are the wire format, and renaming one makes older data read as 0 for that field.
constexpr PointOfViewField kPointOfViewFields[] = {{"x", &PointOfView::x},         {"y", &PointOfView::y},
                                                   {"z", &PointOfView::z},         {"yaw", &PointOfView::yaw},
                                                   {"pitch", &PointOfView::pitch}, {"roll", &PointOfView::roll},
                                                   {"left", &PointOfView::left},   {"right", &PointOfView::right},
                                                   {"top", &PointOfView::top},     {"bottom", &PointOfView::bottom}};

}  // namespace

Json::Value JTypePointOfView::toJson(const void* value, const JTypeOptions&) const {
    const auto& view = *static_cast<const PointOfView*>(value);
    Json::Value object(Json::objectValue);
    for (const auto& f : kPointOfViewFields)
        object[f.name] = view.*(f.field);
    return object;
}

void* JTypePointOfView::fromJson(const Json::Value& value) const {
    if (value.isNull())
        return nullptr;
    // Only the outer shape is demanded here. {"yaw": 1.5} is accepted and gives a view with yaw
    // 1.5 and the other fields 0, while an array or a number is refused.
    if (!value.isObject())
        JAYDEV_REFUSE(refusal());
    // Held by a unique_ptr because a bad member can raise an exception halfway through the loop,
    // and the partly filled view must then be freed. Ownership passes to the caller only at the
    // release.
    auto view = std::make_unique<PointOfView>();
    for (const auto& f : kPointOfViewFields) {
        const Json::Value& m = member(value, f.name);
        // A missing or null member reads 0; one that is no number cannot be read as a real.
        if (!m.isNull() && !passesReal(m))
            JAYDEV_REFUSE(refusal());
        (*view).*(f.field) = readReal(m);
    }
    return view.release();
}

Json::Value JTypePairIntString::toJson(const void* value, const JTypeOptions&) const {
    const auto& pair = *static_cast<const std::pair<int, std::wstring>*>(value);
    Json::Value object(Json::objectValue);
    object["first"] = Json::Int(pair.first);
    object["second"] = Common::wideToUtf8(pair.second);
    return object;
}

void* JTypePairIntString::fromJson(const Json::Value& value) const {
    if (value.isNull())
        return nullptr;
    // Unlike in PointOfView, both members are required. The second follows the rules of plain
    // text, so {"first": 7, "second": true} gives 7 and the text "true".
    if (!hasMember(value, "first") || !hasMember(value, "second") || !passesSignedInteger(member(value, "first")) ||
        !passesText(member(value, "second")))
        JAYDEV_REFUSE(refusal());
    const int first = readInt32(member(value, "first"));
    std::wstring second = Common::utf8ToWide(readText(member(value, "second")));
    return new std::pair<int, std::wstring>(first, std::move(second));
}

}  // namespace Jaydev

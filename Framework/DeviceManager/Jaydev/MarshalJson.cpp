/*
 * Looks up converters, and the functions that make and delete values, by the text name of a type.
 * The constructor fills the table; conversions, create and destroy then find their entry under a
 * shared lock and release it before they call what they found. Callers hold values as void
 * pointers, so the key is all that tells which C++ type is behind one. Copies of a registry share
 * the converters but have their own table and mutex.
 */
#include "DeviceManager/Jaydev/MarshalJson.h"

#include "DeviceManager/Jaydev/MarshalImages.h"
#include "DeviceManager/Jaydev/MarshalTypes.h"

#include "Common/Point.h"
#include "Devices/ColorImages.h"
#include "Devices/Images.h"
#include "Devices/PatternInterfaces.h"
#include "Devices/PointOfView.h"

#include <cstdint>
#include <utility>

namespace Jaydev {
namespace {

using IntStringPair = std::pair<int, std::wstring>;

// Registers a scalar key and its sequence "std::vector<key>" over a second converter object.
template <typename T, typename Converter>
void registerWithVector(MarshalJson& registry, const std::string& key) {
    // For "int" this enters "int" and "std::vector<int>". As values are made with new T(), a
    // number from create starts at 0.
    registry.registerType<T>(new Converter(), key);
    registry.registerType<std::vector<T>>(new JTypeVector<T>(new Converter(), Converter::refusal()),
                                          "std::vector<" + key + ">");
}

}  // namespace

// The language runs the initialiser of a local static once, even when several threads arrive
// together, so the first call needs no lock of its own.
MarshalJson& MarshalJson::instance() {
    // Made on first use and never destroyed: plug-ins may convert while the process ends.
    static MarshalJson* const registry = new MarshalJson();
    return *registry;
}

MarshalJson::MarshalJson() {
    registerWithVector<char, JTypeInteger<char>>(*this, "char");
    // Values under this key are char16_t objects, whatever the width of wchar_t on the platform.
    registerType<char16_t>(new JTypeInteger<char16_t>(), "wchar_t");
    registerWithVector<std::int16_t, JTypeInteger<std::int16_t>>(*this, "short");
    registerWithVector<std::int32_t, JTypeInteger<std::int32_t>>(*this, "int");
    // Keys are matched as text, so a second spelling of a type needs its own entry.
    registerType<std::int32_t>(new JTypeInteger<std::int32_t>(), "signed int");
    // A "long" is 32 bits here, also on platforms where the C++ long has 64.
    registerWithVector<std::int32_t, JTypeInteger<std::int32_t>>(*this, "long");
    registerWithVector<std::int64_t, JTypeInteger<std::int64_t>>(*this, "long long");
    registerType<TestPatternInterface::TestPatternColour>(new JTypeInteger<TestPatternInterface::TestPatternColour>(),
                                                          "TestPatternInterface::TestPatternColour");
    registerWithVector<std::uint8_t, JTypeUnsignedInteger<std::uint8_t>>(*this, "unsigned char");
    registerWithVector<std::uint16_t, JTypeUnsignedInteger<std::uint16_t>>(*this, "unsigned short");
    registerWithVector<std::uint32_t, JTypeUnsignedInteger<std::uint32_t>>(*this, "unsigned int");
    registerType<std::uint32_t>(new JTypeUnsignedInteger<std::uint32_t>(), "uint");
    registerWithVector<std::uint64_t, JTypeUnsignedInteger<std::uint64_t>>(*this, "unsigned long long");
    registerWithVector<float, JTypeReal<float>>(*this, "float");
    registerWithVector<double, JTypeReal<double>>(*this, "double");
    registerType<bool>(new JTypeBool(), "bool");
    registerWithVector<std::string, JTypeString>(*this, "std::string");
    registerWithVector<std::wstring, JTypeWString>(*this, "std::wstring");
    registerWithVector<Point<int, 2>, JTypePoint2I>(*this, "Point2I");
    registerWithVector<Point<double, 3>, JTypePoint3D>(*this, "Point3D");
    registerWithVector<Point<float, 3>, JTypePoint3F>(*this, "Point3F");
    registerWithVector<IntStringPair, JTypePairIntString>(*this, "TestPatternItem");
    registerWithVector<IntStringPair, JTypePairIntString>(*this, "WarpItem");
    registerWithVector<IntStringPair, JTypePairIntString>(*this, "BlendItem");
    registerType<PointOfView>(new JTypePointOfView(), "PointOfView");
    // Registered with its own functions because the class made, RasterGrayscaleImage, is not the
    // one it is handled as. Both functions go through GrayscaleImage, the type toJson and fromJson
    // use, so the void pointer means the same everywhere.
    registerType(
        new JTypeGrayscaleImage(), "GrayscaleImage",
        [] { return static_cast<void*>(static_cast<GrayscaleImage*>(new RasterGrayscaleImage(0, 0, nullptr))); },
        [](void* value) { delete static_cast<GrayscaleImage*>(value); });
    registerType(
        new JTypeRGBImage(), "RGBImage",
        [] { return static_cast<void*>(static_cast<RGBImage*>(new RasterRGBImage(0, 0, nullptr, true))); },
        [](void* value) { delete static_cast<RGBImage*>(value); });
    registerType<Json::Value>(new JTypeJsonValue(), "Json::Value");
}

// Frees the table but not the converters, which copies of this registry may still use.
MarshalJson::~MarshalJson() = default;

MarshalJson::MarshalJson(const MarshalJson& other) {
    std::shared_lock<std::shared_mutex> lock(other.m_mutex);
    m_entries = other.m_entries;
}

// Copies under the other registry's lock, then stores under its own. The two locks are never held
// together, so two threads assigning in opposite directions cannot deadlock.
MarshalJson& MarshalJson::operator=(const MarshalJson& other) {
    if (this == &other)
        return *this;
    std::map<std::string, Entry> entries;
    {
        std::shared_lock<std::shared_mutex> lock(other.m_mutex);
        entries = other.m_entries;
    }
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    m_entries = std::move(entries);
    return *this;
}

// Returns a copy, so the caller can run the function without the lock even if another thread
// replaces the entry meanwhile.
MarshalJson::Entry MarshalJson::find(const std::string& key) const {
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        throw std::bad_function_call();
    return found->second;
}

const JType& MarshalJson::converter(const std::string& key) const {
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    // Uses find because operator[] would add an empty entry for an unknown key. An entry with a
    // null converter counts as unknown.
    const auto found = m_entries.find(key);
    if (found == m_entries.end() || !found->second.converter)
        throw std::bad_function_call();
    // Converters are never deleted, so the reference outlives the lock.
    return *found->second.converter;
}

Json::Value MarshalJson::toJson(const std::string& key, const void* value, const JTypeOptions& options) const {
    return converter(key).toJson(value, options);
}

void* MarshalJson::fromJson(const Json::Value& value, const std::string& key) const {
    return converter(key).fromJson(value);
}

void* MarshalJson::create(const std::string& key) const {
    // A key that begins with a NUL character counts as empty too.
    if (key.empty() || key[0] == '\0')
        return nullptr;
    const Entry entry = find(key);
    if (!entry.creator)
        throw std::bad_function_call();
    return entry.creator();
}

void MarshalJson::destroy(const std::string& key, void* value) const {
    if (key.empty() || key[0] == '\0')
        return;
    // The key is looked up before the value matters, so an unknown key raises the exception even
    // for a null value.
    const Entry entry = find(key);
    if (!entry.destroyer)
        throw std::bad_function_call();
    entry.destroyer(value);
}

bool MarshalJson::isRegistered(const std::string& key) const {
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return m_entries.count(key) != 0;
}

}  // namespace Jaydev

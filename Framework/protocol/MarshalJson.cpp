/*
 * Converts native values held behind void pointers to JSON and back, choosing the converter by the
 * name of the type. The first call of instance fills one registry, where a name leads to a
 * converter and to the functions that make and delete a value of that type. Conversions, create
 * and destroy look the name up through entry, which throws for an unknown one. A pointer carries
 * no type of its own, so the name must match what it points to; nothing here can check that. A
 * null pointer and JSON null stand for each other in both directions.
 */
#include "protocol/MarshalJson.h"

#include "protocol/ParseExceptions.h"

#include "Common/JsonCompat.h"
#include "Common/Utf.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace Halvane {
namespace DeviceFramework2 {
namespace Protocol {
namespace JsonRPC {

using namespace Exceptions;
namespace Compat = Common::JsonCompat;

namespace {

// Both limits are exactly representable as a double, so the comparisons in passesSigned involve no
// rounding.
constexpr double kInt32Min = -2147483648.0;
constexpr double kInt32Max = 2147483647.0;

// Signed rule: an integer from the 64-bit minimum up to 2147483647, a real within the
// 32-bit range, a boolean. (Integers may lie far below the 32-bit range but not above it.)
bool passesSigned(const Json::Value& json) {
    switch (json.type()) {
    // -5000000000 passes here and 2147483648 does not, whatever integer type the caller wants,
    // long long included.
    case Json::intValue: return json.asLargestInt() <= std::numeric_limits<std::int32_t>::max();
    // The limits apply to the real before its fraction is dropped, so 2147483647.5 is refused. NaN
    // fails both comparisons and is refused too.
    case Json::realValue: return json.asDouble() >= kInt32Min && json.asDouble() <= kInt32Max;
    case Json::booleanValue: return true;
    default: return false;  // uintValue lies above the 64-bit signed maximum
    }
}

/// Signed integers: char, short, int, long long.
template <typename T>
class JTypeInteger : public JType {
public:
    Json::Value toJson(const void* value) const override {
        if (!value)
            return Json::Value();
        return Json::Value(static_cast<Json::LargestInt>(*static_cast<const T*>(value)));
    }
    void* fromJson(const Json::Value& json) const override {
        // Null has to be answered before read, which would refuse it with ParseToIntException.
        if (json.isNull())
            return nullptr;
        // If read throws, the new expression frees its own storage, so a refused value leaves
        // nothing allocated.
        return new T(read(json));
    }
    /// The checked value, narrowed by keeping its low-order bits.
    static T read(const Json::Value& json) {
        if (!passesSigned(json))
            throw ParseToIntException();
        // The check does not look at the width of T: 300 read as char becomes 44, and -5000000000
        // read as int becomes -705032704.
        return static_cast<T>(Compat::readInt64(json));
    }
};

/// Unsigned integers: unsigned char, short, int, long long.
template <typename T>
class JTypeUnsignedInteger : public JType {
public:
    Json::Value toJson(const void* value) const override {
        if (!value)
            return Json::Value();
        const T native = *static_cast<const T*>(value);
        // Types narrower than unsigned int fit a signed int and are stored as intValue; the wider
        // ones need the full unsigned range and are stored as uintValue.
        if constexpr (sizeof(T) < sizeof(unsigned int))
            return Json::Value(static_cast<Json::Int>(native));
        else
            return Json::Value(static_cast<Json::LargestUInt>(native));
    }
    void* fromJson(const Json::Value& json) const override {
        if (json.isNull())
            return nullptr;
        return new T(read(json));
    }
    // Static so that JTypeVector can read an element by value, without the heap allocation that
    // fromJson makes. As with the signed types, the result is narrowed to T: 300 read as unsigned
    // char gives 44.
    static T read(const Json::Value& json) {
        if (!Compat::passesUnsignedInteger(json))
            throw ParseToUIntException();
        return static_cast<T>(Compat::readUInt64(json));
    }
};

// Reals travel as double. A float is widened on the way out, so 0.1f is written as about
// 0.10000000149, and narrowed again on the way in.
template <typename T>
class JTypeReal : public JType {
public:
    Json::Value toJson(const void* value) const override {
        if (!value)
            return Json::Value();
        return Json::Value(static_cast<double>(*static_cast<const T*>(value)));
    }
    void* fromJson(const Json::Value& json) const override {
        if (json.isNull())
            return nullptr;
        if (!Compat::passesReal(json))
            throw ParseToRealException();
        return new T(static_cast<T>(Compat::readReal(json)));
    }
};

// The two Compat functions belong together: passesBool decides which JSON kinds are accepted, and
// readBool runs only on a value that passed.
class JTypeBool : public JType {
public:
    Json::Value toJson(const void* value) const override {
        if (!value)
            return Json::Value();
        return Json::Value(*static_cast<const bool*>(value));
    }
    void* fromJson(const Json::Value& json) const override {
        if (json.isNull())
            return nullptr;
        if (!Compat::passesBool(json))
            throw ParseToBooleanException();
        return new bool(Compat::readBool(json));
    }
};

// Text rule: a string or a boolean; a number passes the check and then fails the old
// library's text read (std::runtime_error), arrays and objects are refused.
std::string readText(const Json::Value& json) {
    // JSON null would be refused here as well, but both callers answer it with a null pointer
    // first.
    if (!json.isString() && !json.isBool() && !json.isNumeric())
        throw ParseToStringException();
    return Compat::asStringOrRuntimeError(json);
}

class JTypeString : public JType {
public:
    Json::Value toJson(const void* value) const override {
        if (!value)
            return Json::Value();
        return Json::Value(*static_cast<const std::string*>(value));
    }
    void* fromJson(const Json::Value& json) const override {
        if (json.isNull())
            return nullptr;
        return new std::string(readText(json));
    }
};

class JTypeWString : public JType {
public:
    Json::Value toJson(const void* value) const override {
        if (!value)
            return Json::Value();
        // JSON text is held as UTF-8, so wide strings are converted here and converted back in
        // fromJson.
        return Json::Value(Common::wideToUtf8(*static_cast<const std::wstring*>(value)));
    }
    void* fromJson(const Json::Value& json) const override {
        if (json.isNull())
            return nullptr;
        return new std::wstring(Common::utf8ToWide(readText(json)));
    }
};

/// Vectors of the integer types; the element converter is its own, made with it.
template <typename T, typename Element>
class JTypeVector : public JType {
public:
    Json::Value toJson(const void* value) const override {
        if (!value)
            return Json::Value();
        // Created as an array from the start, so an empty vector becomes [] and not null, which
        // would read back as a null pointer.
        Json::Value array(Json::arrayValue);
        // The item's address goes through a void pointer, so Element must be the converter for
        // exactly T.
        for (const T& item : *static_cast<const std::vector<T>*>(value))
            array.append(m_element.toJson(&item));
        return array;
    }
    void* fromJson(const Json::Value& json) const override {
        if (json.isNull())
            return nullptr;
        if (!json.isArray())
            throw ParseToVectorException();
        // The smart pointer owns the vector until the end, so a refused element frees everything
        // read so far.
        auto values = std::make_unique<std::vector<T>>();
        values->reserve(json.size());
        for (const Json::Value& item : json) {
            // A null element has no value to store: the array is refused as a whole.
            if (item.isNull())
                throw ParseToVectorException();
            // A bad element raises the exception of its own type: for a vector of int, [1, "x"]
            // ends in ParseToIntException, while [1, null] ends in ParseToVectorException.
            values->push_back(Element::read(item));
        }
        // Ownership passes to the caller as an untyped pointer, to be given back through destroy
        // under the same type name.
        return values.release();
    }

private:
    Element m_element;
};

}  // namespace

// Set once inside instance and destroyed with the other statics at program exit, so references
// from instance must not be used after that.
std::unique_ptr<MarshalJson> MarshalJson::m_instance;
std::once_flag MarshalJson::m_onceFlag;

// Threads that arrive during the filling wait in call_once and then see the complete registry. The
// strings given to registerType are the lookup keys and are compared exactly, so a different
// spelling or an extra space is an unknown type.
MarshalJson& MarshalJson::instance() {
    std::call_once(m_onceFlag, [] {
        // The constructor is private, which rules out make_unique. The registry is filled through
        // a local pointer, so an exception on the way discards it and leaves m_instance empty for
        // the next attempt.
        std::unique_ptr<MarshalJson> registry(new MarshalJson());
        registry->registerType<char>(std::make_shared<JTypeInteger<char>>(), "char");
        registry->registerType<short>(std::make_shared<JTypeInteger<short>>(), "short");
        registry->registerType<int>(std::make_shared<JTypeInteger<int>>(), "int");
        registry->registerType<long long>(std::make_shared<JTypeInteger<long long>>(), "long long");
        registry->registerType<unsigned char>(std::make_shared<JTypeUnsignedInteger<unsigned char>>(), "unsigned char");
        registry->registerType<unsigned short>(std::make_shared<JTypeUnsignedInteger<unsigned short>>(),
                                               "unsigned short");
        registry->registerType<unsigned int>(std::make_shared<JTypeUnsignedInteger<unsigned int>>(), "unsigned int");
        registry->registerType<unsigned long long>(std::make_shared<JTypeUnsignedInteger<unsigned long long>>(),
                                                   "unsigned long long");
        registry->registerType<float>(std::make_shared<JTypeReal<float>>(), "float");
        registry->registerType<double>(std::make_shared<JTypeReal<double>>(), "double");
        registry->registerType<bool>(std::make_shared<JTypeBool>(), "bool");
        registry->registerType<std::string>(std::make_shared<JTypeString>(), "std::string");
        registry->registerType<std::wstring>(std::make_shared<JTypeWString>(), "std::wstring");
        registry->registerType<std::vector<char>>(std::make_shared<JTypeVector<char, JTypeInteger<char>>>(),
                                                  "std::vector<char>");
        registry->registerType<std::vector<short>>(std::make_shared<JTypeVector<short, JTypeInteger<short>>>(),
                                                   "std::vector<short>");
        registry->registerType<std::vector<int>>(std::make_shared<JTypeVector<int, JTypeInteger<int>>>(),
                                                 "std::vector<int>");
        registry->registerType<std::vector<long long>>(
            std::make_shared<JTypeVector<long long, JTypeInteger<long long>>>(), "std::vector<long long>");
        registry->registerType<std::vector<unsigned char>>(
            std::make_shared<JTypeVector<unsigned char, JTypeUnsignedInteger<unsigned char>>>(),
            "std::vector<unsigned char>");
        registry->registerType<std::vector<unsigned short>>(
            std::make_shared<JTypeVector<unsigned short, JTypeUnsignedInteger<unsigned short>>>(),
            "std::vector<unsigned short>");
        registry->registerType<std::vector<unsigned int>>(
            std::make_shared<JTypeVector<unsigned int, JTypeUnsignedInteger<unsigned int>>>(),
            "std::vector<unsigned int>");
        registry->registerType<std::vector<unsigned long long>>(
            std::make_shared<JTypeVector<unsigned long long, JTypeUnsignedInteger<unsigned long long>>>(),
            "std::vector<unsigned long long>");
        // Published last, after every type is in place.
        m_instance = std::move(registry);
    });
    return *m_instance;
}

MarshalJson::MarshalJson() = default;
MarshalJson::~MarshalJson() = default;

// Copies the map but shares the converters, which are const and held by shared_ptr. No lock is
// taken, so no other thread may use this registry meanwhile.
MarshalJson& MarshalJson::operator=(const MarshalJson& other) {
    // Without this test, assigning a registry to itself would clear the very map it is about to
    // copy.
    if (this != &other) {
        m_types.clear();
        m_types = other.m_types;
    }
    return *this;
}

// T supplies the creator and destroyer, while the converter arrives as a plain JType. The compiler
// cannot tell whether the two agree, so each registration must pair T with the converter written
// for it.
template <typename T>
void MarshalJson::registerType(std::shared_ptr<const JType> converter, const std::string& typeName) {
    TypeEntry entry;
    entry.converter = std::move(converter);
    // The parentheses value-initialise: numbers start at 0, bool at false, strings and vectors
    // empty.
    entry.creator = [] { return static_cast<void*>(new T()); };
    // The cast restores the real type, which delete needs to run the right destructor. A null
    // pointer is harmless, so a null result of fromJson may be passed to destroy.
    entry.destroyer = [](void* value) { delete static_cast<T*>(value); };
    // Registering a name a second time replaces its entry.
    m_types[typeName] = std::move(entry);
}

// The reference points into the map and stays valid until the registry is assigned to or
// destroyed.
const MarshalJson::TypeEntry& MarshalJson::entry(const std::string& typeName) const {
    const auto found = m_types.find(typeName);
    if (found == m_types.end())
        throw UnknownTypeParseException(typeName);
    return found->second;
}

bool MarshalJson::isRegistered(const std::string& typeName) const {
    return m_types.find(typeName) != m_types.end();
}

void* MarshalJson::create(const std::string& typeName) const {
    // The empty name is an exception for create alone; destroy, toJson and fromJson throw for it
    // as for any unregistered name.
    if (typeName.empty())
        return nullptr;
    return entry(typeName).creator();
}

void MarshalJson::destroy(const std::string& typeName, void* value) const {
    entry(typeName).destroyer(value);
}

// The name is looked up before the value is examined, so an unknown type throws even when the
// pointer is null.
Json::Value MarshalJson::toJson(const std::string& typeName, const void* value) const {
    return entry(typeName).converter->toJson(value);
}

void* MarshalJson::fromJson(const Json::Value& json, const std::string& typeName) const {
    return entry(typeName).converter->fromJson(json);
}

}  // namespace JsonRPC
}  // namespace Protocol
}  // namespace DeviceFramework2
}  // namespace Halvane

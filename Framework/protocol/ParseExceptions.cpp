/*
 * Builds the messages of the parsing exceptions. The base constructor puts a common prefix before
 * the given text and keeps the result in m_message, which what answers and derived classes may
 * extend.
 */
#include "protocol/ParseExceptions.h"

namespace Halvane {
namespace DeviceFramework2 {
namespace Protocol {
namespace Exceptions {

// The runtime_error base gets an empty text because its message cannot be changed after
// construction, whereas m_message can.
ParseException::ParseException(const std::string& text)
    : std::runtime_error(std::string()), m_message("An error occurred while parsing: " + text) {}

ParseException::~ParseException() = default;

const char* ParseException::what() const noexcept {
    // The pointer is valid only as long as this exception object lives and its message is
    // unchanged.
    return m_message.c_str();
}

// Defines the constructor and destructor of one fixed-text exception; the class itself comes from
// the header's macro of the same name.
#define PROTOCOLHUB_PARSE_EXCEPTION(Name, text)                                                                        \
    Name::Name() : ParseException(text) {}                                                                             \
    Name::~Name() = default;

PROTOCOLHUB_PARSE_EXCEPTION(ParseToBooleanException, "Value could not be converted to a boolean")
PROTOCOLHUB_PARSE_EXCEPTION(ParseToIntException, "Value could not be converted to an integer")
PROTOCOLHUB_PARSE_EXCEPTION(ParseToUIntException, "Value could not be converted to an unsigned integer")
PROTOCOLHUB_PARSE_EXCEPTION(ParseToRealException, "Value could not be converted to a real number")
PROTOCOLHUB_PARSE_EXCEPTION(ParseToStringException, "Value could not be converted to a string")
PROTOCOLHUB_PARSE_EXCEPTION(ParseToPairException, "Value could not be converted to a pair")
PROTOCOLHUB_PARSE_EXCEPTION(ParseToVectorException, "Value could not be converted to a vector")

#undef PROTOCOLHUB_PARSE_EXCEPTION

UnknownTypeParseException::UnknownTypeParseException(const std::string& typeName) : ParseException(std::string()) {
    // Appended to the prefix the base has already stored, so the name foo ends the message with
    // "Type: ( foo )".
    m_message += "The type to be parsed is unknown. Type: ( ";
    m_message += typeName;
    m_message += " )";
}

UnknownTypeParseException::~UnknownTypeParseException() = default;

}  // namespace Exceptions
}  // namespace Protocol
}  // namespace DeviceFramework2
}  // namespace Halvane

#pragma once

#include "protocol/Export.h"
#include <stdexcept>
#include <string>

// Every failure to read JSON text or to turn a JSON value into a native value. Each carries
// one finished sentence that begins with "An error occurred while parsing: ".
namespace Halvane {
namespace DeviceFramework2 {
namespace Protocol {
namespace Exceptions {

/// Text that is not JSON; base of the family. what() answers the full sentence.
class PROTOCOLHUB_EXPORT ParseException : public std::runtime_error {
public:
    explicit ParseException(const std::string& text);
    ParseException(const ParseException&) = default;
    ParseException& operator=(const ParseException&) = default;
    ~ParseException() override;

    const char* what() const noexcept override;

protected:
    std::string m_message;
};

#define PROTOCOLHUB_PARSE_EXCEPTION(Name)                                                                              \
    class PROTOCOLHUB_EXPORT Name : public ParseException {                                                            \
    public:                                                                                                            \
        Name();                                                                                                        \
        Name(const Name&) = default;                                                                                   \
        Name& operator=(const Name&) = default;                                                                        \
        ~Name() override;                                                                                              \
    };

PROTOCOLHUB_PARSE_EXCEPTION(ParseToBooleanException)
PROTOCOLHUB_PARSE_EXCEPTION(ParseToIntException)
PROTOCOLHUB_PARSE_EXCEPTION(ParseToUIntException)
PROTOCOLHUB_PARSE_EXCEPTION(ParseToRealException)
PROTOCOLHUB_PARSE_EXCEPTION(ParseToStringException)
PROTOCOLHUB_PARSE_EXCEPTION(ParseToPairException)
PROTOCOLHUB_PARSE_EXCEPTION(ParseToVectorException)

#undef PROTOCOLHUB_PARSE_EXCEPTION

/// A type name the marshalling registry does not know.
class PROTOCOLHUB_EXPORT UnknownTypeParseException : public ParseException {
public:
    explicit UnknownTypeParseException(const std::string& typeName);
    UnknownTypeParseException(const UnknownTypeParseException&) = default;
    UnknownTypeParseException& operator=(const UnknownTypeParseException&) = default;
    ~UnknownTypeParseException() override;
};

}  // namespace Exceptions
}  // namespace Protocol
}  // namespace DeviceFramework2
}  // namespace Halvane

#pragma once

#include <QString>
#include <QXmlStreamReader>

// Texts from a projector, or from anyone on the network, have no use for entities of their own:
// one declared entity used a few thousand times turns a text of kilobytes into gigabytes. Every
// XML reader of the client library refuses a document type that declares one.
namespace LibKelvra {

/// Reads the next token like `readNext`; a document type declaration that declares an entity,
/// and a reference to an entity the reader could not expand, end the reading with an error.
QXmlStreamReader::TokenType readNextRefusingEntities(QXmlStreamReader& reader);

/// Whether the text's document type declaration declares an entity. A text that cannot be read
/// as far as its first element counts as declaring one when it holds "<!ENTITY" at all.
bool declaresXmlEntity(const QString& text);

}  // namespace LibKelvra

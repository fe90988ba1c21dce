#pragma once

namespace LibClientApi {

/// Registers every document class that rides a signal of the client with Qt's meta types
/// under its qualified name ("LibClientApi::CLamp" ...), so queued connections can copy them.
/// Safe to call from any thread, any number of times.
void registerDataObjectMetaTypes();

}  // namespace LibClientApi

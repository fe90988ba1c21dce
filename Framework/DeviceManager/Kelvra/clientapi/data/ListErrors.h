#pragma once

namespace LibClientApi {

/// Writes the list documents' error line when the parse failed; returns `parsed`.
bool reportListParse(bool parsed, const char* tag, const char* function);

}  // namespace LibClientApi

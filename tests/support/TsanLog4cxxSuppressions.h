#pragma once

namespace PlyraTest {

/// Thread-sanitizer rules for log4cxx. The library is not instrumented: a message's level is a
/// counted reference to one of the library's own static levels, which a logging thread drops in
/// our code and the library's static destructors free at the end of the process, behind a count
/// the sanitizer sees on our side only. Drops only races on the count of a level. Part of the one
/// rule set (TsanRules.h).
inline constexpr char kTsanLog4cxxSuppressions[] = "race:std::shared_ptr<log4cxx::Level>::~shared_ptr\n";

}  // namespace PlyraTest

#pragma once

#include "SanitizerRuleText.h"
#include "TsanDbusSuppressions.h"
#include "TsanEmbreeSuppressions.h"
#include "TsanQtSuppressions.h"

namespace PlyraTest {

/// The thread sanitizer's rules for every test program (SanitizerDefaults.cpp hands them over)
/// and for the programs the tests start. Each rule says beside it why it is there. oneTBB needs
/// none: the project calls it only from Common/ParallelFor.cpp, which the sanitizer build
/// compiles without instrumentation, as the library itself is, and Common/ParallelFor.h marks
/// the hand-over to and from every body; the scheduler's bookkeeping (task dispatch, wait
/// objects, contexts, the small-object pool) stays out of sight, and every access of a body is
/// still judged. A rule for oneTBB would go here, narrowed to the scheduler and with its reason.
inline constexpr auto kTsanRules =
    joinSanitizerRules(kTsanEmbreeSuppressions, kTsanQtSuppressions, kTsanDbusSuppressions);

/// The thread sanitizer's options for every test program: the defaults (the default history
/// too). A report is mended or gets a rule above; no program keeps options of its own.
inline constexpr char kTsanOptions[] = "";

}  // namespace PlyraTest

#pragma once

#include "SanitizerRuleText.h"
#include "TsanDbusSuppressions.h"
#include "TsanEmbreeSuppressions.h"
#include "TsanGlibcSuppressions.h"
#include "TsanLog4cxxSuppressions.h"
#include "TsanQtSuppressions.h"
#include "TsanTbbSuppressions.h"

namespace PlyraTest {

/// The thread sanitizer's rules for every test program (SanitizerDefaults.cpp hands them over)
/// and for the programs the tests start. Each rule says beside it why it is there.
inline constexpr auto kTsanRules =
    joinSanitizerRules(kTsanTbbSuppressions, kTsanEmbreeSuppressions, kTsanQtSuppressions, kTsanDbusSuppressions,
                       kTsanLog4cxxSuppressions, kTsanGlibcSuppressions);

/// The thread sanitizer's options for every test program: the defaults (the default history
/// too). A report is mended or gets a rule above; no program keeps options of its own.
inline constexpr char kTsanOptions[] = "";

}  // namespace PlyraTest

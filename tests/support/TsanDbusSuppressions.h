#pragma once

namespace PlyraTest {

/// Thread-sanitizer rules for programs that reach a D-Bus daemon through libdbus, as the
/// DNS-SD client library does. libdbus is not instrumented; each rule names what it drops.
/// Part of the one rule set (TsanRules.h).
inline constexpr char kTsanDbusSuppressions[] =
    // libdbus takes one of its global locks and a connection's lock in one order when it opens
    // the connection and in the other when it closes it; no second thread holds a connection
    // that is being opened or closed (the DNS-SD client starts its thread after the one and
    // stops it before the other), so the two orders never meet.
    "deadlock:libdbus-1.so.3\n";

}  // namespace PlyraTest

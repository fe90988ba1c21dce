#pragma once

#include "TestSettingsProvider.h"

namespace TessalyTest {

using PlyraTest::TestSettings;

}  // namespace TessalyTest

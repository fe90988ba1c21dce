#pragma once

#include "TestSettingsProvider.h"

namespace OmbrinTest {

using PlyraTest::TestSettings;

}  // namespace OmbrinTest

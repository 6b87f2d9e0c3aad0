#pragma once
// For test programs linked with XServerMain.cpp: why no X server of their own could be started
// (empty when the tests run on one).
#include <string>

namespace testhilfe {
const std::string& XServerFehlt();
}  // namespace testhilfe

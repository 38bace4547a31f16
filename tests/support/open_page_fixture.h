// Fixture of the tests of the engine's page steps: a started engine with a
// page open, and a full stop afterwards.
#pragma once

#include <gtest/gtest.h>

#include "core/steps/engine_steps.h"

namespace tvk::testbench {

class OpenPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineQuit();
    ASSERT_EQ(EngineInit(0, nullptr), 0);
    ASSERT_EQ(PageOpen(), 0);
  }
  void TearDown() override {
    PageClose();
    EngineQuit();
  }
};

}  // namespace tvk::testbench

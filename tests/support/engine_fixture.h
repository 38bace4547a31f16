// Fixtures of the tests that run the engine itself: a started engine
// (StartedEngineTest), and a started engine with a page open (OpenPageTest).
// Each first stops whatever an earlier test left running, and stops the
// engine fully afterwards.
#pragma once

#include <gtest/gtest.h>

#include "core/prop_tables.h"
#include "core/steps/engine_steps.h"

namespace tvk::testbench {

class StartedEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { StartEngine(); }
  void TearDown() override { EngineQuit(); }

  // Starts the engine afresh with the init-parameter records; a failure to
  // start fails the test (check HasFatalFailure() after calling it).
  static void StartEngine(int count = 0, const PropRecord* records = nullptr) {
    EngineQuit();
    ASSERT_EQ(EngineInit(count, records), 0);
  }
};

class OpenPageTest : public StartedEngineTest {
 protected:
  void SetUp() override {
    StartedEngineTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(PageOpen(), 0);
  }
  void TearDown() override {
    PageClose();
    StartedEngineTest::TearDown();
  }
};

}  // namespace tvk::testbench

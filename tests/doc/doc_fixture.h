// Fixture of the document tests: a started engine with a page open, the
// module's output settings, host zones as regions, and the road from a
// word source through the producer, formatting and the format-1 write.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/prop_tables.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "core/steps/engine_steps.h"
#include "core/streams.h"
#include "doc/doc_services.h"
#include "doc/plyx_command.h"
#include "doc/plyx_receiver.h"
#include "tests/doc/fake_word_source.h"
#include "tests/support/engine_fixture.h"

namespace doctest {

struct ZoneRect {
  int16_t left, top, right, bottom;
};

// Hands the receiver a record of integer arguments (characters as codes).
inline void Send(char letter, std::initializer_list<int32_t> args) {
  tvk::PlyxCmdBegin(static_cast<uint8_t>(letter));
  for (int32_t v : args) tvk::PlyxCmdArg(&v, tvk::kArgInt);
  tvk::PlyxReceive(tvk::PlyxCmd());
}

class DocTest : public tvk::testbench::StartedEngineTest {
 protected:
  void SetUp() override {
    StartedEngineTest::SetUp();
    if (HasFatalFailure()) return;
    const tvk::PropRecord module[] = {{tvk::kSettingLineEnds, 3, 0, nullptr},
                                      {tvk::kSettingConfidences, 1, 0, nullptr},
                                      {tvk::kSettingCharBoxes, 1, 0, nullptr},
                                      {tvk::kSettingPixelUnits, 1, 0, nullptr}};
    tvk::SettingsSet(4, module);
    tvk::StateVarSet(tvk::kStateShapeCodePage, 1252);
    ASSERT_EQ(tvk::PageOpen(), 0);
    // 254 dpi: one pixel is one unit of 1/254 inch.
    tvk::DocPageVarsSet(tvk::DocPageVars{254, 254, 2540, 3300, 0, 0});
  }
  void TearDown() override {
    tvk::PlyxWordSourceSet(nullptr);
    tvk::PageClose();
    StartedEngineTest::TearDown();
  }

  // A host zone region with its order value; answers its slot.
  int AddZone(ZoneRect r, int order) {
    tvk::PointI16 points[2] = {{r.left, r.top}, {r.right, r.bottom}};
    tvk::PointList outline{2, tvk::RectI16{r.left, r.top, r.right, r.bottom}, points};
    const tvk::PropRecord props[3] = {{tvk::kRpKind, tvk::kRegionKindUserZone, 0, nullptr},
                                      {tvk::kRpHostZoneIndex, order, 0, nullptr},
                                      {tvk::kRpInversion, 0, 0, nullptr}};
    return tvk::RegionPropsSet(tvk::kRegionNew, 3, props, &outline);
  }

  // Producer, formatting and the format-1 write; the written text.
  std::string Road(tvk::WordSource& source) {
    tvk::PlyxWordSourceSet(&source);
    EXPECT_EQ(tvk::PlyxEmitPage(), tvk::kWordInputEnd);
    EXPECT_EQ(tvk::DocumentFormat(), 0);
    return Write(1);
  }

  std::string Write(int format) {
    tvk::MemoryStream out;
    out.Setup(nullptr, 0, 0, 256);
    lastWrite_ = tvk::DocumentWrite(&out.Callbacks(), format, 1, 0, nullptr);
    return std::string(reinterpret_cast<const char*>(out.ReadPosition()),
                       static_cast<size_t>(out.DataEnd() - out.ReadPosition()));
  }

  // Sets a string or an integer setting.
  void SetString(int id, const char* text) {
    const tvk::PropRecord r{id, 0, static_cast<int32_t>(std::strlen(text)), const_cast<char*>(text)};
    ASSERT_EQ(tvk::SettingsSet(1, &r), 0);
  }
  void SetInt(int id, int value) {
    const tvk::PropRecord r{id, value, 0, nullptr};
    ASSERT_EQ(tvk::SettingsSet(1, &r), 0);
  }

  int lastWrite_ = 0;
};

}  // namespace doctest

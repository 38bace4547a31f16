// The output buffer and the write step's refusals.
#include <gtest/gtest.h>

#include "core/steps/engine_steps.h"
#include "doc/doc_services.h"
#include "doc/output_buffer.h"
#include "tests/doc/doc_fixture.h"
#include "tvk/defines.h"

namespace doctest {
namespace {

using Output = DocTest;

// Collects the drained bytes in memory. Callbacks() passes this as the handle, so a Sink has to
// stay in place for as long as its callbacks are used.
struct Sink {
  std::string bytes;
  bool full = false;
  // Returns the number of items, as fwrite does, and not the number of bytes.
  static int Write(const void* p, size_t size, size_t count, void* h) {
    static_cast<Sink*>(h)->bytes.append(static_cast<const char*>(p), size * count);
    return static_cast<int>(count);
  }
  static int Full(void* h) { return static_cast<Sink*>(h)->full; }
  tvk::StreamCallbacks Callbacks() { return {nullptr, nullptr, Write, nullptr, Full, this}; }
};

TEST_F(Output, SixteenBitUnitsGoLowByteFirstAndAFullStreamKeepsThemPending) {
  Sink sink;
  sink.full = true;
  tvk::OutPutChar16(0x00E9);
  const tvk::StreamCallbacks cb = sink.Callbacks();
  EXPECT_EQ(tvk::OutDrain(&cb), 0);
  // One 16-bit unit counts as two pending bytes, and the refused drain has dropped neither.
  EXPECT_EQ(tvk::OutPending(), 2);
  sink.full = false;
  EXPECT_EQ(tvk::OutDrain(&cb), 2);
  // The explicit length keeps the zero high byte, where a plain literal would end.
  EXPECT_EQ(sink.bytes, std::string("\xE9\x00", 2));
  // With nothing left to drain the result is an error, which tells it apart from the 0 of a full
  // stream.
  EXPECT_EQ(tvk::OutDrain(&cb), tvk::kErrOutput);
}

TEST_F(Output, FormatsWithoutBytesOrWriterAreReported) {
  ASSERT_EQ(tvk::DocumentFormat(), 0);
  EXPECT_EQ(Write(0), "");
  EXPECT_EQ(lastWrite_, tvk::kErrOutput);
  EXPECT_EQ(Write(999), "");
  EXPECT_EQ(lastWrite_, tvk::kErrInvalidArgument);
}

TEST_F(Output, CancelledOutputDiscardsTheWriteAndTheModel) {
  const int zone = AddZone({100, 200, 1100, 400}, 0);
  FakeWordSource source({{zone, {{{{"ab", 900}}, 279, 120}}}});
  tvk::PlyxWordSourceSet(&source);
  ASSERT_EQ(tvk::PlyxEmitPage(), tvk::kWordInputEnd);
  ASSERT_EQ(tvk::DocumentFormat(), 0);
  tvk::StateVarSet(tvk::kStateWordVar, static_cast<int32_t>(tvk::kStWriting));
  tvk::OutputCancel();  // while writing: only the abort bit
  // The negated value takes the writing bit out again, so Write meets the abort request alone.
  tvk::StateVarSet(tvk::kStateWordVar, -static_cast<int32_t>(tvk::kStWriting));
  EXPECT_EQ(Write(1), "");
  EXPECT_EQ(lastWrite_, tvk::kErrOutput);
  // The refused write has used up the request.
  EXPECT_EQ(tvk::StateWord() & tvk::kStOutputAbort, 0u);
}

TEST_F(Output, AnEngineStoppedWithOutputPendingStartsAfresh) {
  tvk::OutPutByte('x');
  tvk::EngineQuit();  // no page close: the buffer's pool goes with the engine
  ASSERT_EQ(tvk::EngineInit(0, nullptr), 0);
  ASSERT_EQ(tvk::PageOpen(), 0);
  EXPECT_EQ(tvk::OutPending(), 0);
  tvk::OutPutByte('y');
  // A count of 1 and not 2 shows that 'x' is gone.
  EXPECT_EQ(tvk::OutPending(), 1);
}

}  // namespace
}  // namespace doctest

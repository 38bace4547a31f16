// Test helpers of the compiled structuring-element forms: a template's
// machine code (one word column or four per call) installed in code memory
// and its portable plan bound to a routine, each released with its holder, and a run of IpsErode or
// IpsDilate with a given routine (null: the per-cell path).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/morph/morph_reference.h"
#include "tests/support/testbench.h"
#include "tvk/ipsmorph.h"

namespace tvk::strelcode {

// Generated code of a template; routine is null when compiling failed.
struct Generated {
  IpsStatus status = kIpsOk;
  int32_t length = 0, bound = 0;
  IpsStrelRoutine routine = nullptr;
  Generated(bool erode, const morphref::Template& t) {
    IpsContext ctx = testbench::MallocContext();
    (erode ? IpsStrelCodeSizeErode : IpsStrelCodeSizeDilate)(&ctx, t.columns, t.rows, t.anchorX, t.anchorY,
                                                             &bound);
    std::vector<uint8_t> buffer(static_cast<size_t>(bound));
    uint8_t* code = buffer.data();
    int32_t wordSize = 0;
    status = (erode ? IpsStrelCompileErode : IpsStrelCompileDilate)(
        &ctx, t.columns, t.rows, t.anchorX, t.anchorY, t.cells.data(), &wordSize, &code, &length);
    if (status == kIpsOk) {
      EXPECT_EQ(wordSize, 4);
      routine = reinterpret_cast<IpsStrelRoutine>(IpsCodeInstall(code, static_cast<size_t>(length)));
    }
  }
  ~Generated() { IpsCodeRelease(reinterpret_cast<void*>(routine)); }
  Generated(const Generated&) = delete;
  Generated& operator=(const Generated&) = delete;
};

// Wide generated code of a template; routine is null when compiling failed.
struct Wide {
  IpsStatus status = kIpsOk;
  int32_t length = 0;
  IpsStrelRoutine routine = nullptr;
  Wide(bool erode, const morphref::Template& t) {
    IpsContext ctx = testbench::MallocContext();
    const int32_t bound = IpsStrelWideCodeSize(t.columns, t.rows);
    std::vector<uint8_t> buffer(static_cast<size_t>(bound));
    status = (erode ? IpsStrelCompileWideErode : IpsStrelCompileWideDilate)(
        &ctx, t.columns, t.rows, t.anchorX, t.anchorY, t.cells.data(), buffer.data(), bound, &length);
    if (status == kIpsOk)
      routine = reinterpret_cast<IpsStrelRoutine>(IpsCodeInstall(buffer.data(), static_cast<size_t>(length)));
  }
  ~Wide() { IpsCodeRelease(reinterpret_cast<void*>(routine)); }
  Wide(const Wide&) = delete;
  Wide& operator=(const Wide&) = delete;
};

// The portable plan of a template bound to a routine.
struct Portable {
  IpsStatus status;
  std::vector<uint64_t> plan;
  IpsStrelRoutine routine = nullptr;
  Portable(bool erode, const morphref::Template& t) : plan((IpsStrelPlanBytes(t.columns, t.rows) + 7) / 8) {
    status = (erode ? IpsStrelPlanErode : IpsStrelPlanDilate)(t.columns, t.rows, t.anchorX, t.anchorY,
                                                              t.cells.data(), plan.data(), plan.size() * 8);
    if (status == kIpsOk) routine = IpsStrelPlanBind(reinterpret_cast<const IpsStrelPlan*>(plan.data()));
  }
  ~Portable() { IpsStrelPlanUnbind(routine); }
  Portable(const Portable&) = delete;
  Portable& operator=(const Portable&) = delete;
};

// The operation of the template on src with the routine (null: per cell)
// and the wide routine (null: none).
inline testbench::WordImage Run(bool erode, const morphref::Template& t, IpsStrelRoutine routine,
                                const testbench::WordImage& src, IpsStrelRoutine wide = nullptr) {
  IpsContext ctx = testbench::MallocContext();
  testbench::WordImage dst(src.width, src.height);
  EXPECT_EQ((erode ? IpsErode : IpsDilate)(
                &ctx, dst.Bits(), src.Bits(), routine, reinterpret_cast<const void*>(wide), src.FullWidth(),
                src.FullHeight(), src.stride, dst.stride, 4, wide ? kIpsWideStep : 0, t.columns, t.rows,
                t.anchorX, t.anchorY, t.cells.data()),
            kIpsOk);
  return dst;
}

// Random pixels with a white frame, and a rendered text page.
inline testbench::WordImage RandomImage(int32_t width, int32_t height, uint32_t seed, double density) {
  std::mt19937 rng(seed);
  testbench::WordImage image(width, height);
  testbench::FillRandom(image, rng, density);
  testbench::ClearFrame(image);
  return image;
}

inline testbench::WordImage RenderedPage() {
  return testbench::FromPbm(testbench::RenderTextPage(200, 150, 16, 7));
}

}  // namespace tvk::strelcode

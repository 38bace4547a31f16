// The three fixed caption networks: how well a text element fits as the
// caption of a picture area below it (A), above it (B) or beside it (C).
// Each maps the pair's 18 features to two outputs; the caller scores the
// difference. No state, no failure.
#pragma once

namespace tvk {

inline constexpr int kLayNetFeatures = 18;

void LayNetScoreA(const float* features, float out[2]);
void LayNetScoreB(const float* features, float out[2]);
void LayNetScoreC(const float* features, float out[2]);

}  // namespace tvk

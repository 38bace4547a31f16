// Test-only stand-in for the reading operations of word reading.
#pragma once

#include "tvk/chunk.h"

namespace tvk {
int SchunkBestConf(const Schunk* chunk);
void GuessFree(Guess* guess);
Guess* GuessUnlink(Schunk* chunk, Guess* guess);
void GuessFreeAll(Schunk* chunk);
void GuessSetConf(Guess* guess, int confidence, int callerTag, uint16_t sources);
}  // namespace tvk

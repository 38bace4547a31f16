// Test-only stand-in for the reading operations of word reading.
#pragma once

#include "tvk/chunk.h"

namespace tvk {
int SchunkBestConf(const Schunk* chunk);
void GuessFree(Guess* guess);
Guess* GuessUnlink(Schunk* chunk, Guess* guess);
void GuessFreeAll(Schunk* chunk);
}  // namespace tvk

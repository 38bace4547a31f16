// The word exchange between the engine and a host that verifies doubtful
// words: the request codes the engine sends for each question and the
// result codes the host answers with. Shared by the engine and the host
// stand-in.
#pragma once

#include <cstdint>

namespace tvk {

// A request code: the low byte is the character; the high bits say where it
// stands. Words are separated by kRequestSeparator.
enum RequestCodeBits : uint32_t {
  kRequestAsked = 0x08000000,     // a character of the word asked about
  kRequestDoubtful = 0x10000000,  // its chunk is doubtful
  kRequestInRange = 0x20000000,   // inside the range in question
  kRequestIndexed = 0x40000000,   // the first character of a chunk's group
};
inline constexpr uint32_t kRequestSeparator = 0x20;
inline constexpr uint32_t kRequestCharMask = 0xFF;

// The host's result code: which range of the word is asked about next.
enum ExchangeResult : int32_t {
  kExchangeNextRange = 0,   // the next doubtful range
  kExchangeEnd = 1,         // the word is done
  kExchangeWidenRight = 2,  // the range takes the group after it
  kExchangeWidenLeft = 3,   // the range takes the group before it
  kExchangeMoveRight = 4,   // the group after the range
  kExchangeMoveLeft = 5,    // the group before the range
  kExchangeRestart = 6,     // the word is asked again from its chunks
  kExchangeDone = 7,        // the word is done
  kExchangeAborted = 8,     // no answer: the engine gave up or was aborted
};

// Characters the host may answer with, the ending zero included.
inline constexpr int kExchangeAnswerWords = 501;

}  // namespace tvk

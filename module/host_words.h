// The host's part of the word exchange: the module passes each question
// the engine asks about a doubtful word on to the host's verification and
// writes the host's answer back into the exchange record.
#pragma once

namespace tvk {

// At the start of a call: host verification (kSettingRecognition) is on
// exactly when the host verifies words.
void HostWordsStart();
// The answer to a raised exchange bit: the host's characters, result and
// second word go into the record and the bit is cleared. Nothing happens
// while the bit is clear.
void HostWordsAnswer();

}  // namespace tvk

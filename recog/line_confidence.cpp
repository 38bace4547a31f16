// Line confidence and doubt through the main networks. The input buffer is
// the language data's main input buffer: reading features from position 0,
// word features from the offset the network's selector names; a network
// whose inputs cannot hold both is not used.
#include "recog/line_confidence.h"

#include <algorithm>
#include <cstring>

#include "core/prop_tables.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "lang/lang_services.h"
#include "recog/words.h"
#include "records/char_classes.h"
#include "records/char_shape_bits.h"
#include "records/guesses.h"
#include "records/line_seg_limits.h"

namespace tvk {

namespace {

constexpr int kConfidenceOffset = 500;  // added to the output's activation
// Serves both as the fixed confidence of readings from the splitter and as the ceiling for a
// chunk's share in the word confidence.
constexpr int kHostConfirmed = 998;
constexpr char kPlaceholder = 1;
// Readings of a word beyond this number are still scored and tested, but their scores are not
// stored.
constexpr int kNotedReadings = 99;
constexpr int kCallerConf = 0;

ConfSampleReceiver g_receiver = nullptr;
void* g_receiverArgument = nullptr;

int32_t YesNo(uint32_t bits) { return bits ? kConfYes : kConfNo; }

// A mask with several bits gives yes when any one of them is set. The position after the last
// value is returned, so calls can be chained.
template <size_t N>
int32_t* PutFlags(int32_t* out, uint32_t value, const uint32_t (&masks)[N]) {
  for (uint32_t m : masks) *out++ = YesNo(value & m);
  return out;
}

// The text must be exactly one byte of value 1; longer texts that begin with it are ordinary
// readings.
bool Placeholder(const Guess* g) { return g->text[0] == kPlaceholder && !g->text[1]; }

// The main network of the page's variant, or null when none is loaded or
// its inputs cannot hold the features.
NeuralNet* MainNet() {
  const NetTables& t = NetTablesGet();
  NeuralNet* net = SettingGet(kSettingImageMode) == kImageModeLowResolution ? t.main2 : t.main1;
  // The selector is the position of the word features. If it were lower than the reading feature
  // count, each reading would overwrite them.
  if (!net || !t.mainInput || net->selector < kConfReadingFeatures) return nullptr;
  const bool fits =
      net->inputCount >= kConfReadingFeatures && net->selector + kConfWordFeatures <= net->inputCount;
  return fits ? net : nullptr;
}

// The network's confidence 1..999 for reading g (its own when the pass fails).
int NetConfidence(NeuralNet* net, const Schunk* chunk, const Guess* g, bool shown = false) {
  // Only the front of the buffer is rewritten per reading, so WriteWordFeatures must have run for
  // this word beforehand.
  int32_t* in = NetTablesGet().mainInput;
  ConfReadingFeatures(chunk, g, in);
  // The receiver sees the inputs before the pass runs, and only for best readings, since
  // CalibrateBest alone asks for it.
  if (shown && g_receiver) g_receiver(g_receiverArgument, chunk, g, in, net->inputCount);
  if (NetForward(in, net, true) != 0) return g->confidence;
  // An output of 120 becomes a confidence of 620.
  return net->output[0] + kConfidenceOffset;
}

// A reading's score: 1 for a zeroed or empty reading, else the network's.
int ReadingScore(NeuralNet* net, const Schunk* chunk, const Guess* g) {
  if (!g->text[0] || ((g->sources & kSourceFill) && g->confidence == 0)) return 1;
  return net ? NetConfidence(net, chunk, g) : g->confidence;
}

// The calibrated confidence of the chunk's best reading (stored), or 1 for
// a chunk without a reading.
int CalibrateBest(NeuralNet* net, const Schunk* chunk) {
  Guess* g = chunk->firstGuess;
  if (!g || !g->text[0]) return 1;
  // The order of the cases decides: a splitter reading never reaches the network, a placeholder
  // returns its confidence without storing it, and a filled-in reading of confidence 0 gets 1.
  // Without a network the reading's own confidence is stored.
  int c = g->confidence;
  if (g->sources & kSourceSplitter) c = kHostConfirmed;
  else if (Placeholder(g)) return c;
  else if ((g->sources & kSourceFill) && g->confidence == 0) c = 1;
  else if (net) c = NetConfidence(net, chunk, g, true);
  GuessSetConf(g, c, kCallerConf, 0);
  return c;
}

// Without a network nothing is written, and the scores fall back on the readings' own confidence.
void WriteWordFeatures(const NeuralNet* net, const WordChunk* word) {
  if (net) ConfWordFeatures(word, NetTablesGet().mainInput + net->selector);
}

bool SkippedLeader(const WordChunk* w) {
  const Schunk* c = w->chunks;
  return (w->wordFlags & kWordDottedLeader) && c && c->firstGuess &&
         std::strcmp(c->firstGuess->text, "_") == 0;
}

}  // namespace

// The position of each value is an input number of the network, so neither the order of the writes
// nor the order within the mask tables may change.
void ConfWordFeatures(const WordChunk* w, int32_t* out) {
  static constexpr uint32_t kPipe[] = {0x20, 0x80, 0x200, 0x800, 0x1000};
  static constexpr uint32_t kLex[] = {1, 2, 4, 0xF8, 0x8000, 0x10000, 0x60000, 0x80000};
  static constexpr uint32_t kLexFlags[] = {1, 2, 8, 0x20, 0x40, 0x484, 0x100, 0x8000};
  static constexpr uint32_t kStatus[] = {0x80, 0x100, 0x200, 0x1000, 0x2000, 0x4000};
  out = PutFlags(out, w->pipelineFlags, kPipe);
  *out++ = YesNo(RegionFlagsTest(w->zoneId, kRfTexture) > 0);
  // A negative result is read as plain bit 1, so its high bits do not switch on the other lexicon
  // features.
  uint32_t r = static_cast<int32_t>(w->lexiconResult) < 0 ? 1 : w->lexiconResult;
  // Without a loaded lexicon bit 1 is cleared, which leaves no lexicon result feature set for a
  // negative result.
  if (!StateVarGet(kStateLexiconLoaded)) r &= ~1u;
  out = PutFlags(out, r, kLex);
  out = PutFlags(out, w->lexiconFlags, kLexFlags);  // 0x8000: the field is negative
  PutFlags(out, w->wordFlags, kStatus);
}

// Measures are scaled towards 512: a confidence of 500 gives 256, and a length of 4 gives 512. A
// reading with an entry uses its match value instead of repeating the confidence, so 150 gives
// (300 - 150) * 512 / 300 = 256.
void ConfReadingFeatures(const Schunk* chunk, const Guess* g, int32_t* out) {
  static constexpr uint32_t kKind[] = {1, 6, 8, 16, 0x200, 0x100};
  static constexpr uint32_t kSources[] = {1, 2, 8, 4, 16, 0x200, 0x100, 0x80};
  static constexpr uint32_t kChunk[] = {1, 2, 4, 32, 64, 24, 0x600, 0x2000, 0x4000};
  // The length is a divisor for the mean character width, so an empty text counts as 1. Two
  // characters in a box 40 wide and 30 high give (20 + 30) * 512 / 100 = 256.
  const int length = std::max<int>(static_cast<int>(std::strlen(g->text)), 1);
  const int width = chunk->box.Width(), height = chunk->box.Height();
  // Stroke width is taken relative to the resolution: 4 columns at 300 per inch give 13, times 8
  // is 104. The cap of 64 limits the feature to 512.
  const int xres = RecogLimitsGet().xResolution;
  // The cast keeps bytes above 127 from becoming negative character codes.
  const int first = static_cast<uint8_t>(g->text[0]);
  *out++ = g->confidence * 512 / 1000;
  *out++ = length * 512 / 4;
  *out++ = (width / length + height) * 512 / 100;
  *out++ = g->entry ? std::max(30, 300 - g->matchValue) * 512 / 300 : g->confidence * 512 / 1000;
  *out++ = xres > 0 ? std::min(64, chunk->strokeWidth * 1024 / xres) * 8 : 0;
  out = PutFlags(out, g->kind, kKind);
  *out++ = YesNo(CharClassTest(first, kClassPunctuation));
  *out++ = YesNo(CharShapeTest(first, kShapeNarrow));
  out = PutFlags(out, g->sources, kSources);
  *out++ = YesNo(g->attributes[1] == 255);
  *out++ = YesNo(g->attributes[1] == 1);
  out = PutFlags(out, chunk->flags, kChunk);
  *out = YesNo(chunk->memberCount >= 2);
}

// A null receiver switches the reporting off.
void ConfSampleReceiverSet(ConfSampleReceiver receiver, void* argument) {
  g_receiver = receiver;
  g_receiverArgument = argument;
}

void LineConfidenceNet(WordChunk* firstWord) {
  NeuralNet* net = MainNet();
  for (WordChunk* w = firstWord; w; w = w->next) {
    // A skipped leader keeps the confidence it has.
    if (SkippedLeader(w)) continue;
    // Written once per word, before its chunks are calibrated.
    WriteWordFeatures(net, w);
    int lowest = -1;
    for (const Schunk* c = w->chunks; c; c = c->next) {
      const int v = std::min(CalibrateBest(net, c), kHostConfirmed);  // 999 counts as 998
      lowest = lowest < 0 ? v : std::min(lowest, v);
    }
    // The weakest chunk decides: 900, 999 and 640 give 640, and a chunk without a reading pulls
    // the word down to 1. A word without chunks is left unchanged.
    if (lowest >= 0) w->confidence = static_cast<uint16_t>(lowest);
  }
}

int WordDoubtTest(WordChunk* word) {
  const int limit = SettingGet(kSettingDoubtLimit);
  // A limit of 0 turns the test off, and no flags or confidences are touched.
  if (limit == 0 || !word) return 0;
  NeuralNet* net = MainNet();
  WriteWordFeatures(net, word);
  // Scores are held back here because the readings of a word that is not doubtful must keep their
  // old confidence.
  struct Noted {
    Guess* g;
    int score;
  } noted[kNotedReadings];
  int count = 0;
  bool doubtful = false;
  for (Schunk* c = word->chunks; c; c = c->next) {
    if (!c->firstGuess) doubtful = true;
    for (Guess* g = c->firstGuess; g; g = g->next) {
      if (Placeholder(g)) {
        // A placeholder makes the word doubtful unless the lexicon result is negative. It is never
        // scored.
        doubtful |= static_cast<int32_t>(word->lexiconResult) >= 0;
        continue;
      }
      const int score = ReadingScore(net, c, g);
      if (count < kNotedReadings) noted[count++] = {g, score};
      // Alternatives are scored for storing only; the best reading alone decides about doubt.
      if (g != c->firstGuess) continue;
      // A score equal to the limit is already doubtful. The flag is also cleared for good chunks,
      // so a mark from an earlier test does not linger.
      if (score <= limit) {
        doubtful = true;
        c->flags |= kChunkRescoreMode1;
      } else {
        c->flags &= ~kChunkRescoreMode1;
      }
    }
  }
  if (doubtful)
    for (int i = 0; i < count; ++i) GuessSetConf(noted[i].g, noted[i].score, kCallerConf, 0);
  return doubtful ? 1 : 0;
}

}  // namespace tvk

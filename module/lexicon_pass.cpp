// Lexicon pass. Words are collected as UTF-16 units; a hyphen at a line end
// becomes a soft hyphen (U+00AD). Words of 128 or more characters are not
// looked up, words of 64 or more are never found.
#include "module/lexicon_pass.h"

#include <algorithm>

namespace tvk {

namespace {
// Marks the characters of words the host lexicon knows. The pass gathers one word up to each
// word-end flag and hands it to the word check, which tries it whole and then cut at hard hyphens;
// the hyphen check below it tries the soft-hyphen readings and may call the word check again on a
// shorter head. Every level writes into the same results array at the part's offset, so results
// stay aligned with the records.
constexpr uint16_t kHyphen = 0x002D;
constexpr uint16_t kSoftHyphen = 0x00AD;
constexpr int kWordBuffer = 128;
constexpr int kLookupLimit = 64;

void AllNotFound(int32_t* results, int n) { std::fill(results, results + n, -1); }
}  // namespace

int32_t HostLexiconLookup(HostLexicon lexicon, const uint16_t* word) {
  if (lexicon == 0) return -1;
  int32_t block[20] = {};
  void* entry = nullptr;
  HostLexiconFind(lexicon, word, block, &entry, 1, 0);
  if (!entry || block[0] < 3) return -1;
  // Preset so that an entry whose result call leaves this slot untouched still reads as not found.
  block[2] = -1;
  HostLexiconResult(entry, &block[1]);
  return block[2];
}

bool LexiconCheckHyphenated(HostLexicon lexicon, const uint16_t* word, int n, int32_t* results) {
  if (n >= kLookupLimit) {
    AllNotFound(results, n);
    return false;
  }
  uint16_t copy[kLookupLimit + 1];
  int lastSoft = -1;
  int lastHyphen = -1;
  // Pass 1 drops soft hyphens, pass 2 writes them as hyphens: co, U+00AD, op is tried as "coop",
  // then "co-op".
  for (int pass = 1; pass <= 2; ++pass) {
    int len = 0;
    for (int i = 0; i < n; ++i) {
      if (word[i] == kSoftHyphen) {
        lastSoft = i;
        if (pass == 1) continue;
        copy[len++] = kHyphen;
      } else {
        if (word[i] == kHyphen) lastHyphen = i;
        copy[len++] = word[i];
      }
    }
    copy[len] = 0;
    const int32_t found = HostLexiconLookup(lexicon, copy);
    if (found != -1) {
      std::fill(results, results + n, found);
      return true;
    }
    if (pass == 1 && lastSoft <= 0) {
      AllNotFound(results, n);
      return false;
    }
  }
  // A hard hyphen past index 0 leaves the splitting to LexiconCheckWord.
  if (lastHyphen > 0) {
    AllNotFound(results, n);
    return false;
  }
  // Both readings failed: split at the last soft hyphen; the tail starts
  // with the hyphen that replaced it.
  uint16_t tail[kLookupLimit + 1];
  for (int i = lastSoft; i < n; ++i) tail[i - lastSoft] = word[i] == kSoftHyphen ? kHyphen : word[i];
  const bool head = LexiconCheckWord(lexicon, word, lastSoft, results);
  const bool rest = LexiconCheckHyphenated(lexicon, tail, n - lastSoft, results + lastSoft);
  return head || rest;
}

bool LexiconCheckWord(HostLexicon lexicon, const uint16_t* word, int n, int32_t* results) {
  if (LexiconCheckHyphenated(lexicon, word, n, results)) return true;
  // Starting at 1 keeps a leading hyphen with its part, so each recursion gets a shorter word:
  // "well-known" splits at 4 into "well" and "-known".
  int p = 1;
  while (p < n && word[p] != kHyphen) ++p;
  if (p >= n) return false;
  // Both halves run before the OR, since each must fill its own results.
  const bool head = LexiconCheckHyphenated(lexicon, word, p, results);
  const bool rest = LexiconCheckWord(lexicon, word + p, n - p, results + p);
  return head || rest;
}

void LexiconPass(HostLexicon lexicon, std::vector<HostCharRecord>& records) {
  uint16_t word[kWordBuffer];
  int32_t results[kWordBuffer];
  int length = 0;
  size_t first = 0;
  for (size_t r = 0; r < records.size(); ++r) {
    HostCharRecord& rec = records[r];
    rec.confidence |= 0x80;
    rec.lexiconResult = 0xFFFF;
    rec.reserved3 = 0xFFFF;
    rec.lexiconState = static_cast<uint16_t>((rec.lexiconState & 0xFB00) | 0x0300);
    if (length == 0) first = r;
    if (length < kWordBuffer) {
      uint16_t unit = 0;
      HostCharToUtf16(rec.hostCode, &unit);
      if (unit == kHyphen && (rec.flags & kCharLineEnd)) unit = kSoftHyphen;
      word[length] = unit;
    }
    // Counts on past the buffer, so an overlong word is recognised at its end and skipped.
    ++length;
    if (!(rec.flags & kCharWordEnd)) continue;
    if (length < kWordBuffer && LexiconCheckWord(lexicon, word, length, results)) {
      for (int k = 0; k < length; ++k) {
        if (results[k] == -1) continue;
        HostCharRecord& c = records[first + static_cast<size_t>(k)];
        c.confidence &= 0x7F;
        c.lexiconResult = static_cast<uint16_t>(results[k]);
        // The low byte was cleared above, so result 0 gives state 1 there, distinct from not
        // found.
        c.lexiconState = static_cast<uint16_t>(c.lexiconState | (results[k] + 1));
      }
    }
    length = 0;
  }
}

}  // namespace tvk

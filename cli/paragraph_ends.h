// Where a page's paragraphs end, read from the engine's PLYX text of the
// page in its paragraph dialect (format 4): the box of the last character
// before every line end that closes a paragraph, and whether the page's
// last paragraph ends on the page or may go on on the next. The character
// records carry no paragraph ends; a record is matched to its character by
// its box.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <tuple>

#include "module/tarvisk.h"

namespace tvkcli {

class ParagraphEnds {
 public:
  // Reads the PLYX text (any bytes; what it cannot read marks no end).
  explicit ParagraphEnds(const std::string& plyx);
  // Whether a paragraph ends after the record, which ends a line;
  // previous is the record before it (null for the first): the hyphen
  // added for a soft hyphen stands right after the character that closed
  // the line.
  bool EndsAfter(const HostCharRecord& record, const HostCharRecord* previous) const;
  size_t Count() const { return boxes_.size(); }
  // The page-end record said the last paragraph ends on the page.
  bool LastEndsOnPage() const { return lastEndsOnPage_; }

 private:
  using Box = std::tuple<int32_t, int32_t, int32_t, int32_t>;  // left, top, right, bottom
  static Box BoxOf(const HostCharRecord& r);
  std::set<Box> boxes_;
  bool lastEndsOnPage_ = false;
};

}  // namespace tvkcli

// PDF file assembly. The engine numbers its objects on from 1 across the
// pages of a run; the file's own objects follow the largest of them.
#include "cli/pdf_file.h"

#include <cstdio>
#include <map>

namespace tvkcli {
namespace {

// The position fixes the resource name: entry f is written as /F(f + 1), so "Helvetica" at 4
// becomes /F5. Reordering the table would change the fonts of the engine's text.
constexpr const char* kBaseFonts[12] = {
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic"};

// Fixed notation, because PDF numbers allow no exponent; 595.276 becomes "595.28".
std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// The objects "N 0 obj" that start a line of the page's contents, by number
// with their offsets in the contents; the first is the content stream.
bool ReadObjects(const std::string& contents, std::vector<std::pair<int, size_t>>& objects) {
  for (size_t at = 0; at < contents.size();) {
    int number = -1, used = 0;
    // sscanf also answers 1 for a line such as "12 0 R", since only the number is counted. %n is
    // reached only after " obj" has matched, so used > 0 tells an object's start from a reference.
    if (std::sscanf(contents.c_str() + at, "%d 0 obj%n", &number, &used) == 1 && used > 0 && number > 0)
      objects.emplace_back(number, at);
    const size_t eol = contents.find('\n', at);
    if (eol == std::string::npos) break;
    at = eol + 1;
  }
  return !objects.empty();
}

// Collects the file's text and the byte offset of each object for the cross-reference table.
// Offsets are positions in out_, so text may only be appended, never inserted or changed in
// length.
class Writer {
 public:
  void Raw(const std::string& s) { out_ += s; }
  void Object(int number, const std::string& body) {
    offsets_[number] = out_.size();
    out_ += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  }
  // For objects whose text comes in through Raw; offset counts from the start of the file, not of
  // the page's contents.
  void Mark(int number, size_t offset) { offsets_[number] = offset; }
  size_t size() const { return out_.size(); }
  std::string Finish(int root) {
    // The table runs from entry 0, the head of the free list, to the largest number used, hence
    // the + 1. The map is sorted, so its last key is the largest.
    const int count = offsets_.empty() ? 1 : offsets_.rbegin()->first + 1;
    const size_t xref = out_.size();
    out_ += "xref\n0 " + std::to_string(count) + "\n0000000000 65535 f \n";
    char line[24];
    for (int n = 1; n < count; ++n) {
      const auto it = offsets_.find(n);
      // A table entry must be exactly 20 bytes, including the space before the newline. An object
      // at offset 15 gives "0000000015 00000 n"; a number that no object took is written as free.
      std::snprintf(line, sizeof line, "%010zu %05d %c \n", it == offsets_.end() ? 0 : it->second,
                    it == offsets_.end() ? 65535 : 0, it == offsets_.end() ? 'f' : 'n');
      out_ += line;
    }
    out_ += "trailer\n<< /Size " + std::to_string(count) + " /Root " + std::to_string(root) +
            " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    // The text is moved out, so the writer is spent after this call.
    return std::move(out_);
  }

 private:
  std::string out_;
  std::map<int, size_t> offsets_;
};

}  // namespace

std::string PdfFile(const std::vector<PdfPage>& pages, std::string& error) {
  Writer w;
  // The four bytes above 127 in the comment line mark the file as binary for programs that
  // transfer it.
  w.Raw("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  // 0 stands for a blank page; it cannot clash with an object, as ReadObjects takes only numbers
  // above 0.
  std::vector<int> content(pages.size(), 0);
  int largest = 0;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].contents.empty()) continue;
    std::vector<std::pair<int, size_t>> objects;
    if (!ReadObjects(pages[i].contents, objects)) {
      error = "page " + std::to_string(i + 1) + ": the engine's PDF content holds no object";
      return {};
    }
    content[i] = objects.front().first;
    for (const auto& [number, offset] : objects) {
      // This must run before Raw appends the contents, while size() is still the place where they
      // will start. After the 15-byte header, an object 40 bytes into the first contents is marked
      // at 55.
      w.Mark(number, w.size() + offset);
      largest = std::max(largest, number);
    }
    w.Raw(pages[i].contents);
  }
  // With 8 as the largest engine number, the fonts take 9 to 20, the resources 21, the page tree
  // 22, and the first page 23 and 24.
  int next = largest + 1;
  const int fonts = next;
  next += 12;
  for (int f = 0; f < 12; ++f)
    w.Object(fonts + f, std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + kBaseFonts[f] +
                            " /Encoding /WinAnsiEncoding >>");
  std::string fontDict = "<< /Font <<";
  for (int f = 0; f < 12; ++f)
    fontDict += " /F" + std::to_string(f + 1) + " " + std::to_string(fonts + f) + " 0 R";
  const int resources = next++;
  w.Object(resources, fontDict + " >> /ProcSet [/PDF /Text /ImageB] >>");
  // The tree's number is reserved now because each page names it as /Parent; its body has to wait
  // until the kids are known.
  const int tree = next++;
  std::string kids;
  for (size_t i = 0; i < pages.size(); ++i) {
    // Moves the origin up by the page height: on a page 842 points high, the engine's y of -100
    // lands at 742.
    const std::string flip = "1 0 0 1 0 " + Number(pages[i].height) + " cm\n";
    const int prefix = next++;
    w.Object(prefix, "<< /Length " + std::to_string(flip.size()) + " >>\nstream\n" + flip + "endstream");
    const int page = next++;
    // A page's content streams are run as one, so the prefix must come first for its matrix to
    // apply to the engine's stream. A blank page has the prefix alone.
    std::string contents = "[" + std::to_string(prefix) + " 0 R";
    if (content[i]) contents += " " + std::to_string(content[i]) + " 0 R";
    w.Object(page, "<< /Type /Page /Parent " + std::to_string(tree) + " 0 R /MediaBox [0 0 " +
                       Number(pages[i].width) + " " + Number(pages[i].height) + "] /Resources " +
                       std::to_string(resources) + " 0 R /Contents " + contents + "] >>");
    kids += (kids.empty() ? "" : " ") + std::to_string(page) + " 0 R";
  }
  w.Object(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  const int catalog = next++;
  w.Object(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
  return w.Finish(catalog);
}

}  // namespace tvkcli

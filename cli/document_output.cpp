// Output of the pages: streamed to standard output where the format
// allows, held and written whole to a named file.
#include "cli/document_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tvkcli {
namespace {

// Pages arrive one by one through AddPage, and Finish closes the run. Text, plyx and PostScript
// pages pass through WriteOut, which sends them to standard output or, when a path is set,
// collects them in held_. PDF pages wait in pdfPages_ until Finish builds one file from them,
// while HTML with a path gets a file per page at once. A regular file is replaced by
// WriteFileWhole through a temporary and a rename, so its old content stays until the new is
// complete.
constexpr const char* kPageComment = "%%Page:";

struct FormatName {
  OutputFormat format;
  const char* name;
  int engineCode;
};
constexpr FormatName kFormats[] = {{OutputFormat::kText, "text", 4},
                                   {OutputFormat::kPlyx, "plyx", 1},
                                   {OutputFormat::kPostScript, "ps", 13},
                                   {OutputFormat::kHtml, "html", 110},
                                   {OutputFormat::kPdf, "pdf", 104}};

// A format without a table row falls back to the first row, so the text entry must stay first.
const FormatName& Entry(OutputFormat format) {
  for (const FormatName& f : kFormats)
    if (f.format == format) return f;
  return kFormats[0];
}

// Every page the engine writes as PostScript is a whole document; after
// the run's first page only its page part is kept, numbered on.
std::string PostScriptPage(const std::string& bytes, int page) {
  if (page == 1) return bytes;
  const size_t start = bytes.find(kPageComment);
  // A later page without a page comment adds nothing to the output, yet AddPage has already
  // counted it.
  if (start == std::string::npos) return {};
  const size_t eol = bytes.find('\n', start);
  const std::string number = std::to_string(page);
  // The old numbers are dropped with the rest of their line: as page 3, "%%Page: 1 1" becomes
  // "%%Page: 3 3" and the text from the line end on is kept.
  return std::string(kPageComment) + " " + number + " " + number +
         (eol == std::string::npos ? std::string("\n") : bytes.substr(eol));
}

bool WriteAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    // A write may take only part of the bytes, so the loop resumes at done; an interrupted call is
    // simply repeated.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A device or a pipe named as the output (/dev/null, /dev/stdout, a FIFO) is
// written in place: replacing it by a renamed file would destroy it.
bool WriteInPlace(const std::string& path, const std::string& bytes, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": cannot open: " + std::strerror(errno);
    return false;
  }
  const bool written = WriteAll(fd, bytes);
  // Saved because close may overwrite errno before the message is made.
  const int writeErrno = errno;
  if (::close(fd) != 0 || !written) {
    error = path + ": write error: " + std::strerror(written ? errno : writeErrno);
    return false;
  }
  return true;
}

}  // namespace

bool OutputFormatFromName(const std::string& name, OutputFormat& format) {
  for (const FormatName& f : kFormats)
    if (name == f.name) {
      format = f.format;
      return true;
    }
  return false;
}

int EngineFormatCode(OutputFormat format) { return Entry(format).engineCode; }
const char* OutputFormatName(OutputFormat format) { return Entry(format).name; }

bool WriteFileWhole(const std::string& path, const std::string& bytes, std::string& error) {
  struct stat target;
  // stat follows links, so a link to a device counts as a device. A missing path goes on to the
  // temporary file.
  if (::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode))
    return WriteInPlace(path, bytes, error);
  // Lies in the target's directory because rename cannot cross file systems.
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    error = path + ": cannot create: " + std::strerror(errno);
    return false;
  }
  // mkstemp makes the file private; it gets the mode a created file would.
  const mode_t mask = umask(0);
  // The mask can only be read by setting it, so it is put back at once; a mask of 022 gives the
  // file mode 0644.
  umask(mask);
  const bool written = WriteAll(fd, bytes) && fchmod(fd, 0666 & ~mask) == 0;
  const int writeErrno = errno;
  if (::close(fd) != 0 || !written) {
    ::unlink(temp.c_str());
    error = path + ": write error: " + std::strerror(written ? errno : writeErrno);
    return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    error = path + ": cannot replace: " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

std::string OutputSink::PageFileName(int page) const {
  if (page == 1) return path_;
  const size_t slash = path_.rfind('/');
  const size_t dot = path_.rfind('.');
  // A dot in a directory name or right after the slash starts no extension: page 2 of "a.b/out" is
  // "a.b/out-2", that of "out.html" is "out-2.html".
  const size_t stemEnd =
      dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) ? dot : path_.size();
  return path_.substr(0, stemEnd) + "-" + std::to_string(page) + path_.substr(stemEnd);
}

bool OutputSink::WriteOut(const std::string& bytes, std::string& error) {
  if (!path_.empty()) {
    held_ += bytes;
    return true;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
    error = "standard output: write error";
    return false;
  }
  return true;
}

bool OutputSink::AddPage(const std::string& bytes, const PageSize& size, std::string& error) {
  const int page = ++pages_;
  switch (format_) {
    case OutputFormat::kPdf: pdfPages_.push_back(PdfPage{bytes, size.width, size.height}); return true;
    case OutputFormat::kPostScript: return WriteOut(PostScriptPage(bytes, page), error);
    case OutputFormat::kHtml:
      if (path_.empty()) {
        if (page == 1) return WriteOut(bytes, error);
        error = "an HTML file holds one page; name the output file with -o to write one file per page";
        return false;
      }
      return WriteFileWhole(PageFileName(page), bytes, error);
    default: return WriteOut(bytes, error);
  }
}

bool OutputSink::Finish(std::string& error) {
  if (format_ == OutputFormat::kPdf && !pdfPages_.empty()) {
    const std::string file = PdfFile(pdfPages_, error);
    // An empty result means failure, with the reason left to PdfFile.
    if (file.empty()) return false;
    if (path_.empty()) return WriteOut(file, error);
    held_ = file;
  }
  if (format_ == OutputFormat::kHtml || path_.empty()) {
    // fwrite may only have filled the buffer, so a failed write can first show here.
    if (path_.empty() && std::fflush(stdout) != 0) {
      error = "standard output: write error";
      return false;
    }
    return true;
  }
  // Without pages, a file already at the path stays untouched.
  if (pages_ == 0) return true;
  return WriteFileWhole(path_, held_, error);
}

}  // namespace tvkcli

// Runs a command line for the tests that hold a tool against its library:
// the exit status and everything it printed (stdout and stderr together).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace tvk::testbench {

struct ShellResult {
  int status;  // the exit status, -1 when the command did not exit normally
  std::string out;
};

inline ShellResult Shell(const std::string& command) {
  ShellResult r{-1, {}};
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

}  // namespace tvk::testbench

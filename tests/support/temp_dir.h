// A fresh temporary folder for one test.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

// Makes a new folder named `prefix` plus a unique suffix under $TMPDIR (or
// /tmp); its path, or "" when it cannot be made.
inline std::string make_temp_dir(const std::string& prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") + "/" + prefix + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  if (mkdtemp(name.data()) == nullptr) return "";
  return name.data();
}

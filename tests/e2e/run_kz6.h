// Runs the kz6 binary and collects what it printed and its exit status.
#pragma once
#include <string>
#include <vector>

struct Kz6Run {
  int status = -1;
  std::string out;
  std::string err;
};

Kz6Run runKz6(const std::vector<std::string>& args);
// A fresh folder under the test's temporary directory.
std::string makeTempDir(const std::string& name);
std::string readFile(const std::string& path);

// Ini files: the input's first part is the file; every section and key it
// names (and a second part's "SECTION<tab>KEY" lines, when there is one) is
// read back through each of the ini calls.
#include <string>
#include <utility>
#include <vector>

#include "engine/base/archive/ini.h"
#include "tests/fuzz/support/fuzz.h"

namespace {

// (section, key) pairs as a reader would name them from the file's text.
std::vector<std::pair<std::string, std::string>> queriesOf(std::string_view file, std::string_view extra) {
  std::vector<std::pair<std::string, std::string>> queries;
  std::string section;
  auto lines = [](std::string_view text, auto each) {
    while (!text.empty()) {
      size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      each(line);
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
    }
  };
  lines(file, [&](std::string_view line) {
    if (!line.empty() && line.front() == '[') {
      size_t close = line.find(']');
      section = std::string(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    } else if (size_t eq = line.find('='); eq != std::string_view::npos) {
      queries.emplace_back(section, std::string(line.substr(0, eq)));
    }
  });
  lines(extra, [&](std::string_view line) {
    size_t tab = line.find('\t');
    if (tab != std::string_view::npos)
      queries.emplace_back(std::string(line.substr(0, tab)), std::string(line.substr(tab + 1)));
  });
  if (queries.size() > 40) queries.resize(40);
  return queries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kz6fuzz::freshDisc();
  const auto parts = kz6fuzz::splitParts(kz6fuzz::asText(data, size), 2);
  kz6fuzz::putDiscFile("SETUP.INI", parts[0]);
  const auto queries = queriesOf(parts[0], parts.size() > 1 ? parts[1] : std::string_view{});
  kz6fuzz::onHandheld([&] {
    kz6fuzz::useEngineFiles();
    char text[256];
    for (const auto& [section, key] : queries) {
      iniReadString(section.c_str(), key.c_str(), "default", text, sizeof text, "setup.ini");
      iniReadString(section.c_str(), key.c_str(), "", text, 1, "setup.ini");
      CIniFile ini("setup.ini", section.c_str());
      int32_t i = 0;
      uint32_t h = 0;
      float f = 0;
      double d = 0;
      bool b = false;
      iniGetInt(ini, key.c_str(), &i);
      iniGetHex(ini, key.c_str(), &h);
      iniGetFloat(ini, key.c_str(), &f);
      iniGetDouble(ini, key.c_str(), &d);
      iniGetBool(ini, key.c_str(), &b);
      ini.getString(key.c_str(), text, sizeof text);
    }
    // Last: a missing key is fatal here.
    if (!queries.empty()) iniReadInt(queries[0].first.c_str(), queries[0].second.c_str(), 0, "setup.ini");
  });
  return 0;
}

// The ini files: keys found by section ignoring case, values read as text and numbers.
#include "engine/base/archive/ini.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/stream/instream.h"
#include "engine/base/stream/scan.h"
#include "engine/platform/debug.h"

namespace {

// Finds a key's value by opening the ini file anew on each lookup and reading it line by line, so
// nothing is cached between calls. iniReadString is the way in to that search: it puts a default
// in the output first, and a found value then replaces it. CIniFile keeps a file name and a
// section name, both of which must be set before its get and set operations run. The typed getters
// and setters go through its virtual getString and setString, converting between text and numbers
// with printf and scanf formats.
constexpr const char* kSite = "engine/base/ini";
constexpr int32_t kAccessorBuffer = 112;
constexpr int32_t kAccessorSize = 100;

// Folds ASCII letters alone; bytes from 128 up must match exactly, whatever the locale. A
// terminator differs from any other byte, so the loop stops at the end of the shorter text.
bool equalNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(*a);
    unsigned char cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
    if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
}

// Needs size to be at least 1, which iniReadString checks. A longer text is cut: "hello" with size
// 4 becomes "hel".
void copyText(char* out, int32_t size, const char* text) {
  const size_t length = strnlen(text, static_cast<size_t>(size - 1));
  std::memmove(out, text, length);
  out[length] = '\0';
}

// The value of the key in the first section of that name, or false.
bool lookUp(const char* section, const char* key, const char* fileName, char* out, int32_t size) {
  if (!section || !key || !fileName) return false;
  CInStreamRawFile stream;
  if (!stream.open(fileName, 0)) return false;
  // A section name too long for a line can never match one.
  char header[512];
  std::snprintf(header, sizeof header, "[%s]", section);
  char line[256];
  bool inSection = false;
  while (streamReadLine(stream, line, sizeof line) >= 0) {
    if (!inSection) {
      // The whole line must equal the header, so "[Video] " with a trailing blank does not open
      // section "Video".
      inSection = equalNoCase(line, header);
      continue;
    }
    // The next header ends the search, so a second section of the same name is never reached.
    if (line[0] == '[') break;
    // A line without '=' is no entry, whatever its text.
    char* equals = std::strchr(line, '=');
    // The first '=' splits the line and blanks stay on both sides: "Path=a=b" gives key "Path" and
    // value "a=b", while "Path =a" has the key "Path " and does not match "Path".
    if (!equals) continue;
    *equals = '\0';
    if (equalNoCase(line, key)) {
      copyText(out, size, equals + 1);
      return true;
    }
  }
  return false;
}

}  // namespace

int iniReadString(const char* section, const char* key, const char* defaultText, char* out, int32_t size,
                  const char* fileName) {
  if (!out || size <= 0) return 0;
  // The default may be the output itself: zeroing it first makes it empty.
  std::memset(out, 0, static_cast<size_t>(size));
  if (defaultText && defaultText != out) copyText(out, size, defaultText);
  // A failed lookup never writes to out, which is what keeps the default there.
  return lookUp(section, key, fileName, out, size) ? 1 : 0;
}

int32_t iniReadInt(const char* section, const char* key, int32_t defaultValue, const char* fileName) {
  char defaultText[32];
  std::snprintf(defaultText, sizeof defaultText, "%d", defaultValue);
  char value[256];
  if (!iniReadString(section, key, defaultText, value, 255, fileName)) FATAL_ERROR(kSite, "Bad ini read!");
  // atoi stops at the first character that is no digit: "12abc" gives 12, and "abc" gives 0.
  return std::atoi(value);
}

int iniReturnTrue() { return 1; }

CIniFile::CIniFile() : mFileName{}, mSection{} {}

CIniFile::CIniFile(const char* fileName, const char* section) : CIniFile() {
  setFileName(fileName);
  setSection(section);
}

CIniFile::~CIniFile() = default;

// Null is stored as an empty name, which getString and setString treat as not set. A name over 255
// characters is cut.
void CIniFile::setFileName(const char* fileName) {
  std::snprintf(mFileName, sizeof mFileName, "%s", fileName ? fileName : "");
}

void CIniFile::setSection(const char* section) {
  std::snprintf(mSection, sizeof mSection, "%s", section ? section : "");
}

int CIniFile::getString(const char* key, char* buffer, int32_t size) {
  if (!mFileName[0]) FATAL_ERROR(kSite, "CIniFile::getString - filename not set!");
  if (!mSection[0]) FATAL_ERROR(kSite, "CIniFile::getString - section not set!");
  // The buffer is passed as default and output at once, so what the caller left in it is wiped
  // before the search.
  return iniReadString(mSection, key, buffer, buffer, size, mFileName);
}

int CIniFile::setString(const char*, const char*) {
  if (!mFileName[0]) FATAL_ERROR(kSite, "CIniFile::setString - filename not set!");
  if (!mSection[0]) FATAL_ERROR(kSite, "CIniFile::setString - section not set!");
  return 0;
}

// With *value at 5, a missing key leaves the text empty and sscanf gives -1; "abc" gives 0. Both
// leave 5 in place, while "42" stores 42 and gives 1.
int iniGetInt(CIniFile& ini, const char* key, int32_t* value) {
  char text[kAccessorBuffer];
  std::snprintf(text, sizeof text, "%d", *value);
  ini.getString(key, text, kAccessorSize);
  return std::sscanf(text, "%d", value);
}

int iniGetHex(CIniFile& ini, const char* key, uint32_t* value) {
  char text[kAccessorBuffer];
  std::snprintf(text, sizeof text, "%x", *value);
  ini.getString(key, text, kAccessorSize);
  // %x takes the digits with or without a prefix: "ff" and "0xff" both give 255.
  return std::sscanf(text, "%x", value);
}

int iniGetFloat(CIniFile& ini, const char* key, float* value) {
  char text[kAccessorBuffer];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(*value));
  ini.getString(key, text, kAccessorSize);
  return std::sscanf(text, "%f", value);
}

int iniGetDouble(CIniFile& ini, const char* key, double* value) {
  char text[kAccessorBuffer];
  std::snprintf(text, sizeof text, "%lg", *value);
  ini.getString(key, text, kAccessorSize);
  // scanf needs %lf for a double; %f would store a float into it.
  return std::sscanf(text, "%lf", value);
}

// Goes through an integer: "2" gives true, while "true" matches no number and leaves the flag as
// it was.
int iniGetBool(CIniFile& ini, const char* key, bool* value) {
  int32_t number = *value ? 1 : 0;
  const int result = iniGetInt(ini, key, &number);
  *value = number != 0;
  return result;
}

// The text is formatted even though CIniFile::setString drops it; the call is virtual, so an
// override would receive it.
int iniSetInt(CIniFile& ini, const char* key, int32_t value) {
  char text[kAccessorBuffer];
  std::snprintf(text, sizeof text, "%d", value);
  return ini.setString(key, text);
}

int iniSetHex(CIniFile& ini, const char* key, uint32_t value) {
  char text[kAccessorBuffer];
  std::snprintf(text, sizeof text, "%x", value);
  return ini.setString(key, text);
}

// %g keeps six significant digits: 0.1234567 becomes "0.123457".
int iniSetFloat(CIniFile& ini, const char* key, float value) {
  char text[kAccessorBuffer];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return ini.setString(key, text);
}

int iniSetDouble(CIniFile& ini, const char* key, double value) {
  char text[kAccessorBuffer];
  std::snprintf(text, sizeof text, "%lg", value);
  return ini.setString(key, text);
}

int iniSetBool(CIniFile& ini, const char* key, bool value) { return iniSetInt(ini, key, value ? 1 : 0); }

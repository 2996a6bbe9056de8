// Path texts: an optional drive ("X:"), directories ending in a backslash or a
// slash, a name and an extension from its last dot. Taking them apart, putting
// them together, resolving against a base, search-path lists; and the one
// directory-and-name join every file open goes through.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kPathPart = 256;  // each part fits 255 characters (the drive 15)

// Outputs may be null; each receives at most 255 characters (the drive 15).
void splitPath(const char* path, char* drive, char* directory, char* name, char* extension);
// out holds 256 bytes; a longer result is cut.
void makePath(char* out, const char* drive, const char* directory, const char* name, const char* extension);
// text holds 256 bytes.
void appendCharOnce(char* text, char c);
const char* findSeparator(const char* text);
void pathAsDirectory(const char* path, char* drive, char* directory);
void resolvePath(const char* base, const char* name, char* out);
void setExtension(char* path, const char* extension);
void removeExtension(char* path);
int compareExtensions(const char* a, const char* b);
int stripPathPrefix(char* path, const char* prefix);
void clearPath(char* path);
// entry holds 256 bytes.
const char* parseSearchPathElement(const char* text, char* entry, char* separator);
int32_t countSearchPathEntries(const char* list);
int getSearchPathEntry(const char* list, int32_t n, char* out);

class CFileFinder {
 public:
  CFileFinder();
  virtual ~CFileFinder();
  int find(const char* spec);
  int next();
  int open();
  void close();
  const char* foundName() const { return mFoundName; }

 private:
  void endPlatformSearch();
  bool platformSearch();

  char mFoundName[256];
  char mSpec[1024];
  char mEntry[256];
  char mEntryDirectory[256];
  char mEntryFile[256];
  int32_t mIndex;
  uint8_t mFound;
};

// Joins directory and name into out (outSize bytes); false, with out empty,
// when the result does not fit.
using JoinPathHook = bool (*)(char* out, size_t outSize, const char* directory, const char* name);
bool joinPath(char* out, size_t outSize, const char* directory, const char* name);
void setJoinPathHook(JoinPathHook hook);
// "%s\%s", or the name alone for a null or empty directory.
bool defaultJoinPath(char* out, size_t outSize, const char* directory, const char* name);

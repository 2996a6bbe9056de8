// Taking path texts apart and putting them together: drives, folders, names and extensions.
#include "engine/platform/paths.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/platform/debug.h"

namespace {
constexpr const char* kSite = "engine/base/dosio";
constexpr size_t kPart = 256;
constexpr size_t kDrive = 16;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Cuts n to outSize - 1 so that the terminator fits. from need not end at n, which lets splitPath
// hand in slices of one text.
void copyBounded(char* out, size_t outSize, const char* from, size_t n) {
  if (!out || outSize == 0) return;
  if (n > outSize - 1) n = outSize - 1;
  std::memcpy(out, from, n);
  out[n] = '\0';
}

// out must already hold a terminated text shorter than outSize: outSize - 1 - have is unsigned and
// would wrap otherwise. What does not fit is cut.
void appendBounded(char* out, size_t outSize, const char* text) {
  size_t have = std::strlen(out);
  size_t n = std::strlen(text);
  if (have + n > outSize - 1) n = outSize - 1 - have;
  std::memcpy(out + have, text, n);
  out[have + n] = '\0';
}

bool endsWith(const char* text, char c) {
  size_t n = std::strlen(text);
  return n > 0 && text[n - 1] == c;
}

// Kept non-null, since setJoinPathHook turns null into defaultJoinPath; joinPath therefore calls
// it unchecked.
JoinPathHook gJoinHook = defaultJoinPath;
}  // namespace

// Finds the cut points in one text and copies the slices: "X:a\b.c" gives "X:", "a\", "b" and
// ".c". The directory keeps its last separator and the extension its dot, so makePath can put them
// straight back together.
void splitPath(const char* path, char* drive, char* directory, char* name, char* extension) {
  if (!path) path = "";
  const char* rest = path;
  // Only a single character before the colon makes a drive. "disc0:/x" has none, and its "disc0:/"
  // goes into the directory.
  if (path[0] && path[1] == ':') rest = path + 2;
  if (drive) copyBounded(drive, kDrive, path, static_cast<size_t>(rest - path));
  const char* lastSeparator = nullptr;
  for (const char* p = rest; *p; ++p)
    if (isSeparator(*p)) lastSeparator = p;
  const char* file = lastSeparator ? lastSeparator + 1 : rest;
  if (directory) copyBounded(directory, kPart, rest, static_cast<size_t>(file - rest));
  // Searched from the file part on, so a dot in a folder name, as in "a.b\c", does not start an
  // extension. Without a dot the extension is empty.
  const char* dot = std::strrchr(file, '.');
  const char* end = file + std::strlen(file);
  if (!dot) dot = end;
  if (name) copyBounded(name, kPart, file, static_cast<size_t>(dot - file));
  if (extension) copyBounded(extension, kPart, dot, static_cast<size_t>(end - dot));
}

// Builds the text in a local buffer and copies it last, so an input may point into out, as the
// extension given to setExtension may.
void makePath(char* out, const char* drive, const char* directory, const char* name, const char* extension) {
  if (!out) return;
  char result[kPart] = {};
  if (drive && *drive) {
    appendBounded(result, kPart, drive);
    if (!endsWith(result, ':')) appendBounded(result, kPart, ":");
  }
  if (directory && *directory) {
    appendBounded(result, kPart, directory);
    if (!endsWith(result, '\\')) appendBounded(result, kPart, "\\");
  }
  if (name && *name) appendBounded(result, kPart, name);
  if (extension && *extension) {
    if (extension[0] != '.') appendBounded(result, kPart, ".");
    appendBounded(result, kPart, extension);
  }
  std::memcpy(out, result, std::strlen(result) + 1);
}

void appendCharOnce(char* text, char c) {
  if (!text) return;
  size_t n = std::strlen(text);
  if (n > 0 && text[n - 1] == c) return;
  // A text of 255 characters stays as it is, for the added character would push the terminator out
  // of the 256 bytes.
  if (n + 1 >= kPart) return;
  text[n] = c;
  text[n + 1] = '\0';
}

const char* findSeparator(const char* text) { return text ? std::strpbrk(text, "\\/") : nullptr; }

// Takes the last part for a folder too, even one with an extension: "X:a\b.c" gives "X:" and
// "a\b.c\". An empty path stays empty rather than becoming a root.
void pathAsDirectory(const char* path, char* drive, char* directory) {
  char d[kDrive], dir[kPart], name[kPart], ext[kPart];
  splitPath(path, d, dir, name, ext);
  if (drive) std::memcpy(drive, d, std::strlen(d) + 1);
  if (directory) {
    char joined[kPart];
    makePath(joined, nullptr, dir, name, ext);
    if (joined[0] && !endsWith(joined, '\\') && !endsWith(joined, '/')) appendCharOnce(joined, '\\');
    std::memcpy(directory, joined, std::strlen(joined) + 1);
  }
}

// Puts name under base, which is read as a folder: "X:a" with "b\c.d" gives "X:a\b\c.d".
void resolvePath(const char* base, const char* name, char* out) {
  if (!out) return;
  if (!name) name = "";
  char nd[kDrive], ndir[kPart], nn[kPart], ne[kPart];
  splitPath(name, nd, ndir, nn, ne);
  // A name with its own drive or two leading separators is already complete, so base is ignored.
  if (nd[0] || (isSeparator(ndir[0]) && isSeparator(ndir[1]))) {
    copyBounded(out, kPart, name, std::strlen(name));
    return;
  }
  char bd[kDrive], bdir[kPart];
  pathAsDirectory(base ? base : "", bd, bdir);
  // One leading separator counts from the base's root: the folders go, the drive stays. "X:a" with
  // "\b" gives "X:\b".
  if (isSeparator(ndir[0])) bdir[0] = '\0';
  appendBounded(bdir, kPart, ndir);
  makePath(out, bd, bdir, nn, ne);
}

// Splits into local parts before writing back over path, which must hold 256 bytes. A null or
// empty extension removes the present one.
void setExtension(char* path, const char* extension) {
  if (!path) return;
  char d[kDrive], dir[kPart], name[kPart];
  splitPath(path, d, dir, name, nullptr);
  makePath(path, d, dir, name, extension);
}

void removeExtension(char* path) { setExtension(path, nullptr); }

// Null counts as empty and one leading dot is skipped, so ".TXT" and "txt" compare equal, giving 0
// as strcasecmp does.
int compareExtensions(const char* a, const char* b) {
  if (!a) a = "";
  if (!b) b = "";
  if (*a == '.') ++a;
  if (*b == '.') ++b;
  return strcasecmp(a, b);
}

// Matches without regard to case or kind of separator: "A/B\c.d" with prefix "a\b" becomes "c.d"
// and gives 1. On 0 the path is unchanged.
int stripPathPrefix(char* path, const char* prefix) {
  if (!path || !prefix || !*path || !*prefix) return 0;
  size_t n = std::strlen(prefix);
  // "a\" and "a" thus mean the same prefix. A prefix that is one separator alone has nothing left
  // to match and gives 0.
  if (isSeparator(prefix[n - 1])) --n;
  if (n == 0) return 0;
  for (size_t i = 0; i < n; ++i) {
    char a = path[i], b = prefix[i];
    if (!a) return 0;
    if (isSeparator(a) && isSeparator(b)) continue;
    if (std::tolower(static_cast<unsigned char>(a)) != std::tolower(static_cast<unsigned char>(b))) return 0;
  }
  if (path[n] == '\0') {
    path[0] = '\0';
    return 1;
  }
  // The prefix has to end at a whole folder name: "ab\c" does not lie under "a".
  if (!isSeparator(path[n])) return 0;
  std::memmove(path, path + n + 1, std::strlen(path + n + 1) + 1);
  return 1;
}

void clearPath(char* path) {
  if (path) std::memset(path, 0, kPart);
}

// Copies one entry without surrounding blanks and returns the text after its separator, or null at
// the end of the list. separator is written only when one was found, so the caller sets its value
// beforehand.
const char* parseSearchPathElement(const char* text, char* entry, char* separator) {
  if (entry) entry[0] = '\0';
  if (!text) return nullptr;
  while (*text && std::isspace(static_cast<unsigned char>(*text))) ++text;
  const char* end = text;
  while (*end && *end != ';' && *end != ',') ++end;
  size_t n = static_cast<size_t>(end - text);
  while (n > 0 && std::isspace(static_cast<unsigned char>(text[n - 1]))) --n;
  if (entry) copyBounded(entry, kPart, text, n);
  if (!*end) return nullptr;
  if (separator) *separator = *end;
  return end + 1;
}

int32_t countSearchPathEntries(const char* list) {
  int32_t count = 0;
  char entry[kPart];
  const char* p = list;
  while (p) {
    p = parseSearchPathElement(p, entry, nullptr);
    // Empty entries are not counted: "a;;b," gives 2. getSearchPathEntry skips them too, so its
    // numbers run from 0 to this count less one.
    if (entry[0]) ++count;
  }
  return count;
}

// A comma continues a group, a semicolon starts a new one. Later entries of a group are resolved
// against the folder of its first: in "X:a\b.c,d.e;f" entry 1 is "X:a\d.e" and entry 2 is "f".
int getSearchPathEntry(const char* list, int32_t n, char* out) {
  char base[kPart] = {};
  char before = ';';
  const char* p = list;
  while (p) {
    char entry[kPart];
    char separator = 0;
    const char* next = parseSearchPathElement(p, entry, &separator);
    if (before == ';') base[0] = '\0';
    if (entry[0]) {
      if (n == 0) {
        resolvePath(base, entry, out);
        return 1;
      }
      --n;
      if (before == ';') {
        char d[kDrive], dir[kPart];
        splitPath(entry, d, dir, nullptr, nullptr);
        makePath(base, d, dir, nullptr, nullptr);
      }
    }
    before = separator;
    p = next;
  }
  if (out) out[0] = '\0';
  return 0;
}

// ---- CFileFinder ----

CFileFinder::CFileFinder() : mFoundName{}, mSpec{}, mEntry{}, mEntryDirectory{}, mEntryFile{}, mIndex(-1), mFound(0) {}

CFileFinder::~CFileFinder() { close(); }

void CFileFinder::endPlatformSearch() {}

// There is no directory search on this platform.
bool CFileFinder::platformSearch() { return mFound != 0; }

int CFileFinder::find(const char* spec) {
  close();
  copyBounded(mSpec, sizeof mSpec, spec ? spec : "", std::strlen(spec ? spec : ""));
  mIndex = -1;
  return next();
}

int CFileFinder::next() {
  for (;;) {
    // find and close leave the index at -1, so the first pass reads entry 0.
    ++mIndex;
    if (!getSearchPathEntry(mSpec, mIndex, mEntry)) {
      close();
      return 0;
    }
    char d[kDrive], dir[kPart], name[kPart], ext[kPart];
    splitPath(mEntry, d, dir, name, ext);
    makePath(mEntryDirectory, d, dir, nullptr, nullptr);
    makePath(mEntryFile, nullptr, nullptr, name, ext);
    endPlatformSearch();
    if (platformSearch()) return 1;
  }
}

int CFileFinder::open() {
  if (mIndex < 0 || !mFound) FATAL_ERROR(kSite, "CFileFinder::open - search not opened!");
  return next();
}

void CFileFinder::close() {
  endPlatformSearch();
  mFoundName[0] = '\0';
  mFound = 0;
  mIndex = -1;
}

// ---- joining ----

bool defaultJoinPath(char* out, size_t outSize, const char* directory, const char* name) {
  if (!out || outSize == 0) return false;
  if (!name) name = "";
  int n = directory && *directory ? std::snprintf(out, outSize, "%s\\%s", directory, name)
                                  : std::snprintf(out, outSize, "%s", name);
  // snprintf returns the length the whole text needs, without the terminator. "ab" and "c" need 4,
  // so a size of 4 fails and 5 fits.
  if (n < 0 || static_cast<size_t>(n) >= outSize) {
    out[0] = '\0';
    return false;
  }
  return true;
}

bool joinPath(char* out, size_t outSize, const char* directory, const char* name) {
  return gJoinHook(out, outSize, directory, name);
}

void setJoinPathHook(JoinPathHook hook) { gJoinHook = hook ? hook : defaultJoinPath; }

// Tests of the path texts.
#include "engine/platform/paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/platform/debug.h"
#include "engine/platform/filelookup.h"

namespace {

// Holds splitPath's four outputs as strings, so one EXPECT_EQ compares a whole split member by
// member.
struct Parts {
  std::string drive, directory, name, extension;
  bool operator==(const Parts&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Parts& p) {
  return os << "[" << p.drive << "|" << p.directory << "|" << p.name << "|" << p.extension << "]";
}

Parts split(const char* path) {
  // A 400-character name comes back from the 256-byte buffer as 255 characters and the terminator.
  char d[16], dir[256], n[256], e[256];
  splitPath(path, d, dir, n, e);
  return {d, dir, n, e};
}

TEST(Paths, SplitAndMake) {
  // Only the last dot starts the extension; the drive keeps its colon and the directory its outer
  // separators.
  EXPECT_EQ(split("C:\\data\\maps\\stage1.map.bak"), (Parts{"C:", "\\data\\maps\\", "stage1.map", ".bak"}));
  EXPECT_EQ(split("data.dir/readme"), (Parts{"", "data.dir/", "readme", ""}));
  EXPECT_EQ(split(""), (Parts{"", "", "", ""}));
  EXPECT_EQ(split(".hidden"), (Parts{"", "", "", ".hidden"}));
  std::string longName(400, 'n');
  Parts cut = split(longName.c_str());
  EXPECT_EQ(cut.name.size(), 255u);
  splitPath("a/b.c", nullptr, nullptr, nullptr, nullptr);

  char out[256];
  // makePath supplies a missing colon, backslash or dot. Only a closing backslash counts as
  // present, so "data/" still gets one.
  makePath(out, "C", "data", "x", "txt");
  EXPECT_STREQ(out, "C:data\\x.txt");
  makePath(out, "C", "data/", "x", "txt");
  EXPECT_STREQ(out, "C:data/\\x.txt");
  makePath(out, "C:", "data\\", "x", ".txt");
  EXPECT_STREQ(out, "C:data\\x.txt");
  makePath(out, nullptr, "", "x", nullptr);
  EXPECT_STREQ(out, "x");
  std::string huge(300, 'd');
  // The full text would be 300 + 1 + 1 = 302 characters; it is cut to 255 so that the terminator
  // fits.
  makePath(out, nullptr, huge.c_str(), "x", nullptr);
  EXPECT_EQ(std::strlen(out), 255u);

  char text[256] = "dir";
  appendCharOnce(text, '\\');
  appendCharOnce(text, '\\');
  EXPECT_STREQ(text, "dir\\");
  EXPECT_STREQ(findSeparator("ab/c\\d"), "/c\\d");
  EXPECT_EQ(findSeparator("abc"), nullptr);
}

TEST(Paths, ResolveExtensionsAndPrefixes) {
  char out[256];
  // A name with its own drive ignores the base. A rooted name drops the base's directory but takes
  // its drive, if there is one: "C:data" with "/x.bin" stays on C:.
  struct Case {
    const char* base;
    const char* name;
    const char* expected;
  } cases[] = {
      {"data\\maps", "stage1.map", "data\\maps\\stage1.map"},
      {"data\\maps", "\\sound\\a.wav", "\\sound\\a.wav"},
      {"data\\maps", "D:b.txt", "D:b.txt"},
      {"data\\maps", "\\\\server\\x", "\\\\server\\x"},
      {"C:data", "sub\\x.bin", "C:data\\sub\\x.bin"},
      {"C:data", "/x.bin", "C:/\\x.bin"},  // makePath adds its backslash after a slash
      {"", "x.bin", "x.bin"},
  };
  for (const Case& c : cases) {
    resolvePath(c.base, c.name, out);
    EXPECT_STREQ(out, c.expected) << c.base << " + " << c.name;
  }

  char path[256] = "data\\a.pvr";
  setExtension(path, "tex");
  EXPECT_STREQ(path, "data\\a.tex");
  removeExtension(path);
  EXPECT_STREQ(path, "data\\a");
  // Case and a leading dot on either side are ignored; otherwise the sign gives the order, here
  // from "c" before "d".
  EXPECT_EQ(compareExtensions(".PVR", "pvr"), 0);
  EXPECT_LT(compareExtensions("abc", ".abd"), 0);

  // A prefix must end at a whole path component, so "dat" does not match "data". Case and the kind
  // of slash do not matter, the separator after the prefix goes too, and a refused prefix leaves
  // the path unchanged.
  struct Strip {
    const char* path;
    const char* prefix;
    int result;
    const char* after;
  } strips[] = {
      {"data\\maps\\x.bin", "DATA/", 1, "maps\\x.bin"},
      {"data\\maps\\x.bin", "dat", 0, "data\\maps\\x.bin"},
      {"data", "data\\", 1, ""},
      {"data\\x", "/", 0, "data\\x"},
      {"da", "data", 0, "da"},
      {"data/maps/x", "data\\maps", 1, "x"},
  };
  for (const Strip& s : strips) {
    char p[256];
    std::strcpy(p, s.path);
    EXPECT_EQ(stripPathPrefix(p, s.prefix), s.result) << s.path << " - " << s.prefix;
    EXPECT_STREQ(p, s.after) << s.path << " - " << s.prefix;
  }
}

TEST(Paths, SearchPathLists) {
  // "b.pod" has no directory of its own and takes "data\\" from the entry before it;
  // "other\\c.pod" brings its own.
  const char* list = "data\\a.pod, b.pod; other\\c.pod";
  EXPECT_EQ(countSearchPathEntries(list), 3);
  const char* expected[] = {"data\\a.pod", "data\\b.pod", "other\\c.pod"};
  char out[256];
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(getSearchPathEntry(list, i, out), 1);
    EXPECT_STREQ(out, expected[i]);
  }
  // An index past the end returns 0 and also empties the buffer, which still held the third entry.
  EXPECT_EQ(getSearchPathEntry(list, 3, out), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(countSearchPathEntries(" ;, ,x ;"), 1);

  char entry[256];
  char sep = 0;
  // Outer blanks are trimmed and inner ones kept. The result points past the separator, or is null
  // after the last element, whose text is still delivered: a loop must use the entry before
  // testing for null.
  const char* next = parseSearchPathElement("  a b  ,rest", entry, &sep);
  EXPECT_STREQ(entry, "a b");
  EXPECT_EQ(sep, ',');
  EXPECT_STREQ(next, "rest");
  EXPECT_EQ(parseSearchPathElement("last", entry, &sep), nullptr);
  EXPECT_STREQ(entry, "last");

  setFatalHandler(throwingFatalHandler);
  CFileFinder finder;
  EXPECT_EQ(finder.find(list), 0);
  EXPECT_THROW(finder.open(), FatalError);
}

// Joins with a forward slash, so the result shows whether the hook or the built-in join ran.
// snprintf returns the length without the terminator, hence the strict comparison.
bool upperJoin(char* out, size_t size, const char* dir, const char* name) {
  return std::snprintf(out, size, "%s/%s", dir ? dir : "", name) < static_cast<int>(size);
}

TEST(Paths, JoiningGoesThroughTheHookAndReportsFit) {
  char out[16];
  EXPECT_TRUE(joinPath(out, sizeof out, "data", "a.txt"));
  EXPECT_STREQ(out, "data\\a.txt");
  EXPECT_TRUE(joinPath(out, sizeof out, nullptr, "a.txt"));
  EXPECT_STREQ(out, "a.txt");
  EXPECT_TRUE(joinPath(out, sizeof out, "", "a.txt"));
  EXPECT_STREQ(out, "a.txt");
  EXPECT_TRUE(joinPath(out, sizeof out, "data\\", "a.txt"));
  EXPECT_STREQ(out, "data\\\\a.txt");
  // "directory\\name.txt" needs 18 characters and a terminator, more than the 16 bytes; a failed
  // join leaves an empty string.
  EXPECT_FALSE(joinPath(out, sizeof out, "directory", "name.txt"));
  EXPECT_STREQ(out, "");
  setJoinPathHook(upperJoin);
  EXPECT_TRUE(joinPath(out, sizeof out, "d", "n"));
  EXPECT_STREQ(out, "d/n");
  // The hook outlasts the call that set it; null brings the built-in join back.
  setJoinPathHook(nullptr);
  EXPECT_TRUE(joinPath(out, sizeof out, "d", "n"));
  EXPECT_STREQ(out, "d\\n");
}

TEST(Paths, PlatformMappingAndOpenModes) {
  // Mode 0 upper-cases the name and mode 2 lower-cases it, each behind its own prefix. The test
  // for an existing prefix is case-sensitive: "disc0whatever" passes unchanged, while "Disc0:/x"
  // is mapped like a plain name.
  struct Case {
    const char* name;
    int mode;
    int result;
    const char* mapped;
  } cases[] = {
      {"data\\Stage1.pod", 0, 1, "disc0:/PSP_GAME/USRDIR/DATA/STAGE1.POD"},
      {"disc0:/PSP_GAME/SYSDIR/BOOT.BIN", 0, 1, "disc0:/PSP_GAME/SYSDIR/BOOT.BIN"},
      {"disc0whatever\\x", 0, 1, "disc0whatever\\x"},
      {"Disc0:/x", 0, 1, "disc0:/PSP_GAME/USRDIR/DISC0:/X"},
      {"\\PSP\\SAVEDATA\\Profile.bin", 2, 1, "fatms0:/psp/savedata/profile.bin"},
      {"Profile.TXT", 2, 1, "fatms0:profile.txt"},
      {"fatms0:/Keep", 2, 1, "fatms0:/Keep"},
      {"data\\x", 1, 0, "untouched"},
      {"data\\x", 3, 0, "untouched"},
  };
  for (const Case& c : cases) {
    // Refilled for each case, so that a refused mapping can be seen to write nothing.
    char out[256] = "untouched";
    EXPECT_EQ(mapPlatformPath(out, c.name, c.mode), c.result) << c.name;
    EXPECT_STREQ(out, c.mapped) << c.name;
  }
  // 23 characters of prefix: a name of 232 fits 255, one of 233 does not.
  char out[256] = "untouched";
  EXPECT_EQ(mapPlatformPath(out, std::string(232, 'a').c_str(), 0), 1);
  EXPECT_EQ(std::strlen(out), 255u);
  std::strcpy(out, "untouched");
  EXPECT_EQ(mapPlatformPath(out, std::string(233, 'a').c_str(), 0), 0);
  EXPECT_STREQ(out, "untouched");
  EXPECT_EQ(mapPlatformPath(out, std::string(300, 'a').c_str(), 2), 0);

  // The plus may stand before or after the "b", which itself changes nothing. An unknown letter,
  // an empty text and null give 0.
  struct Mode {
    const char* text;
    int flags;
  } modes[] = {{"rb", 1},    {"r+b", 3},    {"rb+", 3}, {"W", 0x602}, {"w+", 0x603},
               {"a", 0x302}, {"a+", 0x303}, {"x", 0},   {"", 0},      {nullptr, 0}};
  for (const Mode& m : modes) EXPECT_EQ(parseOpenMode(m.text), m.flags) << (m.text ? m.text : "null");
}

}  // namespace

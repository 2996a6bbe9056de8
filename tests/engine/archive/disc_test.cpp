// Tests of a described disc's volumes, members and messages serving the engine.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/archive/ini.h"
#include "tests/engine/archive/archive_fixture.h"

using namespace archive_test;

namespace {

std::string readAll(const char* name) {
  CInStreamRawFile stream;
  if (!stream.open(name, 1)) return "<not found>";
  std::string text;
  for (int c; (c = stream.getc()) >= 0;) text += static_cast<char>(c);
  return text;
}

}  // namespace

class DescribedDisc : public ArchiveTest {};

// A disc described in mkdisc's text format serves the game main's start-up:
// its volumes mount, their members open before the disc's loose files, and the
// message list of the language answers.
TEST_F(DescribedDisc, VolumesMembersAndMessagesServeTheEngine) {
  const std::string description = R"(
pod KZ6AT3.POD v3
  text at3/track00.at3 "music"
end
pod PSPART.POD v4
  text art/title.tex "title from the volume"
  msglist msglist_FR.txt
    "Yes", "Oui"
    "Unable to open file '%s'", "Impossible d'ouvrir le fichier '%s'"
  end
end
text art/title.tex "title from the disc"
text readme.txt "loose"
msglist msglist_JA.txt
  "Yes", "\xE3\x81\xAF\xE3\x81\x84"
end
ini setup.ini
  [Video]
  Width=480
end
)";
  mkdisc::readDiscSpec(description, "disc.txt", ".", disc);
  writeDisc();
  onHandheld([] {
    char error[kPodErrorSize];
    ASSERT_EQ(gPod->mount("KZ6AT3.POD", error, false), 1) << error;
    ASSERT_EQ(gPod->mount("PSPART.POD", error, true), 1) << error;
    EXPECT_EQ(readAll("at3/TRACK00.AT3"), "music");
    EXPECT_EQ(readAll("art/title.tex"), "title from the volume");
    EXPECT_EQ(readAll("readme.txt"), "loose");

    loadMessageFile("msglist_FR.txt");
    EXPECT_STREQ(lookupMessage("Yes"), "Oui");
    EXPECT_STREQ(lookupMessage("Unable to open file '%s'"), "Impossible d'ouvrir le fichier '%s'");
    freeMessages();
    loadMessageFile("msglist_JA.txt");
    EXPECT_STREQ(lookupMessage("Yes"), "\xE3\x81\xAF\xE3\x81\x84");

    char width[16];
    EXPECT_EQ(iniReadString("Video", "Width", "", width, sizeof width, "setup.ini"), 1);
    EXPECT_STREQ(width, "480");
  });
}

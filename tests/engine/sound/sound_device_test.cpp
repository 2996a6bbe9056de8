// Tests of the sound device list.
#include "engine/sound/sound_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/sound/sound.h"
#include "handheld/kernel/console/console.h"
#include "tests/engine/sound/fake_device.h"
#include "tests/engine/sound/helpers.h"

namespace {

// Checks how the sound device list is enumerated, selected from, opened and closed. The fixture
// installs countingEnumerator and openFake as the backend, so the list is built from gEntry and an
// open yields the fixture's own FakeDevice. The enumerator is a plain function, so tests steer it
// through these globals, which SetUp resets. The list is read once and kept; a test that changes
// the entry installs the backend again.
int gEnumerations = 0;
SoundDeviceInfo gEntry;
bool gHaveEntry = true;

// Offers gEntry at index 0 and ends the list at any other index, or at once without an entry.
// Calls that return false are counted too.
bool countingEnumerator(int index, SoundDeviceInfo* out) {
  ++gEnumerations;
  if (index != 0 || !gHaveEntry) return false;
  *out = gEntry;
  return true;
}

void ignoreConsole(const char*) {}

class SoundDeviceList : public testing::Test {
 protected:
  void SetUp() override {
    setFatalHandler(throwingFatalHandler);
    hh::console::setSink(ignoreConsole);
    soundtest::captureLog();
    resetSoundForTests();
    gEnumerations = 0;
    gHaveEntry = true;
    soundtest::describeFake(0, &gEntry);
    fake = std::make_unique<soundtest::FakeDevice>();
    soundtest::fakeDevice() = fake.get();
    setSoundDeviceBackendForTests(countingEnumerator, soundtest::openFake);
  }
  // The backend and the pointer are cleared while the fake still exists; the fixture destroys it
  // only after TearDown.
  void TearDown() override {
    setSoundDeviceBackendForTests(nullptr, nullptr);
    soundtest::fakeDevice() = nullptr;
    hh::console::setSink(nullptr);
  }
  std::unique_ptr<soundtest::FakeDevice> fake;
};

TEST_F(SoundDeviceList, TheHandheldOffersOneDevice) {
  SoundDeviceInfo info;
  ASSERT_TRUE(describePspSoundDevice(0, &info));
  EXPECT_STREQ(info.name, "PSP sound with AT3");
  EXPECT_EQ(info.kind, 2);
  EXPECT_EQ(info.accelLevel, 1);
  EXPECT_EQ(info.openArgument, 0);
  EXPECT_FALSE(describePspSoundDevice(1, &info));
}

TEST_F(SoundDeviceList, EnumeratesOnceAndSelectsTheBest) {
  EXPECT_EQ(getSoundDeviceCount(), 1);
  // The list has room for one: the enumeration is asked for entry 0 only.
  EXPECT_EQ(gEnumerations, 1);
  EXPECT_EQ(getSoundDeviceCount(), 1);
  EXPECT_EQ(gEnumerations, 1);

  // Counting the devices selects none; -1 stands for no selection, and passed to selectSoundDevice
  // it asks for the best.
  EXPECT_EQ(getSelectedSoundDevice(), -1);
  selectSoundDevice(gSound, -1);
  EXPECT_EQ(getSelectedSoundDevice(), 0);
  selectSoundDevice(gSound, 5);
  EXPECT_EQ(getSelectedSoundDevice(), 0);
  SoundDeviceInfo info;
  getSoundDeviceInfo(gSound, 0, &info);
  EXPECT_EQ(info.kind, 2);
  EXPECT_THROW(getSoundDeviceInfo(gSound, 1, &info), FatalError);
  EXPECT_THROW(getSoundDeviceInfo(gSound, -1, &info), FatalError);
}

TEST_F(SoundDeviceList, OpenAndClose) {
  EXPECT_TRUE(closeSoundDevice());  // none open
  ASSERT_TRUE(openSelectedSoundDevice(gSound));
  EXPECT_TRUE(isSoundDeviceOpen());
  EXPECT_EQ(getOpenSoundDevice(), fake.get());
  EXPECT_EQ(getSoundAccelLevel(), 1);
  // Caught by hand rather than with EXPECT_THROW, so that the message can be compared.
  try {
    selectSoundDevice(gSound, 0);
    ADD_FAILURE() << "selected while open";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "selectSoundDevice - device already open");
  }
  // Fatal only because a device is open: the same call goes through after the close below.
  EXPECT_THROW(setSoundAccelEnable(0), FatalError);

  // A device that refuses to close stays open.
  fake->closeResult = 0;
  EXPECT_FALSE(closeSoundDevice());
  EXPECT_TRUE(isSoundDeviceOpen());
  // Opening over a device that is still open fails with false, not with a fatal error.
  EXPECT_FALSE(openSelectedSoundDevice(gSound));
  fake->closeResult = 1;
  EXPECT_TRUE(closeSoundDevice());
  EXPECT_FALSE(isSoundDeviceOpen());
  EXPECT_EQ(getSoundAccelLevel(), 0);
  setSoundAccelEnable(0);
  EXPECT_EQ(getSoundAccelEnable(), 0);
}

TEST_F(SoundDeviceList, KindsWithoutADeviceOpenNothing) {
  struct Case {
    const char* what;
    bool entry;
    int kind;
  };
  // Without an entry nothing can be selected. An entry of kind 0 or 7 is still listed and selected
  // as 0, but the open fails.
  const Case cases[] = {{"no device", false, 2}, {"kind 0", true, 0}, {"kind 7", true, 7}};
  for (const Case& c : cases) {
    // Drops the previous case's list. Enumeration waits for the first query, so the entry may
    // still be changed after this call.
    setSoundDeviceBackendForTests(countingEnumerator, soundtest::openFake);
    gHaveEntry = c.entry;
    gEntry.kind = c.kind;
    gEntry.accelLevel = 0;
    EXPECT_FALSE(openSelectedSoundDevice(gSound)) << c.what;
    EXPECT_EQ(getSelectedSoundDevice(), c.entry ? 0 : -1) << c.what;
    EXPECT_EQ(findBestSoundDevice(gSound), c.entry ? 0 : -1) << c.what;
  }
}

TEST(ByteSwap, ReversesTheBytes) {
  EXPECT_EQ(byteSwap32(0x11223344u), 0x44332211u);
  // Both outer bytes have their top bit set, so a shift that carried the sign would show.
  EXPECT_EQ(byteSwap32(0xFF000080u), 0x800000FFu);
}

}  // namespace

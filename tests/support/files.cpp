// The tests' host folders and files for a disc and a memory stick.
#include "tests/support/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "handheld/io/faults.h"
#include "handheld/io/roots.h"

namespace kz6test {

std::filesystem::path freshTestDir(const std::string& tag) {
  // Must run inside a test, since current_test_info() is null outside one; the process id keeps
  // simultaneous runs apart.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kz6-" + tag + "-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // A missing folder is no error, but a second call with the same tag in one test deletes what the
  // first put there.
  std::filesystem::remove_all(dir);
  return dir;
}

std::pair<std::filesystem::path, std::filesystem::path> useDiscAndStick(const std::filesystem::path& base) {
  const std::filesystem::path disc = base / "disc", stick = base / "ms0";
  std::filesystem::create_directories(disc / "PSP_GAME/USRDIR");
  hh::io::setDiscRoot(disc.string());
  hh::io::setMemoryStickRoot(stick.string());
  hh::io::resetIoState();
  return {disc, stick};
}

void writeFile(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  // The temporary stream closes with this statement, so the bytes can be read back at once.
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A stream that failed to open equals the end iterator {} from the start.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace kz6test

// Runs the kz6 binary and collects what it printed and its exit status.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct Kz6Run {
  int status = -1;
  std::string out;
  std::string err;
};

Kz6Run runKz6(const std::vector<std::string>& args);
// The same with the environment changed: each (name, value) is set, or unset
// when value is null.
struct EnvChange {
  const char* name;
  const char* value;
};
Kz6Run runKz6(const std::vector<std::string>& args, const std::vector<EnvChange>& env);
// A kz6 started in the background; what it prints goes to files of its own.
struct Kz6Process {
  int pid = -1;
  std::string dir;
};
Kz6Process startKz6(const std::vector<std::string>& args, const std::vector<EnvChange>& env = {});
// Waits for it to end, killing it at the deadline, and collects what it printed.
Kz6Run finishKz6(const Kz6Process& process,
                 std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());
// Runs kz6 from a shell after the commands in `prelude` (a ulimit, say); what
// it prints comes through pipes, so limits on files do not reach it.
Kz6Run runKz6After(const std::string& prelude, const std::vector<std::string>& args);
// A fresh folder under the test's temporary directory.
std::string makeTempDir(const std::string& name);
std::string readFile(const std::string& path);
// The lines of `text` that begin with `start`, in order.
std::vector<std::string> linesStarting(const std::string& text, const std::string& start);
// The lines the game logs as it spawns the enemies of these ids, in order.
std::vector<std::string> spawnLines(const std::vector<int>& ids);
// An enemy line ("E") of a player trace: frame, id, state, the position and
// velocity words, the state flags, the hit points its family notes (-1 for
// none) and the whole line.
struct EnemyLine {
  long frame = 0;
  std::string id, state;
  int32_t x = 0, y = 0, vx = 0, vy = 0;
  unsigned stateFlags = 0;
  int hp = -1;
  std::string text;
};
std::vector<EnemyLine> enemyLines(const std::string& trace);

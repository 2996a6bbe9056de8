// Running the kz6 binary and collecting its output and status.
#include "run_kz6.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

// Starts the kz6 binary as a child process, gathers its two output streams and exit status into a
// Kz6Run, and picks lines out of the text. The usual path is startKz6, which sends output to files
// in a folder of the run's own, then finishKz6, which waits, reads those files and deletes the
// folder. runKz6After goes through a shell and pipes instead. A child ended by a signal reports
// 128 plus the signal's number, and one that could not be started keeps status -1.
extern char** environ;

namespace {
// A file that cannot be opened reads as empty text, so a run that wrote nothing and a missing file
// look alike to the caller.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

std::string readFile(const std::string& path) { return slurp(path); }

std::vector<std::string> linesStarting(const std::string& text, const std::string& start) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(start, 0) == 0) out.push_back(line);
  return out;
}

std::vector<std::string> spawnLines(const std::vector<int>& ids) {
  std::vector<std::string> lines;
  for (int id : ids) {
    char line[32];
    // Id 7 gives "Spawning enemy: 0x7". The longest line, with eight hex digits, takes 27 of the
    // 32 bytes with its end mark.
    std::snprintf(line, sizeof line, "Spawning enemy: 0x%x", id);
    lines.push_back(line);
  }
  return lines;
}

std::vector<EnemyLine> enemyLines(const std::string& trace) {
  // The words are 32-bit patterns in hex: "fffffff0" read here and cast to int32_t is -16. A field
  // absent at the line's end counts as 0.
  auto hex = [](const std::string& word) {
    return word.empty() ? 0u : static_cast<uint32_t>(std::stoul(word, nullptr, 16));
  };
  std::vector<EnemyLine> out;
  std::istringstream in(trace);
  for (std::string text; std::getline(in, text);) {
    std::istringstream fields(text);
    EnemyLine l;
    std::string kind, x, y, vx, vy, df, sf;
    fields >> l.frame >> kind >> l.id >> l.state >> x >> y >> vx >> vy >> df >> sf;
    // Tested before the hex words are converted, since stoul throws on a word that is not a number
    // and other kinds of line may hold such words.
    if (kind != "E") continue;
    l.x = static_cast<int32_t>(hex(x));
    l.y = static_cast<int32_t>(hex(y));
    l.vx = static_cast<int32_t>(hex(vx));
    l.vy = static_cast<int32_t>(hex(vy));
    l.stateFlags = hex(sf);
    const size_t hp = text.find(" hp ");
    if (hp != std::string::npos) l.hp = std::stoi(text.substr(hp + 4));
    l.text = text;
    out.push_back(l);
  }
  return out;
}

std::string makeTempDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("kz6-e2e-" + std::to_string(::getpid()) + "-" + name);
  // The name is unique per process only: asking twice for the same one in a process empties the
  // earlier folder.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

Kz6Run runKz6(const std::vector<std::string>& args) { return runKz6(args, {}); }

Kz6Process startKz6(const std::vector<std::string>& args, const std::vector<EnvChange>& env) {
  std::vector<std::string> variables;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool changed = false;
    // The "=" is part of the match, so a change to FOO leaves FOOBAR=1 alone.
    for (const EnvChange& c : env) changed = changed || entry.rfind(std::string(c.name) + "=", 0) == 0;
    if (!changed) variables.push_back(entry);
  }
  for (const EnvChange& c : env)
    if (c.value) variables.push_back(std::string(c.name) + "=" + c.value);
  std::vector<char*> envp;
  // The pointers lead into the strings of `variables`, so they are taken only once that vector has
  // stopped growing; adding to it later could move the strings.
  for (auto& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);

  // A folder of each run's own, so runs may go at once.
  static std::atomic<int> runs{0};
  Kz6Process process;
  process.dir = makeTempDir("run" + std::to_string(runs++));
  const std::string outPath = process.dir + "/stdout", errPath = process.dir + "/stderr";
  std::vector<std::string> full = {KZ6_BINARY};
  full.insert(full.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : full) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Files rather than pipes let the child print any amount while nobody reads, as when two runs go
  // at once.
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  // posix_spawn does not search the PATH, so KZ6_BINARY must be a path. On failure pid stays -1,
  // which tells finishKz6 that there is nothing to wait for.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) process.pid = pid;
  posix_spawn_file_actions_destroy(&actions);
  return process;
}

Kz6Run finishKz6(const Kz6Process& process, std::chrono::steady_clock::time_point deadline) {
  Kz6Run run;
  if (process.pid > 0) {
    int wstatus = 0;
    bool killed = false;
    for (;;) {
      const bool forever = deadline == std::chrono::steady_clock::time_point::max();
      // Without a deadline, or after the kill, this blocks until the child ends; otherwise it only
      // looks, and the loop sleeps 20 ms between looks. The killed child is still waited for, so
      // that it is reaped and its status reads 128 + 9 = 137.
      if (waitpid(process.pid, &wstatus, forever || killed ? 0 : WNOHANG) == process.pid) break;
      if (std::chrono::steady_clock::now() > deadline) {
        kill(process.pid, SIGKILL);
        killed = true;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }
  run.out = slurp(process.dir + "/stdout");
  run.err = slurp(process.dir + "/stderr");
  // The output goes with the folder, so each process can be finished only once.
  std::filesystem::remove_all(process.dir);
  return run;
}

Kz6Run runKz6(const std::vector<std::string>& args, const std::vector<EnvChange>& env) {
  return finishKz6(startKz6(args, env));
}

namespace {
// Within single quotes the shell takes every character as it stands except the quote itself, which
// has to close, escape and reopen them: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
}  // namespace

Kz6Run runKz6After(const std::string& prelude, const std::vector<std::string>& args) {
  // exec puts kz6 in the shell's place, so limits set by the prelude hold for it and the status
  // waited for below is its own. The ";" lets kz6 run even if the prelude's last command fails.
  std::string command = prelude + "; exec " + shellQuoted(KZ6_BINARY);
  for (const std::string& a : args) command.append(" ").append(shellQuoted(a));
  int out[2], err[2];
  Kz6Run run;
  if (pipe(out) != 0) return run;
  if (pipe(err) != 0) {
    close(out[0]);
    close(out[1]);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string shell = "/bin/sh", flag = "-c";
  char* argv[] = {shell.data(), flag.data(), command.data(), nullptr};
  pid_t pid = 0;
  const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write ends must be closed, or the reads below would never see the end of the
  // output.
  close(out[1]);
  close(err[1]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* text[2] = {&run.out, &run.err};
  // Both pipes are drained as data comes. Reading one to its end first could hang, with the child
  // blocked on the other once that is full.
  for (int open = 2; open > 0;) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        text[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        // poll skips a negative descriptor, so a finished pipe no longer wakes the loop, and the
        // clean-up below does not close it twice.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  if (spawned) {
    int wstatus = 0;
    // Waited for only after the pipes are done, since a child still blocked on a full pipe would
    // never exit.
    waitpid(pid, &wstatus, 0);
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }
  return run;
}

// Two netpeer processes on this machine match over UDP on 127.0.0.1, enter game
// mode and replicate blocks both ways.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Runs the netpeer program as two real processes, a host and a client, and judges them by their
// exit codes and logs. start() launches one with its output sent to a file, await() collects both
// or ends them at a deadline, and read() loads a log for the checks.
extern char** environ;

namespace {

// The output path must be set before start(). A pid of -1 means not started, and status stays -1
// until a normal or signalled end is collected; a process ended by await() gets killed instead.
struct Peer {
  pid_t pid = -1;
  std::string output;
  int status = -1;
  bool killed = false;
};

bool start(Peer& p, const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, p.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must follow the opening of descriptor 1: errors are sent to wherever 1 points at that moment.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(KZ6_NETPEER));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int r = posix_spawn(&p.pid, KZ6_NETPEER, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return r == 0;
}

// Waits for both, at most `seconds` of real time; the rest are ended.
void await(std::vector<Peer*> peers, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    bool running = false;
    for (Peer* p : peers) {
      // A process already collected must not be waited for again: waitpid would fail and it would
      // count as running until the deadline.
      if (p->pid < 0 || p->status >= 0) continue;
      int status = 0;
      pid_t r = waitpid(p->pid, &status, WNOHANG);
      if (r == p->pid) {
        // An end by signal becomes 128 plus its number, so signal 11 gives 139 and cannot pass for
        // exit code 0.
        p->status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else {
        running = true;
      }
    }
    if (!running) return;
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (Peer* p : peers) {
    if (p->pid < 0 || p->status >= 0) continue;
    kill(p->pid, SIGKILL);
    int status = 0;
    // This wait blocks, so the killed process is collected and leaves no zombie.
    waitpid(p->pid, &status, 0);
    p->killed = true;
  }
}

std::string read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The port base depends on the process id: 1234 gives 28000 + 234 * 8 = 29872. Bases are 8 apart,
// so runs with nearby ids use different ones.
TEST(NetTwoProcesses, AHostAndAClientMatchAndReplicateBlocksBothWays) {
  // A port range of this test's own, below the ephemeral ports.
  std::string base = std::to_string(28000 + (getpid() % 500) * 8);
  std::string dir = ::testing::TempDir();
  Peer host, client;
  host.output = dir + "netpeer-host-" + std::to_string(getpid()) + ".log";
  client.output = dir + "netpeer-client-" + std::to_string(getpid()) + ".log";
  ASSERT_TRUE(start(host, {"--host", "--room", "11", "--port-base", base, "--nickname", "Hilda", "--blocks", "200",
                           "--seconds", "50"}));
  ASSERT_TRUE(start(client, {"--client", "--room", "11", "--port-base", base, "--nickname", "Colin", "--blocks", "200",
                             "--seconds", "50"}));
  // The limit is 10 s above the 50 passed to both peers.
  await({&host, &client}, 60);
  std::string hostLog = read(host.output);
  std::string clientLog = read(client.output);
  EXPECT_FALSE(host.killed);
  EXPECT_FALSE(client.killed);
  EXPECT_EQ(host.status, 0) << hostLog;
  EXPECT_EQ(client.status, 0) << clientLog;
  for (const char* line :
       {"netpeer: matched", "netpeer: in game mode", "netpeer: exchanged 200 blocks", "netpeer: done"}) {
    EXPECT_NE(hostLog.find(line), std::string::npos) << line << "\n" << hostLog;
    EXPECT_NE(clientLog.find(line), std::string::npos) << line << "\n" << clientLog;
  }
  EXPECT_NE(hostLog.find("netpeer: listed Colin"), std::string::npos) << hostLog;
  EXPECT_NE(clientLog.find("netpeer: listed Hilda"), std::string::npos) << clientLog;
  EXPECT_NE(hostLog.find("netpeer: peer is Colin"), std::string::npos) << hostLog;
  EXPECT_NE(clientLog.find("netpeer: peer is Hilda"), std::string::npos) << clientLog;
  std::remove(host.output.c_str());
  std::remove(client.output.c_str());
}

}  // namespace

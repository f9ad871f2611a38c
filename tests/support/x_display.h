#pragma once
// A virtual X display for tests that open the game's real window, and child processes
// that run beside the test (the game, while the test moves the mouse).
//
// Rules:
//  - Nothing here waits without a bound: every wait has a deadline, and a child still
//    running at the end is killed.
//  - Missing tools (Xvfb, xdotool) are reported by Missing(), so the test can skip.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tapheap_test {

// The program's path on PATH, or empty.
inline std::string Which(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::filesystem::path p = std::filesystem::path(dir) / program;
    if (access(p.c_str(), X_OK) == 0) return p.string();
  }
  return {};
}

// A process started with its own environment additions and output files.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
        const std::filesystem::path& out, const std::filesystem::path& err) {
    pid_ = fork();
    if (pid_ == 0) {
      for (auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
      int in = open("/dev/null", O_RDONLY);
      int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(in, 0);
      dup2(o, 1);
      dup2(e, 2);
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~Child() {
    if (running()) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool running() {
    if (pid_ <= 0 || status_) return false;
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) == pid_) {
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      return false;
    }
    return true;
  }
  pid_t pid() const { return pid_; }
  void Signal(int sig) {
    if (running()) kill(pid_, sig);
  }
  // The exit status, waiting at most `seconds`; empty when it still runs then.
  std::optional<int> Wait(double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (running() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    running();
    return status_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Xvfb on a display number it picks itself (-displayfd), so that tests running side by
// side never share one.
class XDisplay {
 public:
  static std::string Missing() {
    for (const char* tool : {"Xvfb", "xdotool"})
      if (Which(tool).empty()) return std::string(tool) + " is not installed (scripts/install-deps.sh installs it)";
    return {};
  }

  XDisplay(const std::filesystem::path& logDir, int width = 720, int height = 1280) {
    int fds[2];
    if (pipe(fds) != 0) return;
    server_.emplace(std::vector<std::string>{Which("Xvfb"), "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                             std::to_string(width) + "x" + std::to_string(height) + "x24",
                                             "-nolisten", "tcp"},
                    std::map<std::string, std::string>{}, logDir / "xvfb.out", logDir / "xvfb.err");
    close(fds[1]);
    // The server writes its display number and a newline once it takes connections.
    std::string number;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) name_ = ":" + number;
  }
  ~XDisplay() {
    if (server_) {
      server_->Signal(SIGTERM);
      server_->Wait(5);
    }
  }
  bool ok() const { return !name_.empty(); }
  const std::string& name() const { return name_; }

  // Runs xdotool with these words on this display; its status.
  int Xdotool(const std::string& words) const {
    std::string cmd = "DISPLAY=" + name_ + " " + Which("xdotool") + " " + words + " >/dev/null 2>&1";
    return std::system(cmd.c_str());
  }

 private:
  std::string name_;
  std::optional<Child> server_;
};

}  // namespace tapheap_test

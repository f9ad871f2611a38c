#pragma once
// A virtual X display for tests that open the game's real window, and child processes
// that run beside the test (the game, while the test moves the mouse).
//
// Rules:
//  - Nothing here waits without a bound: every wait has a deadline, and a child still
//    running at the end is killed.
//  - Missing tools (Xvfb, xdotool) are reported by Missing(), so the test can skip.
#include <fcntl.h>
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

// Xvfb on the first free display number from 140 up.
class XDisplay {
 public:
  static std::string Missing() {
    for (const char* tool : {"Xvfb", "xdotool"})
      if (Which(tool).empty()) return std::string(tool) + " is not installed (scripts/install-deps.sh installs it)";
    return {};
  }

  XDisplay(const std::filesystem::path& logDir, int width = 720, int height = 1280) {
    for (int n = 140; n < 200; ++n) {
      if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
          std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
        continue;
      name_ = ":" + std::to_string(n);
      server_.emplace(std::vector<std::string>{Which("Xvfb"), name_, "-screen", "0",
                                               std::to_string(width) + "x" + std::to_string(height) + "x24",
                                               "-nolisten", "tcp"},
                      std::map<std::string, std::string>{}, logDir / "xvfb.out", logDir / "xvfb.err");
      auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (std::chrono::steady_clock::now() < end && server_->running()) {
        if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      server_.reset();
    }
    name_.clear();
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

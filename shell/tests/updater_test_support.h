// Shared helpers of the updater tests: temporary directories, bounded child processes, test
// keys (a CA made at test time and minisign key pairs) and the local HTTPS fixture server.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quarvel::updater::testing {

namespace fs = std::filesystem;

// Built from __FILE__, so the fixtures are read from the source tree, which has to be present at
// that path when the tests run.
inline fs::path fixture_dir() {
  return fs::path(__FILE__).parent_path() / "fixtures" / "updater";
}

// Owns a fresh directory and deletes it with its contents. Copying is disabled because two owners
// would remove the same tree.
class TempDir {
 public:
  explicit TempDir(const fs::path& base = fs::temp_directory_path()) {
    // mkdtemp replaces the six X in place, so it needs a writable buffer, which holds the final
    // name afterwards.
    std::string pattern = (base / "updater-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("mkdtemp failed in " + base.string());
    path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the process.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const fs::path& p, const std::string& data,
                       fs::perms mode = fs::perms(0644)) {
  {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + p.string());
    out << data;
    // Flushing here brings out a late write error, such as a full disk, which the stream's
    // destructor would swallow.
    if (!out.flush()) throw std::runtime_error("cannot write " + p.string());
  }
  // Set once the inner scope has closed the stream, so a read-only mode does not get in the way of
  // writing and the umask does not alter the result.
  fs::permissions(p, mode);
}

inline std::vector<std::uint8_t> bytes_of(const std::string& s) {
  return {s.begin(), s.end()};
}

inline std::string base64(const std::string& data) {
  std::string out(sodium_base64_encoded_len(data.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(data.data()),
                    data.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

inline std::string unbase64(const std::string& text) {
  // Decoded data is never longer than its text, so this buffer suffices and length gives the true
  // size. With no characters to ignore and no end pointer passed, a stray space or newline makes
  // the decoding fail.
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    throw std::runtime_error("not Base64: " + text);
  }
  out.resize(length);
  return out;
}

// Runs argv (stdin from /dev/null) under timeout(1); returns the exit status.
inline int run_command(const std::vector<std::string>& argv, int timeout_s = 60) {
  // timeout sends SIGTERM after timeout_s seconds and SIGKILL five seconds later, so a hanging
  // tool cannot stall the tests; the caller sees a nonzero status.
  std::vector<std::string> full{"timeout", "-k", "5", std::to_string(timeout_s)};
  full.insert(full.end(), argv.begin(), argv.end());
  // These pointers refer into `full`, which must not change before execvp has used them.
  std::vector<char*> args;
  for (auto& a : full) args.push_back(a.data());
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) dup2(null_fd, 0);
    execvp(args[0], args.data());
    // Reached only if execvp fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, and 127 is the shell's status for a command that was not found.
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  // Death by a signal is reported as a shell does it: signal 9 gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The local HTTPS fixture server (https_server.py) as a child process with a known PID. It exits
// by itself after its lifetime; the destructor ends it sooner.
class FixtureServer {
 public:
  FixtureServer(const fs::path& root, const fs::path& cert, const fs::path& key,
                int lifetime_s = 600) {
    int out[2];
    // O_CLOEXEC closes both ends in the child at exec. The copy that dup2 puts on descriptor 1
    // does not carry the flag and stays open as the server's output.
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const std::string script = (fixture_dir() / "https_server.py").string();
    std::vector<std::string> argv{
        "/usr/bin/python3", script,  "--root",     root.string(), "--cert",
        cert.string(),      "--key", key.string(), "--lifetime",  std::to_string(lifetime_s)};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      dup2(out[1], 1);
      execv(args[0], args.data());
      _exit(127);
    }
    ::close(out[1]);
    // The server announces itself with a line of PORT and a number. The parent has just closed its
    // write end, so a child that dies early makes read return 0 and the loop ends at once.
    std::string line;
    // One deadline covers the whole line, which may arrive in pieces; each poll gets only the time
    // that is left.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd p{out[0], POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[64];
      const ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    if (line.rfind("PORT ", 0) != 0) {
      // Called by hand, because the destructor does not run for an object whose constructor
      // throws.
      stop();
      throw std::runtime_error("the HTTPS fixture server did not start: " + line);
    }
    port_ = std::stoi(line.substr(5));
  }
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;
  ~FixtureServer() { stop(); }

  int port() const { return port_; }
  std::string url(const std::string& path) const {
    return "https://localhost:" + std::to_string(port_) + path;
  }

 private:
  void stop() {
    // pid_ is -1 until the fork and again once the child is reaped. Without this check a second
    // call would reach kill(-1), which signals every process the user may signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Gives the server about five seconds, 50 waits of 100 ms, to end by itself before SIGKILL.
    for (int i = 0; i < 50; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
  int port_ = 0;
};

// Keys made once per test process: dir()/ca.pem, other_ca.pem, server.{pem,key},
// sign.{pub,key}, other.{pub,key}; www() is the server's file root.
class UpdaterWorld {
 public:
  static UpdaterWorld& get() {
    // Built on the first call. If the constructor throws, the next call tries again.
    static UpdaterWorld world;
    return world;
  }

  const fs::path& dir() const { return dir_.path(); }
  fs::path www() const { return dir_.path() / "www"; }

  FixtureServer& server() {
    // Started on first use, so tests that never ask for the server do not launch it.
    if (!server_)
      server_ = std::make_unique<FixtureServer>(www(), dir() / "server.pem", dir() / "server.key");
    return *server_;
  }

  // Base64 of a minisign public-key file, as the compiled-in configuration carries it.
  std::string public_key(const std::string& name = "sign") const {
    return base64(read_file(dir() / (name + ".pub")));
  }

  // Signs `file` with minisign; returns the Base64 of the signature file.
  std::string sign(const fs::path& file, bool legacy = false, const std::string& key = "sign",
                   const std::string& trusted_comment = "timestamp:1 file:update") const {
    // The two forms get separate files, so signing one file both ways keeps both signatures.
    const fs::path sig = file.string() + (legacy ? ".legacy.minisig" : ".minisig");
    std::vector<std::string> argv{
        "minisign", "-S",           "-s", (dir() / (key + ".key")).string(),
        "-m",       file.string(),  "-x", sig.string(),
        "-t",       trusted_comment};
    if (legacy) argv.push_back("-l");
    if (run_command(argv) != 0)
      throw std::runtime_error("minisign could not sign " + file.string());
    return base64(read_file(sig));
  }

 private:
  UpdaterWorld() {
    // sodium_init returns 1 when the library is already initialised, so only a negative value is a
    // failure.
    if (sodium_init() < 0) throw std::runtime_error("sodium_init failed");
    fs::create_directory(www());
    if (run_command({"bash", (fixture_dir() / "make_keys.sh").string(), dir().string()}) != 0) {
      throw std::runtime_error("make_keys.sh failed");
    }
  }

  TempDir dir_;
  std::unique_ptr<FixtureServer> server_;  // destroyed before dir_
};

// Deterministic pseudo-random bytes; `elf` makes them start like an ELF file.
inline std::string sample_bytes(std::size_t n, unsigned seed, bool elf = false) {
  std::string s(n, '\0');
  // Multiplying by an odd number is one-to-one modulo 2^32, so different seeds start from
  // different states.
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x & 0xff);
  }
  // The literal is split because the E of ELF is a hex digit and would be read as part of the
  // escape. Below four bytes the magic does not fit and is left out.
  if (elf && n >= 4)
    s.replace(0, 4,
              "\x7f"
              "ELF");
  return s;
}

}  // namespace quarvel::updater::testing

/*
 * Starts a headless Chromium-family browser for rendering and finds its DevTools address.
 * BrowserProcess::start spawns the browser through the single long-lived Launcher thread with
 * standard error on a pipe; readStderr reads that pipe on a detached thread and hands the first
 * "DevTools listening on" address to start through a UrlSlot. start waits up to startMs for it and
 * kills the browser if none comes. openBlankPage then asks the browser's HTTP endpoint for a new
 * blank page and returns that page's WebSocket address. kill and the destructor end the browser's
 * process group and reap it.
 */
#include "print/devtools.h"

#include <curl/curl.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <regex>
#include <thread>

#include "print/run_command.h"
#include "print/ws_client.h"
#include "store/json.h"

extern char** environ;

namespace vantorel {
namespace {

// The one-slot hand-over of the DevTools address from the stderr reader.
struct UrlSlot {
  std::mutex mu;
  std::condition_variable cv;
  std::string url;  // Guarded by mu; set once
  bool ended = false;  // Guarded by mu: the stream ended
};

// Reads the browser's standard error to its end, so the browser never
// stalls on a full pipe; hands over the first DevTools address.
void readStderr(int fd, std::shared_ptr<UrlSlot> slot) {
  static const std::regex devtools(R"(DevTools listening on (ws://[^\s]+))");
  std::string line;
  char buf[8192];
  bool found = false;
  // Only the first match is handed over; later lines are still read so the pipe keeps draining.
  auto scan = [&] {
    if (found) return;
    std::smatch m;
    if (std::regex_search(line, m, devtools)) {
      found = true;
      std::lock_guard lock(slot->mu);
      slot->url = m[1];
      slot->cv.notify_all();
    }
  };
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // End-of-file or an error stops reading; end-of-file comes only once every write end is
    // closed, which is why start closes its own copy.
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == '\n') {
        scan();
        line.clear();
      } else if (line.size() < (1u << 20)) {
        line.push_back(buf[i]);
      }
    }
  }
  // A last line without a trailing newline is still scanned.
  scan();
  ::close(fd);
  // ended lets start stop waiting as soon as the browser exits without printing an address.
  std::lock_guard lock(slot->mu);
  slot->ended = true;
  slot->cv.notify_all();
}

// Browsers are started from one thread that lives as long as the program:
// the kernel ends a child whose "parent death" thread exits, so the
// browser must not be tied to the short-lived request thread that started
// it. It then also ends when this program is killed.
class Launcher {
 public:
  static Launcher& get() {
    static Launcher* l = new Launcher();  // never destroyed: its thread runs until exit
    return *l;
  }
  Result<pid_t> run(const std::string& path, const std::vector<std::string>& argv, int errFd) {
    std::unique_lock lock(mu_);
    // One job at a time: job_ holds a single request, so a second caller waits here until busy_
    // clears.
    cv_.wait(lock, [this] { return !busy_; });
    busy_ = true;
    // job_ keeps pointers to the caller's path and argv; they stay valid because this call blocks
    // until the launcher thread clears pending.
    job_ = Job{&path, &argv, errFd, 0, -1, true};
    cv_.notify_all();
    cv_.wait(lock, [this] { return !job_.pending; });
    Job done = job_;
    busy_ = false;
    cv_.notify_all();
    // A failed fork leaves pid at -1 and err set from errno.
    if (done.pid < 0) return Status::error("render", std::strerror(done.err));
    return done.pid;
  }

 private:
  struct Job {
    const std::string* path = nullptr;
    const std::vector<std::string>* argv = nullptr;
    int errFd = -1;
    int err = 0;
    pid_t pid = -1;
    bool pending = false;
  };
  Launcher() {
    std::thread([this] { loop(); }).detach();
  }
  void loop() {
    std::unique_lock lock(mu_);
    for (;;) {
      cv_.wait(lock, [this] { return job_.pending; });
      spawn(job_);
      job_.pending = false;
      cv_.notify_all();
    }
  }
  static void spawn(Job& job) {
    std::vector<char*> argv;
    for (const auto& a : *job.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Taken before fork so the child can tell whether this process died before PR_SET_PDEATHSIG
    // took effect.
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
      job.err = errno;
      return;
    }
    if (pid == 0) {
      // Only async-signal-safe calls until exec.
      ::setpgid(0, 0);
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      // If the parent is already gone, the death signal will never come, so the child exits
      // instead of running on orphaned.
      if (::getppid() != parent) ::_exit(127);
      // The signal mask and SIGPIPE handling are reset so the browser does not inherit what this
      // program set.
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::signal(SIGPIPE, SIG_DFL);
      // Standard input and output go to /dev/null and standard error to the pipe; dup2 leaves
      // close-on-exec off on fd 2, so only that copy of the pipe survives execve.
      int devnull = ::open("/dev/null", O_RDWR);
      if (devnull >= 0) {
        ::dup2(devnull, 0);
        ::dup2(devnull, 1);
      }
      ::dup2(job.errFd, 2);
      ::execve(argv[0], argv.data(), environ);
      ::_exit(127);
    }
    job.pid = pid;
  }

  std::mutex mu_;
  std::condition_variable cv_;
  bool busy_ = false;  // Guarded by mu_: a caller's job is in hand
  Job job_;            // Guarded by mu_
};

Result<pid_t> launchWithParentDeath(const std::string& path, const std::vector<std::string>& argv, int errFd) {
  return Launcher::get().run(path, argv, errFd);
}

// libcurl write callback: appends each chunk to the std::string given as WRITEDATA and returns the
// full byte count, since any other return makes libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

}  // namespace

const std::vector<std::string>& headlessCandidates() {
  static const std::vector<std::string> names = {"google-chrome", "chromium", "chromium-browser", "microsoft-edge",
                                                 "google-chrome-stable"};
  return names;
}

std::string renderBrowserCommand() {
  // A non-empty XJ_RENDER_BROWSER overrides the search; otherwise the first candidate found on the
  // search path wins, and an empty string means none was found.
  if (const char* env = std::getenv("XJ_RENDER_BROWSER"); env && *env) return env;
  for (const auto& name : headlessCandidates()) {
    if (std::string path = findOnPath(name); !path.empty()) return path;
  }
  return "";
}

// --remote-debugging-port=0 lets the browser pick a free port and print its DevTools address on
// standard error, which is what start waits for.
std::vector<std::string> headlessArgs(const std::string& profileDir) {
  // The sandbox is left off: it cannot start inside the containers and
  // service accounts a shop PC or a build machine runs this under, and
  // pages rendered here may run no script of their own.
  return {"--no-sandbox",
          "--headless=new",
          "--remote-debugging-port=0",
          "--user-data-dir=" + profileDir,
          "--no-first-run",
          "--no-default-browser-check",
          "--disable-gpu",
          "--hide-scrollbars",
          "--mute-audio",
          "--disable-extensions",
          "--disable-background-networking",
          "--disable-component-update",
          "--disable-sync",
          "--disable-quic",
          "--force-color-profile=srgb",
          "about:blank"};
}

Result<std::unique_ptr<BrowserProcess>> BrowserProcess::start(const std::string& cmd,
                                                              const std::vector<std::string>& args, int startMs) {
  std::string path = findOnPath(cmd);
  if (path.empty()) return Status::error("render", "could not start the browser: " + cmd + " was not found");
  int errPipe[2];
  // O_CLOEXEC keeps both pipe ends out of any other child this program starts.
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    return Status::error("render", std::string("could not start the browser: ") + std::strerror(errno));
  }
  std::vector<std::string> argv = {path};
  argv.insert(argv.end(), args.begin(), args.end());
  auto spawned = launchWithParentDeath(path, argv, errPipe[1]);
  ::close(errPipe[1]);
  if (!spawned) {
    ::close(errPipe[0]);
    return Status::error("render", "could not start the browser: " + spawned.status().message());
  }
  pid_t pid = *spawned;
  std::unique_ptr<BrowserProcess> p(new BrowserProcess());
  p->pid_ = pid;
  auto slot = std::make_shared<UrlSlot>();
  // The slot is shared so the reader thread can still use it after start has returned or given up.
  std::thread(readStderr, errPipe[0], slot).detach();

  std::unique_lock lock(slot->mu);
  // Waits until an address arrives, the browser's standard error ends, or startMs passes; in the
  // last two cases url stays empty.
  slot->cv.wait_for(lock, std::chrono::milliseconds(startMs), [&] { return !slot->url.empty() || slot->ended; });
  if (slot->url.empty()) {
    // The slot lock is released before kill so the reader thread is not held on it while the
    // browser is ended and reaped.
    lock.unlock();
    p->kill();
    return Status::error("render", "the browser did not start in time");
  }
  p->url_ = slot->url;
  return p;
}

BrowserProcess::~BrowserProcess() { kill(); }

void BrowserProcess::kill() {
  // Does nothing once pid_ is cleared, so the destructor after an explicit kill is harmless; the
  // negative pid signals the whole process group the child made with setpgid, so its helper
  // processes end too.
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
  int status = 0;
  // waitpid is retried on EINTR so the child is reaped and does not linger as a zombie.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

Result<std::string> openBlankPage(const std::string& devtoolsUrl, int timeoutMs) {
  WsUrl u;
  if (!parseWsUrl(devtoolsUrl, u)) return Status::error("render", "browser: bad DevTools address " + devtoolsUrl);
  std::string url = "http://" + u.host + ":" + std::to_string(u.port) + "/json/new?about:blank";
  CURL* curl = curl_easy_init();
  if (!curl) return Status::error("render", "browser: could not make a request");
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
  // NOSIGNAL keeps libcurl from using signals for its timeout, which matters in a multi-threaded
  // program; NOPROXY "*" sends this local request directly even when a proxy is configured.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  // The status is read before cleanup, since the handle is gone afterwards.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) return Status::error("render", std::string("browser: ") + curl_easy_strerror(rc));
  if (status != 200) return Status::error("render", "browser: /json/new answered " + std::to_string(status));
  auto v = parseJson(body);
  std::string page;
  if (v && v->is_object()) {
    // webSocketDebuggerUrl is the new page's own DevTools address; a reply without it is an error.
    if (auto* w = v->get_object().if_contains("webSocketDebuggerUrl"); w && w->is_string()) page = w->get_string();
  }
  if (page.empty()) return Status::error("render", "browser: no page");
  return page;
}

}  // namespace vantorel

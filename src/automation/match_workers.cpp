#include "automation/match_workers.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>

extern char** environ;

namespace automation {

int EveryCore() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void PlayOnThreads(const std::vector<BlockRequest>& blocks, int jobs, const std::function<MatchPlayer()>& makePlayer,
                   const BlockSink& sink, const std::function<bool()>& stop) {
  const size_t n = blocks.size();
  if (n == 0) return;
  jobs = std::clamp(jobs, 1, static_cast<int>(std::min<size_t>(n, 4096)));
  const size_t window = 3 * static_cast<size_t>(jobs);
  std::mutex mu;
  std::condition_variable changed;
  std::vector<std::optional<BlockResult>> done(n);
  size_t handedOut = 0, consumed = 0;
  // A stop came, or the sink wants no more: no block is begun, and none goes on. Read without
  // the lock between matches; set under it, so that no wait misses it.
  std::atomic<bool> over{false};
  const auto end = [&] {
    {
      std::lock_guard<std::mutex> lock(mu);
      over = true;
    }
    changed.notify_all();
  };
  const auto work = [&] {
    const MatchPlayer play = makePlayer();
    for (;;) {
      size_t i;
      {
        std::unique_lock<std::mutex> lock(mu);
        changed.wait(lock, [&] { return over || handedOut >= n || handedOut < consumed + window; });
        if (over || handedOut >= n) return;
        i = handedOut++;
      }
      BlockPlan plan(blocks[i]);
      while (auto order = plan.Next()) {
        if (over.load(std::memory_order_relaxed)) break;
        if (stop && stop()) {
          end();
          break;
        }
        plan.Took(play(*order));
      }
      {
        std::lock_guard<std::mutex> lock(mu);
        done[i] = std::move(plan).Finish();
      }
      changed.notify_all();
    }
  };
  std::vector<std::thread> threads;
  for (int j = 0; j < jobs; ++j) threads.emplace_back(work);
  for (;;) {
    std::optional<BlockResult> next;
    {
      std::unique_lock<std::mutex> lock(mu);
      // A stop is looked for here too: workers held back by the window would not see it.
      while (!done[consumed] && !(over && consumed >= handedOut)) {
        changed.wait_for(lock, std::chrono::milliseconds(100));
        if (stop && stop()) over = true;
      }
      if (!done[consumed]) break;  // never to be played
      next = std::move(done[consumed]);
      done[consumed].reset();
      ++consumed;
    }
    changed.notify_all();
    const bool complete = next->complete;
    if (!sink(std::move(*next)) || !complete || consumed >= n) break;
  }
  end();
  for (auto& t : threads) t.join();
}

namespace {

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

struct Worker {
  pid_t pid = -1;
  int in = -1;   // its standard input: the requests
  int out = -1;  // its standard output: the blocks
  std::deque<size_t> asked;
  BlockReader reader;
  bool ended = false;  // its output is at its end
  bool early = false;  // it ended with blocks still asked of it
  int status = 0;
};

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool Spawn(Worker& w, const std::vector<std::string>& command, const std::string& dataDir, std::ostream& err) {
  int toChild[2], fromChild[2];
  if (::pipe2(toChild, O_CLOEXEC) != 0) {
    err << "simulate: cannot start a worker: " << std::strerror(errno) << "\n";
    return false;
  }
  if (::pipe2(fromChild, O_CLOEXEC) != 0) {
    err << "simulate: cannot start a worker: " << std::strerror(errno) << "\n";
    ::close(toChild[0]);
    ::close(toChild[1]);
    return false;
  }
  std::vector<std::string> args = command;
  args.push_back("--data-dir");
  args.push_back(dataDir);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
  const int rc = posix_spawn(&w.pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(toChild[0]);
  ::close(fromChild[1]);
  if (rc != 0) {
    err << "simulate: cannot start a worker (" << argv[0] << "): " << std::strerror(rc) << "\n";
    ::close(toChild[1]);
    ::close(fromChild[0]);
    w.pid = -1;
    return false;
  }
  w.in = toChild[1];
  w.out = fromChild[0];
  return true;
}

std::string RequestLine(const BlockRequest& r) {
  std::ostringstream s;
  s << r.index << " " << r.first << " " << r.count << " " << r.start << "\n";
  return s.str();
}

}  // namespace

bool PlayInProcesses(const std::vector<BlockRequest>& blocks, const std::vector<std::string>& command,
                     const std::vector<std::string>& dataDirs, const BlockSink& sink,
                     const std::function<bool()>& stop, std::ostream& err) {
  const size_t n = blocks.size();
  if (n == 0) return true;
  // A worker's pipe whose reader has gone must not end this process.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previous);
  std::vector<Worker> workers(std::min(n, dataDirs.size()));
  bool ok = true;
  for (size_t k = 0; k < workers.size() && ok; ++k) ok = Spawn(workers[k], command, dataDirs[k], err);
  const size_t window = 3 * workers.size();
  std::vector<std::optional<BlockResult>> done(n);
  size_t handedOut = 0, consumed = 0;
  bool over = !ok;      // no block is handed out any more
  bool told = false;    // the workers were told to stop
  bool wanted = ok;     // the sink still takes blocks
  const auto tellStop = [&] {
    if (told) return;
    told = true;
    for (Worker& w : workers)
      if (w.pid > 0) ::kill(w.pid, SIGTERM);
  };
  for (;;) {
    if (!over && stop && stop()) {
      over = true;
      tellStop();
    }
    // Each worker is kept two blocks ahead, within the window of blocks held.
    for (Worker& w : workers) {
      while (!over && w.in >= 0 && w.asked.size() < 2 && handedOut < n && handedOut < consumed + window) {
        if (!WriteAll(w.in, RequestLine(blocks[handedOut]))) {
          CloseFd(w.in);
          break;
        }
        w.asked.push_back(handedOut++);
      }
      // Every block handed out, or none to be: the end of its input ends the worker.
      if (w.in >= 0 && (over || handedOut >= n)) CloseFd(w.in);
    }
    // Hand on what is in order.
    while (wanted && consumed < n && done[consumed]) {
      BlockResult b = std::move(*done[consumed]);
      done[consumed].reset();
      ++consumed;
      const bool complete = b.complete;
      if (!sink(std::move(b)) || !complete) {
        wanted = false;
        over = true;
        tellStop();
      }
    }
    if (wanted && consumed >= n) wanted = false;
    std::vector<pollfd> fds;
    std::vector<Worker*> polled;
    for (Worker& w : workers)
      if (w.out >= 0) {
        fds.push_back({w.out, POLLIN, 0});
        polled.push_back(&w);
      }
    if (fds.empty()) break;
    const int ready = ::poll(fds.data(), fds.size(), 100);
    if (ready < 0 && errno != EINTR) break;
    for (size_t i = 0; ready > 0 && i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Worker& w = *polled[i];
      char buf[1 << 16];
      const ssize_t got = ::read(w.out, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0 || !w.reader.Feed(std::string_view(buf, static_cast<size_t>(got)))) {
        if (got > 0) {
          err << "simulate: a worker wrote what is no block of matches: " << w.reader.error() << "\n";
          ok = false;
        }
        CloseFd(w.out);
        w.ended = true;
        continue;
      }
      while (auto b = w.reader.Take()) {
        if (w.asked.empty() || static_cast<int64_t>(w.asked.front()) != b->request.index) {
          err << "simulate: a worker answered for a block it was not asked for\n";
          ok = false;
          break;
        }
        done[w.asked.front()] = std::move(*b);
        w.asked.pop_front();
      }
    }
    // A worker that ended with blocks still asked of it, unasked to stop, failed.
    for (Worker& w : workers)
      if (w.ended && !w.asked.empty() && !told) {
        w.early = true;
        ok = false;
        over = true;
        wanted = false;
        tellStop();
      }
    if (!ok && !told) {
      over = true;
      wanted = false;
      tellStop();
    }
  }
  for (Worker& w : workers) {
    CloseFd(w.in);
    CloseFd(w.out);
    if (w.pid <= 0) continue;
    while (::waitpid(w.pid, &w.status, 0) < 0 && errno == EINTR) {
    }
    const bool clean = WIFEXITED(w.status) && WEXITSTATUS(w.status) == 0;
    // Told to stop before it could hear it, a worker ends by the signal itself.
    const bool stoppedEarly = told && !w.early && WIFSIGNALED(w.status) && WTERMSIG(w.status) == SIGTERM;
    if ((!clean && !stoppedEarly) || w.early) {
      err << "simulate: a worker process ended "
          << (WIFSIGNALED(w.status) ? "by signal " + std::to_string(WTERMSIG(w.status))
                                    : "with status " + std::to_string(WEXITSTATUS(w.status)))
          << (w.early ? " before its matches were played" : "") << "\n";
      ok = false;
    }
  }
  sigaction(SIGPIPE, &previous, nullptr);
  return ok;
}

namespace {
// The next request, read a byte at a time so nothing past its line is taken; none at the end
// of the input, at a read that failed, or when a stop interrupted the wait.
std::optional<BlockRequest> ReadRequest(int in, const std::function<bool()>& stop) {
  std::string line;
  for (;;) {
    char c;
    const ssize_t n = ::read(in, &c, 1);
    if (n < 0 && errno == EINTR) {
      if (stop && stop()) return std::nullopt;
      continue;
    }
    if (n <= 0) return std::nullopt;
    if (c == '\n') break;
    line += c;
    if (line.size() > 200) return std::nullopt;
  }
  std::istringstream s(line);
  BlockRequest r;
  if (!(s >> r.index >> r.first >> r.count >> r.start) || r.first < 1 || r.count < 0 || r.start < -1 || r.start > 3)
    return std::nullopt;
  return r;
}
}  // namespace

BlockRunner::BlockRunner(std::function<std::optional<BlockRequest>()> nextBlock,
                         std::function<bool(BlockResult&&)> done, std::function<bool()> stop)
    : nextBlock_(std::move(nextBlock)), done_(std::move(done)), stop_(std::move(stop)) {}

void BlockRunner::Hand() {
  BlockResult b = std::move(*plan_).Finish();
  plan_.reset();
  const bool complete = b.complete;
  wanted_ = done_(std::move(b)) && complete;
}

std::optional<BlockPlan::Order> BlockRunner::Next() {
  for (;;) {
    if (plan_) {
      if (stop_ && stop_()) {
        Hand();
        return std::nullopt;
      }
      if (auto order = plan_->Next()) return order;
      Hand();
    }
    if (!wanted_ || (stop_ && stop_())) return std::nullopt;
    auto request = nextBlock_();
    if (!request) return std::nullopt;
    plan_.emplace(*request);
  }
}

void BlockRunner::Took(PlayedMatch&& m) {
  if (plan_) plan_->Took(std::move(m));
}

void BlockRunner::Finish() {
  if (plan_ && wanted_) Hand();
}

bool ServeBlocks(int in, int out, const BlockTable& play, const std::function<bool()>& stop) {
  std::string text;
  BlockRunner runner([&] { return ReadRequest(in, stop); },
                     [&](BlockResult&& b) {
                       text.clear();
                       AppendBlock(b, text);
                       return WriteAll(out, text);
                     },
                     stop);
  const bool played = play([&] { return runner.Next(); }, [&](PlayedMatch&& m) { runner.Took(std::move(m)); });
  runner.Finish();  // what a stop between two matches left of a block
  return played;
}

}  // namespace automation

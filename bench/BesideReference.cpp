/*
 * Times this program and a reference side by side, one round each in turn, and reduces the rounds
 * to Google Benchmark counters and a line on standard error. Other programs are started with
 * posix_spawnp, and their wall time and exit status come back as milliseconds or -1. Memory
 * figures come from /proc/self/status, from GNU time's report file, and from resetting the
 * kernel's peak through /proc/self/clear_refs.
 */
#include "BesideReference.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

// Handed to posix_spawnp so that every child runs with this process's environment.
extern char** environ;

namespace quillbench {

namespace {

// The rank of the round at 90%: the 9th of 10.
size_t NinetyPercentRank(size_t count) { return static_cast<size_t>(std::ceil(0.9 * static_cast<double>(count))); }

// The value after Key ("VmRSS:") in /proc/self/status, in KiB; -1 when missing.
long StatusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = key;
  while (std::getline(status, line)) {
    // rfind from position 0 is a starts-with test; stol skips the spaces after the key and stops
    // at the unit, so "VmRSS:   123456 kB" gives 123456.
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  }
  return -1;
}

// Each value gets a leading space and one decimal, so {12.34, 5} becomes " 12.3 5.0", ready to
// follow a word in the report line.
std::string Rounds(const std::vector<double>& values) {
  std::string text;
  char number[32];
  for (const double v : values) {
    std::snprintf(number, sizeof number, " %.1f", v);
    text += number;
  }
  return text;
}

}  // namespace

bool TimeInTurns(int rounds, const std::function<double()>& ours, const std::function<double()>& reference,
                 TTurnTimes& times, std::string& error) {
  // Cleared first so that the vectors hold only this call's rounds.
  times = TTurnTimes();
  for (int round = 0; round < rounds; ++round) {
    const double mine = ours();
    if (mine < 0) {
      error = "the program's side failed";
      return false;
    }
    const double theirs = reference();
    if (theirs < 0) {
      error = "the reference failed";
      return false;
    }
    // A round is stored only after both sides succeeded, so Ours and Reference always have equal
    // length, which the per-round ratios in ReportInTurns index on.
    times.Ours.push_back(mine);
    times.Reference.push_back(theirs);
  }
  return true;
}

double KthBest(std::vector<double> values, size_t k) {
  // The vector is a copy taken by value, so reordering it leaves the caller's vector as it was.
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k - 1), values.end());
  return values[k - 1];
}

void ReportInTurns(benchmark::State& state, const std::string& label, const TTurnTimes& times) {
  const size_t n = times.Ours.size();
  std::vector<double> ratios;
  for (size_t i = 0; i < n; ++i) ratios.push_back(times.Ours[i] / times.Reference[i]);
  // The ((size + 1) / 2)-th best is the lower median: the 5th for both 9 and 10 rounds.
  const auto median = [](const std::vector<double>& v) { return KthBest(v, (v.size() + 1) / 2); };
  // ceil(0.9 * n) gives 9 for 10 rounds and 5 for 5 rounds.
  const size_t tail = NinetyPercentRank(n);
  double load[1] = {0};
  ::getloadavg(load, 1);
  // Manual time is in seconds while the rounds are in milliseconds.
  state.SetIterationTime(median(times.Ours) / 1000.0);
  state.counters["ms"] = median(times.Ours);
  state.counters["ms_min"] = *std::min_element(times.Ours.begin(), times.Ours.end());
  state.counters["ms_max"] = *std::max_element(times.Ours.begin(), times.Ours.end());
  state.counters["ref_ms"] = median(times.Reference);
  state.counters["ref_min"] = *std::min_element(times.Reference.begin(), times.Reference.end());
  state.counters["ref_max"] = *std::max_element(times.Reference.begin(), times.Reference.end());
  state.counters["ratio"] = median(ratios);
  state.counters["ratio_p90"] = KthBest(ratios, tail);
  state.counters["load"] = load[0];
  std::fprintf(stderr, "%s: ours%s | reference%s | ratios%s | median ratio %.2f, %zu-th best of %zu %.2f, load %.1f\n",
               label.c_str(), Rounds(times.Ours).c_str(), Rounds(times.Reference).c_str(), Rounds(ratios).c_str(),
               median(ratios), tail, n, KthBest(ratios, tail), load[0]);
}

double RunProgram(const std::vector<std::string>& arguments, std::string* output) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int pipeEnds[2] = {-1, -1};
  // The pipe is made only when output is wanted; O_CLOEXEC keeps both ends out of the child except
  // the copy that dup2 puts on its standard output.
  if (output != nullptr && ::pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (output != nullptr) {
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Taken before the spawn so that the time includes the program's start.
  const auto start = std::chrono::steady_clock::now();
  pid_t child = -1;
  const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (output != nullptr) {
    ::close(pipeEnds[1]);
    output->clear();
    char buffer[512];
    ssize_t count;
    while (spawned == 0 && (count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) output->append(buffer, count);
    ::close(pipeEnds[0]);
  }
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // A child that was killed by a signal, or that exited with a nonzero status, counts as failed
  // even though it was timed.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return ms;
}

long ProgramPeakKiB(const std::vector<std::string>& arguments) {
  std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M"};
  timed.insert(timed.end(), arguments.begin(), arguments.end());
  // GNU time writes its report to standard error; the program's own goes to /dev/null.
  const std::filesystem::path report = std::filesystem::temp_directory_path() / "quill-bench-peak.txt";
  // "-o file" goes after "-f %M" and before the program, so GNU time writes its peak resident size
  // in KiB to the file, since RunProgram sends standard error to /dev/null.
  timed.insert(timed.begin() + 3, {"-o", report.string()});
  if (RunProgram(timed) < 0) return -1;
  std::ifstream file(report);
  long kib = -1;
  file >> kib;
  return kib;
}

double PillowMilliseconds(const std::string& operation, const std::filesystem::path& photo,
                          const std::filesystem::path& output) {
  std::vector<std::string> arguments = {"/usr/bin/python3", QUILL_BENCH_DIR "/pillow_reference.py", operation,
                                        photo.string()};
  if (!output.empty()) arguments.push_back(output.string());
  std::string reply;
  // The script prints its own milliseconds, and strtod reads the leading number of that reply.
  if (RunProgram(arguments, &reply) < 0 || reply.empty()) return -1;
  return std::strtod(reply.c_str(), nullptr);
}

long ResidentKiB() { return StatusKiB("VmRSS:"); }
long PeakResidentKiB() { return StatusKiB("VmHWM:"); }

bool ResetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  // Writing 5 to clear_refs resets the kernel's peak resident size (VmHWM); the flush makes a
  // refused write show in the stream's state.
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

}  // namespace quillbench

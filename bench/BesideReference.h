// Timing the program beside a reference program or library in one run. The program
// and the reference take turns, round after round, so that a machine that other work
// keeps busy weighs on both alike; the figures are what the user meets in the tail as
// well as in the middle: each side's median and spread (fastest to slowest), and the
// ratio of the program's time to the reference's within each round, as its median and
// its 9th-best of 10 (the second worst; in general the one at 90% of the rounds).
//
// RunProgram times a whole other program (jpegtran, tiffcp) from its start to its
// exit, and ProgramPeakKiB measures its peak memory in a run of its own; PillowMilliseconds asks bench/pillow_reference.py for the time Pillow spends on
// one operation inside its own process, the load and the interpreter's start left out.
// ResidentKiB and ResetPeakResident measure what a step of this process adds to its
// resident memory.

#ifndef QUILL_BENCH_BESIDEREFERENCE_H_
#define QUILL_BENCH_BESIDEREFERENCE_H_

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quillbench {

// Milliseconds per round of each side.
struct TTurnTimes {
  std::vector<double> Ours;
  std::vector<double> Reference;
};

// Runs Ours, then Reference, Rounds times. Each returns its milliseconds, or a negative
// number when it failed, which ends the rounds: false then, with Error set to the side
// that failed.
bool TimeInTurns(int rounds, const std::function<double()>& ours, const std::function<double()>& reference,
                 TTurnTimes& times, std::string& error);

// The k-th smallest of Values, counted from 1 (the 9th-best of 10 is K = 9); Values must
// hold at least K.
double KthBest(std::vector<double> values, size_t k);

// Gives State the figures of Times as counters (milliseconds; ratios as plain numbers):
// median, fastest and slowest of each side, the median ratio and the ratio at 90% of
// the rounds (the 9th-best of 10), and the load average at the end; prints the rounds
// to standard error beside Label. The iteration's manual time is our median.
void ReportInTurns(benchmark::State& state, const std::string& label, const TTurnTimes& times);

// Runs Arguments (the program, then its arguments; no shell) with its standard input and
// error on /dev/null and its standard output into Output when given, else on /dev/null.
// Returns the wall-clock milliseconds from its start to its exit; negative when it
// cannot start or does not exit with 0.
double RunProgram(const std::vector<std::string>& arguments, std::string* output = nullptr);

// The peak resident memory in KiB of one run of Arguments, as GNU time reports it (a
// child started from this process would count this process's memory as its own); -1
// when it fails.
long ProgramPeakKiB(const std::vector<std::string>& arguments);

// The milliseconds that Pillow spends on Operation (see bench/pillow_reference.py) for
// Photo, writing Output when the operation saves; negative when Python or Pillow fails.
double PillowMilliseconds(const std::string& operation, const std::filesystem::path& photo,
                          const std::filesystem::path& output = {});

// This process's resident memory (VmRSS) and its peak (VmHWM), in KiB; -1 when
// /proc cannot be read.
long ResidentKiB();
long PeakResidentKiB();
// Makes the peak the present resident size, so that PeakResidentKiB afterwards tells
// what the steps since added; false when the kernel does not allow it.
bool ResetPeakResident();

}  // namespace quillbench

#endif  // QUILL_BENCH_BESIDEREFERENCE_H_

#include "hosts/cli/interrupt.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/framework/end_by_signal.h"
#include "platform/network/hierarchy/metis_lock.h"

namespace kovu::cli {
namespace {

/// How long a SIGTERM waits for the work to stop before it ends the process.
constexpr unsigned kTerminationGraceSeconds = 3;
/// Within this time of the first signal, the same signal from the same process is the same request, sent again.
constexpr int64_t kSameRequestNanoseconds = 20'000'000;

std::atomic<TrackCancel*> interruptible = nullptr;
/// Held by the signal thread while it uses `interruptible`, so that the work's end can wait until that is over.
std::mutex interruptible_in_use;
std::atomic<bool> ends_at_once = false;
/// What EndOnSignal has to say before a signal ends the process; held by the signal thread while it calls it.
const std::function<void()>* last_words = nullptr;
std::mutex last_words_in_use;
/// The bits `1 << signal` of the signals that the program was started with ignored.
std::atomic<unsigned> passed_over = 0;
/// Written by a handler or by the signal thread and read by the other threads; lock-free, so that a handler may use it.
std::atomic<int> first_signal = 0;
static_assert(std::atomic<int>::is_always_lock_free);
/// The process that sent the first signal, 0 where none that this one can name did, as a terminal's Ctrl-C comes from
/// the kernel; and when it came, on the monotonic clock. Set before `first_signal`, by a handler or the signal thread.
std::atomic<pid_t> first_sender = 0;
std::atomic<int64_t> first_came = 0;
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free);

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

void Handle(int signal, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_RESTART | SA_SIGINFO;
  sigaction(signal, &action, nullptr);
}

/// The process that sent a signal, 0 where none that this one can name did. Safe in a handler.
pid_t SenderOf(const siginfo_t& sent) { return sent.si_code == SI_USER && sent.si_pid > 0 ? sent.si_pid : 0; }

/// Now on the monotonic clock, in nanoseconds. Safe in a handler.
int64_t Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

/// Whether a signal that comes after the first is that first one sent again, as `timeout` sends its signal to the
/// command and then to the command's group: the same signal, from the same process, within a moment. Safe in a handler.
bool IsTheFirstSentAgain(int signal, const siginfo_t& sent, int64_t came) {
  const pid_t sender = SenderOf(sent);
  return signal == first_signal && sender != 0 && sender == first_sender && came - first_came < kSameRequestNanoseconds;
}

/// Said on standard error as a second signal ends the work that the first one asked to stop. Written at once, without
/// the buffers of the streams, so that a handler may say it too.
constexpr char kEndedAtOnce[] =
    "ERROR: A second signal ended the command at once, without waiting for its work to stop.\n";

void SayEndedAtOnce() {
  [[maybe_unused]] const ssize_t said = write(STDERR_FILENO, kEndedAtOnce, sizeof kEndedAtOnce - 1);
}

// Once the work is over the grace runs out here, on the thread that ends the command, if not on the signal thread.
void OnGraceOver(int) { EndBySignal(first_signal); }

// Once the work is over the first signal waits for the end of the command, so that its results are written, and the
// files and databases it used are closed, before the program ends by it.
void OnSignal(int signal, siginfo_t* sent, void*) {
  const int saved_errno = errno;
  const int64_t came = Now();
  if (first_signal != 0) {
    if (IsTheFirstSentAgain(signal, *sent, came)) {
      errno = saved_errno;
      return;
    }
    SayEndedAtOnce();
    EndBySignal(signal);
  }
  first_sender = SenderOf(*sent);
  first_came = came;
  first_signal = signal;
  if (TrackCancel* track_cancel = interruptible) track_cancel->Cancel();
  if (signal == SIGTERM) alarm(kTerminationGraceSeconds);
  errno = saved_errno;
}

bool IsIgnored(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

/// Notes which of the two signals the program was started with ignored. Their handlers cannot tell it later: METIS
/// puts one of its own in place of SIG_IGN during each call.
void NotePassedOver() {
  unsigned ignored = 0;
  for (const int signal : {SIGINT, SIGTERM}) {
    if (IsIgnored(signal)) ignored |= 1u << signal;
  }
  passed_over = ignored;
}

void SayLastWords() {
  const std::scoped_lock in_use(last_words_in_use);
  if (last_words && *last_words) (*last_words)();
  std::fflush(stderr);
}

/// SIGINT and SIGTERM, and the SIGALRM that ends the grace of a SIGTERM.
sigset_t TakenSignals() {
  sigset_t taken;
  sigemptyset(&taken);
  sigaddset(&taken, SIGINT);
  sigaddset(&taken, SIGTERM);
  sigaddset(&taken, SIGALRM);
  return taken;
}

// Libraries that the work calls may put handlers of their own in place for a while: METIS, for one, takes SIGTERM for
// its own errors during each call and jumps back into that call's frame from whichever thread the signal reaches, which
// is then lost or ends the program on a broken stack. So the work's threads hold the signals back, and this thread
// alone takes them, without a handler.
void TakeSignals() {
  const sigset_t taken = TakenSignals();
  for (;;) {
    siginfo_t sent{};
    const int signal = sigwaitinfo(&taken, &sent);
    if (signal < 0) continue;
    if (signal == SIGALRM) {
      if (first_signal == 0) continue;
      EndBySignalOutsideMetis(first_signal);
    }
    // A signal that waits here is not dropped by the kernel for being ignored.
    if ((passed_over & (1u << signal)) != 0) continue;
    if (ends_at_once) {
      SayLastWords();
      EndBySignalOutsideMetis(signal);
    }
    if (first_signal != 0) {
      if (IsTheFirstSentAgain(signal, sent, Now())) continue;
      SayEndedAtOnce();
      EndBySignalOutsideMetis(signal);
    }
    const std::scoped_lock in_use(interruptible_in_use);
    OnSignal(signal, &sent, nullptr);
  }
}

// A child process that fork makes has none of its parent's other threads, so it starts a thread of its own.
void StartTakingSignals() {
  static std::mutex starting;
  static pid_t taken_in = 0;
  const std::lock_guard lock(starting);
  if (taken_in == getpid()) return;
  const sigset_t taken = TakenSignals();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &taken, &before);
  std::thread(TakeSignals).detach();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  taken_in = getpid();
}

}  // namespace

StopOnSignal::StopOnSignal(TrackCancel& track_cancel) {
  interruptible = &track_cancel;
  SetLockWaitCancel(&track_cancel);
  // Work that begins after a signal, such as the report of a failure, is asked to stop at once.
  if (first_signal != 0) track_cancel.Cancel();
  Handle(SIGALRM, OnGraceOver);
  NotePassedOver();
  for (const int signal : {SIGINT, SIGTERM}) {
    if (!IsIgnored(signal)) Handle(signal, OnSignal);
  }
  StartTakingSignals();
  // The threads that the work starts from here hold them back as well.
  const sigset_t taken = TakenSignals();
  pthread_sigmask(SIG_BLOCK, &taken, &before_);
}

// A signal that comes later ends the program at the end of the command, and a pending grace still runs out.
StopOnSignal::~StopOnSignal() {
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  SetLockWaitCancel(nullptr);
  interruptible = nullptr;
  // The signal thread may have taken the work's TrackCancel just before, which its owner frees after this.
  const std::scoped_lock in_use(interruptible_in_use);
}

EndOnSignal::EndOnSignal(std::function<void()> last_words) : last_words_(std::move(last_words)) {
  {
    const std::scoped_lock in_use(last_words_in_use);
    kovu::cli::last_words = &last_words_;
  }
  ends_at_once = true;
  NotePassedOver();
  StartTakingSignals();
  const sigset_t taken = TakenSignals();
  pthread_sigmask(SIG_BLOCK, &taken, &before_);
}

EndOnSignal::~EndOnSignal() {
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  ends_at_once = false;
  const std::scoped_lock in_use(last_words_in_use);
  last_words = nullptr;
}

int EndAfterSignals(int status) {
  if (first_signal == 0) return status;
  std::fflush(nullptr);
  EndBySignal(first_signal);
}

}  // namespace kovu::cli

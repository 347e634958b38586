#include "platform/framework/files.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/framework/in_place_file.h"
#include "platform/framework/text.h"
#include "tests/support/basics/child_process.h"
#include "tests/support/basics/failures.h"
#include "tests/support/basics/private_settings.h"

namespace kovu {
namespace {

namespace fs = std::filesystem;

TEST(Files, LiveInAPrivateFolderThatGoesAfterwards) {
  fs::path kept;
  {
    const TemporaryFolder folder;
    kept = folder.path();
    EXPECT_EQ(fs::status(kept).permissions(), fs::perms::owner_all);
    WriteFile(ToPath(PathText(kept) + L"\\é.txt"), "text");
    EXPECT_EQ(ReadFile(kept / "é.txt"), "text");
    EXPECT_FAILS(E_FAIL, ReadFile(kept));
    EXPECT_FAILS(E_FAIL, WriteFile(kept / "absent" / "file", ""));
    EXPECT_EQ(std::distance(fs::directory_iterator(kept), {}), 1);
  }
  EXPECT_FALSE(fs::exists(kept));
}

// A temporary folder that is not there, as one that the environment names but nobody made, is named in the error.
TEST(Files, ATemporaryFolderThatIsNotThereIsNamed) {
  const TemporaryFolder folder;
  for (const fs::path& named : {folder.path() / "absent", folder.path() / "file"}) {
    WriteFile(folder.path() / "file", "");
    const test::ScopedVariable variable("TMPDIR", named);
    const test::Outcome outcome = test::OutcomeOf([] { return TemporaryFolder().path().empty(); });
    EXPECT_EQ(outcome.code, E_FAIL);
    EXPECT_THAT(outcome.description,
                testing::StartsWith(fmt::format(
                    "The folder for temporary files \"{}\", which TMPDIR names, cannot be used: ", named.string())));
  }
}

/// The size of the file that this process is writing in `folder` other than `file`, named or not; -1 without one.
std::intmax_t DraftSize(const fs::path& folder, const fs::path& file) {
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    const fs::path open = fs::read_symlink(entry.path(), ignored);
    if (open.parent_path() != folder || open == file) continue;
    struct stat status {};
    if (stat(entry.path().c_str(), &status) == 0) return status.st_size;
  }
  return -1;
}

// An export of millions of rows is written as it comes: the draft holds what has been put out while the old file stays
// whole, until the last byte is on the disk.
TEST(Files, ReplaceTheirContentAsItIsWritten) {
  const TemporaryFolder folder;
  const fs::path file = folder.path() / "rows.csv";
  WriteFile(file, "old");
  const auto draft_size = [&] { return DraftSize(folder.path(), file); };
  const std::string block(1 << 20, 'x');
  std::intmax_t seen = -1;
  WriteFile(file, [&](std::ostream& out) {
    for (int i = 0; i < 8; ++i) out << block;
    seen = draft_size();
  });
  EXPECT_GE(seen, std::intmax_t{7} << 20);
  EXPECT_EQ(fs::file_size(file), std::uintmax_t{8} << 20);

  EXPECT_THROW(WriteFile(file,
                         [&](std::ostream& out) {
                           out << "half";
                           throw std::runtime_error("cancelled");
                         }),
               std::runtime_error);
  EXPECT_EQ(fs::file_size(file), std::uintmax_t{8} << 20);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1);
}

using test::StatusOfChild;

// A disk that fills up halfway through an export fails the write, and the old file stays. The file size limit plays the
// full disk, in a child of its own.
TEST(Files, AWriteThatTheDiskCannotTakeFailsAndKeepsTheOldFile) {
  const TemporaryFolder folder;
  const fs::path file = folder.path() / "rows.csv";
  WriteFile(file, "old");
  const int status = StatusOfChild([&] {
    const rlimit limit{.rlim_cur = 1 << 20, .rlim_max = RLIM_INFINITY};
    signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
    const std::string block(1 << 18, 'x');
    const test::Outcome outcome = test::OutcomeOf([&] {
      WriteFile(file, [&](std::ostream& out) {
        for (int i = 0; i < 8; ++i) out << block;
        // As the reading of rows and the formatting of numbers between writes leave it.
        errno = 0;
      });
    });
    if (outcome.code != E_FAIL) _exit(1);
    _exit(outcome.description.ends_with(": File too large.") ? 0 : 2);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFile(file), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1);
}

// A writer killed halfway leaves the old file and nothing beside it.
TEST(Files, AKilledWriterLeavesNoDraft) {
  const TemporaryFolder folder;
  const fs::path file = folder.path() / "rows.csv";
  WriteFile(file, "old");
  const int status = StatusOfChild([&] {
    FileReplacement draft(file);
    draft.out() << std::string(1 << 16, 'x') << std::flush;
    kill(getpid(), SIGKILL);
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_EQ(ReadFile(file), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1);
}

// A writer of the same process ID, as an earlier run in a container has, left its drafts where it was killed: they
// neither stop the file from being written nor are taken over.
TEST(Files, AreWrittenBesideTheDraftsOfAKilledWriterOfTheSameProcessId) {
  const TemporaryFolder folder;
  const fs::path file = folder.path() / "rows.csv";
  constexpr int kLeft = 50;
  // Written around the drafts, so that this process's own count of them stays where it was.
  for (int draft = 0; draft < kLeft; ++draft) {
    std::ofstream(file.native() + "." + std::to_string(getpid()) + "-" + std::to_string(draft) + ".tmp") << "half";
  }
  WriteFile(file, "new");
  EXPECT_EQ(ReadFile(file), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), kLeft + 1);
  EXPECT_EQ(ReadFile(file.native() + "." + std::to_string(getpid()) + "-0.tmp"), "half");
}

/// Makes every later `call` of this process fail with `error`, as a sandbox or a full disk does; with `flags`, only
/// those calls whose third argument holds all of them. Answers 0, or the error of the system call that would not set
/// the filter.
int Refuse(long call, int error, uint32_t flags = 0) {
  sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(call), 0, 4),
      // The low half of the argument, as this machine keeps its words.
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
      BPF_STMT(BPF_ALU | BPF_AND | BPF_K, flags),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, flags, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<uint32_t>(error)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{.len = std::size(code), .filter = code};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
    return errno;
  return 0;
}

/// Whether the error of setting a filter says that this system sets none: a kernel without them, or a sandbox that
/// forbids them. Others, such as a program that the kernel cannot read, fail the test.
bool SetsNoFilter(int error) { return error == EINVAL || error == ENOSYS || error == EPERM || error == EACCES; }

// Where the system will not link an unnamed draft beside its target, as some sandboxes do not, the draft is copied
// whole into a named one, with the old file's mode; a copy that fails leaves the old file and nothing beside it.
TEST(Files, AreWrittenWhereTheSystemWillNotLinkAnUnnamedDraft) {
  const TemporaryFolder folder;
  const fs::path file = folder.path() / "rows.csv";
  WriteFile(file, "old");
  constexpr fs::perms kMode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(file, kMode);
  std::string rows;
  for (int row = 0; rows.size() < (3u << 20); ++row) rows += std::to_string(row) + ",x\n";
  const int status = StatusOfChild([&] {
    if (const int refused = Refuse(__NR_linkat, EPERM)) _exit(SetsNoFilter(refused) ? 3 : 4);
    if (test::OutcomeOf([&] { WriteFile(file, rows); }).code != S_OK) _exit(1);
    // This system took the first filter, so that it has no reason to refuse the second.
    if (Refuse(__NR_sendfile, ENOSPC) != 0) _exit(4);
    const test::Outcome outcome = test::OutcomeOf([&] { WriteFile(file, rows + rows); });
    _exit(outcome.code == E_FAIL && outcome.description.find("No space left") != std::string::npos ? 0 : 2);
  });
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "This system takes no filter of system calls.";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFile(file), rows);
  EXPECT_EQ(fs::status(file).permissions(), kMode);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1);
}

// A new file takes its name only where nothing has it yet, a link that leads nowhere included, and leaves nothing
// beside it: also where another writer takes the name while the draft is written, and so it does on a file system that
// cannot rename without replacing, where the draft is linked to it, and on one that cannot link either.
TEST(Files, NewFilesTakeOnlyANameThatNothingHas) {
  const TemporaryFolder folder;
  const fs::path file = folder.path() / "table.trf";
  const fs::path link = folder.path() / "table-2.trf";
  const fs::path raced = folder.path() / "table-3.trf";
  fs::create_symlink("missing", link);
  const auto files = [&] { return std::distance(fs::directory_iterator(folder.path()), {}); };
  const auto take_names = [&] {
    if (!WriteNewFile(file, "first") || WriteNewFile(file, "second") || ReadFile(file) != "first" ||
        WriteNewFile(link, "through") || fs::exists(folder.path() / "missing") || files() != 2)
      return false;
    FileReplacement late(raced);
    late.out() << "late";
    WriteFile(raced, "early");
    return !late.CommitAsNew() && ReadFile(raced) == "early" && files() == 3;
  };
  EXPECT_TRUE(take_names());
  const struct {
    const char* system;
    std::vector<std::pair<long, int>> refused;
  } systems[] = {{"no rename without replacing", {{__NR_renameat2, EINVAL}}},
                 {"no links either", {{__NR_renameat2, EINVAL}, {__NR_linkat, EPERM}}}};
  for (const auto& [system, refused] : systems) {
    fs::remove(file);
    fs::remove(raced);
    const int status = StatusOfChild([&] {
      for (const auto& [call, error] : refused)
        if (const int failed = Refuse(call, error)) _exit(SetsNoFilter(failed) ? 3 : 4);
      _exit(take_names() ? 0 : 1);
    });
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "This system takes no filter of system calls.";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << system << ": " << status;
    EXPECT_EQ(ReadFile(file), "first") << system;
  }
}

// On a file system without unnamed files the draft has a name of its own from the start, beside the file at its path
// or in its held folder; a draft that is dropped or fails to reach the disk leaves nothing beside the file.
TEST(Files, AreWrittenWhereTheFileSystemHasNoUnnamedFiles) {
  const TemporaryFolder folder;
  const fs::path file = folder.path() / "rows.csv";
  WriteFile(file, "old");
  const auto files = [&] { return std::distance(fs::directory_iterator(folder.path()), {}); };
  const int status = StatusOfChild([&] {
    if (const int refused = Refuse(__NR_openat, EOPNOTSUPP, O_TMPFILE & ~O_DIRECTORY))
      _exit(SetsNoFilter(refused) ? 3 : 5);
    const HeldFolder held = HeldFolder::Open(folder.path());
    WriteFile(file, "by its path");
    if (ReadFile(file) != "by its path") _exit(1);
    {
      FileReplacement draft(held, "rows.csv");
      draft.out() << "dropped";
      if (files() != 2) _exit(2);
    }
    WriteFile(held, "rows.csv", "in its folder");
    // This system took the first filter, so that it has no reason to refuse the second.
    if (Refuse(__NR_fsync, EIO) != 0) _exit(5);
    const test::Outcome outcome = test::OutcomeOf([&] { WriteFile(held, "rows.csv", "lost"); });
    _exit(outcome.code == E_FAIL && outcome.description.find("Input/output error") != std::string::npos ? 0 : 4);
  });
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "This system takes no filter of system calls.";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFile(file), "in its folder");
  EXPECT_EQ(files(), 1);
}

/// The longest name of one step that `folder` takes, as the system says, or 255 where it does not say, as the writers
/// of drafts take it.
size_t NameLimitOf(const fs::path& folder) {
  const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<size_t>(limit) : 255;
}

/// Below this a draft's mark and its writer's own part leave too little of a long name to cut within its letters.
constexpr size_t kShortestLimitForLongNames = 64;

/// Names of 55 bytes fewer than the most that a folder takes, `limit`, up to that most, of letters of one, two and
/// three bytes, so that the start of the name that a draft keeps is cut at any place in a letter.
std::vector<std::string> LongNames(size_t limit) {
  std::vector<std::string> names;
  for (const size_t size : {limit - 55, limit - 15, limit - 5, limit}) {
    for (const std::string_view letter : {"a", "é", "道"}) {
      std::string name(size % letter.size(), 'x');
      while (name.size() < size) name += letter;
      names.push_back(std::move(name));
    }
  }
  return names;
}

/// Writes each of `LongNames` by its path and then in its held folder, looking at the drafts as they are written: an
/// unnamed one has no name yet, a named one is a draft of its file alone and cut between letters. Answers what was
/// wrong, or nothing.
std::string WriteLongNames(const fs::path& folder) {
  const HeldFolder held = HeldFolder::Open(folder);
  const std::vector<std::string> names = LongNames(NameLimitOf(folder));
  std::string wrong;
  size_t written = 0;
  const auto look = [&](const std::string& name) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      const std::string draft = entry.path().filename();
      if (std::ranges::find(names, draft) != names.end()) continue;
      std::string other = name;
      other.back() ^= 1;
      if (!IsDraftOf(draft, name) || IsDraftOf(draft, other) || ToUtf8(FromUtf8(draft)) != draft)
        wrong += "The draft \"" + draft + "\" of \"" + name + "\" is not its own.\n";
    }
  };
  for (const std::string& name : names) {
    const test::Outcome by_path = test::OutcomeOf([&] {
      WriteFile(folder / name, [&](std::ostream& out) {
        out << "by its path";
        look(name);
      });
    });
    const test::Outcome in_folder = test::OutcomeOf([&] {
      FileReplacement draft(held, name);
      draft.out() << name << std::flush;
      look(name);
      draft.Commit();
    });
    const std::string size = std::to_string(name.size()) + " bytes of \"" + name.substr(0, 3) + "\": ";
    for (const test::Outcome& outcome : {by_path, in_folder})
      if (outcome.code != S_OK) wrong += size + outcome.description + "\n";
    if (by_path.code == S_OK && in_folder.code == S_OK && ReadFile(folder / name) != name)
      wrong += size + "not written.\n";
    written += 1;
  }
  const auto files = static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
  if (files != written) wrong += std::to_string(files) + " files for " + std::to_string(written) + ".\n";
  return wrong;
}

// A name as long as the folder takes leaves no room for what a draft adds to it: the draft keeps a start of it instead,
// on either kind of draft, and is still told apart from the drafts of another name with the same start.
TEST(Files, AreWrittenUnderNamesAsLongAsTheFolderTakes) {
  const TemporaryFolder unnamed;
  const size_t limit = NameLimitOf(unnamed.path());
  if (limit < kShortestLimitForLongNames) GTEST_SKIP() << "The temporary folder takes names of " << limit << " bytes.";
  EXPECT_EQ(WriteLongNames(unnamed.path()), "");

  // What the child finds wrong goes to its error output, which the test's log holds.
  const TemporaryFolder named;
  const int status = StatusOfChild([&] {
    if (const int refused = Refuse(__NR_openat, EOPNOTSUPP, O_TMPFILE & ~O_DIRECTORY))
      _exit(SetsNoFilter(refused) ? 3 : 5);
    const std::string wrong = WriteLongNames(named.path());
    std::cerr << wrong << std::flush;
    _exit(wrong.empty() ? 0 : 1);
  });
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "This system takes no filter of system calls.";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(std::distance(fs::directory_iterator(named.path()), {}), std::ssize(LongNames(limit)));
}

// However far a name must be cut, it is cut before a letter of one to four bytes, or anywhere in bytes that are no
// UTF-8, and the name that it gives is a file's in the folder; a draft named so is told as the draft of that file.
TEST(Files, NamesBesideAFileAreCutBetweenLetters) {
  const TemporaryFolder folder;
  const size_t limit = NameLimitOf(folder.path());
  if (limit < kShortestLimitForLongNames) GTEST_SKIP() << "The temporary folder takes names of " << limit << " bytes.";
  for (const std::string_view letter : {"a", "é", "道", "𝄞", "\x80", "\xff"}) {
    std::string name;
    while (name.size() + letter.size() <= limit) name += letter;
    const bool is_utf8 = ToUtf8(FromUtf8(name)) == name;
    // Each draft's part one byte longer than the last moves the cut one byte back, through every place in a letter.
    for (std::string suffix = ".1-2.tmp"; suffix.size() < 8 + 2 * letter.size(); suffix.insert(1, "0")) {
      const std::string beside = PathBeside(folder.path() / name, suffix).filename();
      SCOPED_TRACE(beside);
      ASSERT_LE(beside.size(), limit);
      const std::string kept = beside.substr(0, beside.rfind('~'));
      EXPECT_TRUE(name.starts_with(kept));
      // A start of UTF-8 loses at most the three bytes of a letter that the cut would split.
      if (is_utf8) {
        EXPECT_EQ(ToUtf8(FromUtf8(kept)), kept);
        EXPECT_GE(kept.size() + 3, limit - 9 - suffix.size());
      }
      EXPECT_TRUE(IsDraftOf(beside, name));
      EXPECT_NO_THROW(WriteFile(folder.path() / beside, "draft"));
    }
  }
}

// A cleanup takes for drafts only the names that a writer gives them, whole or cut short.
TEST(Files, DraftsAreToldByTheirNames) {
  const TemporaryFolder folder;
  const size_t limit = NameLimitOf(folder.path());
  if (limit < kShortestLimitForLongNames) GTEST_SKIP() << "The temporary folder takes names of " << limit << " bytes.";
  // Too long for the writer's own part to follow it whole.
  const std::string name(limit - 5, 'a');
  const std::string same_start = name.substr(0, name.size() - 1) + "b";
  const std::string cut = name.substr(0, limit - 35) + "~" + fmt::format("{:08x}", 0u);
  const int status = StatusOfChild([&] {
    if (const int refused = Refuse(__NR_openat, EOPNOTSUPP, O_TMPFILE & ~O_DIRECTORY))
      _exit(SetsNoFilter(refused) ? 3 : 5);
    FileReplacement replacement(folder.path() / name);
    kill(getpid(), SIGKILL);
  });
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "This system takes no filter of system calls.";
  ASSERT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1);
  const std::string draft = fs::directory_iterator(folder.path())->path().filename();
  EXPECT_LE(draft.size(), limit);
  EXPECT_TRUE(IsDraftOf(draft, name)) << draft;
  EXPECT_FALSE(IsDraftOf(draft, same_start)) << draft;
  EXPECT_FALSE(IsDraftOf(draft, name.substr(0, limit - 55))) << draft;

  EXPECT_TRUE(IsDraftOf("rows.csv.17-3.tmp", "rows.csv"));
  for (const std::string_view other : {"rows.csv", "rows.csv.tmp", "rows.csv.17.tmp", "rows.csv.17-.tmp",
                                       "rows.csv.x-3.tmp", "rows.csv.17-3.tmpx", "rows.csvx.17-3.tmp", "rows.17-3.tmp"})
    EXPECT_FALSE(IsDraftOf(other, "rows.csv")) << other;
  EXPECT_FALSE(IsDraftOf(cut + ".17-3.tmp", name));
  // A file whose own name ends as a draft's does.
  EXPECT_TRUE(IsDraftOf("x.12-3.17-3.tmp", "x.12-3"));
  EXPECT_FALSE(IsDraftOf("x.12-3.17-3.tmp", "x"));
}

// A draft of a numbered file is told without its number wherever its name is cut: before the number, within it, or
// after it. A draft of another file is told apart where the start that the name keeps shows the difference, or shows
// enough of the number for the mark to tell; where it shows neither, the mark alone cannot tell.
TEST(Files, DraftsOfNumberedFilesAreToldWhereverTheirNamesAreCut) {
  const TemporaryFolder folder;
  const size_t limit = NameLimitOf(folder.path());
  if (limit < kShortestLimitForLongNames) GTEST_SKIP() << "The temporary folder takes names of " << limit << " bytes.";
  // An ending long enough for the start that a draft keeps to show all of the number and more.
  const std::string before = "network-1-", after = ".errors.txt", file = before + "0badcafe" + after;
  // Cut any shorter, the name would fit whole.
  for (size_t kept = 0; kept + std::string_view("~00000000").size() < file.size(); ++kept) {
    // The writer's own part that leaves room for `kept` bytes of the name and its mark.
    const std::string own =
        "." + std::string(limit - kept - std::string_view("~00000000.-0.tmp").size(), '4') + "-0.tmp";
    const auto draft_of = [&](const std::string& name) {
      return PathBeside(folder.path() / name, own).filename().native();
    };
    const std::string draft = draft_of(file);
    SCOPED_TRACE(draft);
    ASSERT_EQ(draft.find('~'), kept);
    EXPECT_TRUE(IsDraftOfNumbered(draft, before, 8, after));
    if (kept > before.find('1')) {
      EXPECT_FALSE(IsDraftOfNumbered(draft, "network-2-", 8, after));
    }
    // With at most four digits hidden, the numbers reach at most 16^4 of the 2^32 marks.
    if (kept >= before.size() + 4) {
      const std::string longer = draft_of(file + ".old");
      ASSERT_TRUE(longer.starts_with(draft.substr(0, kept + 1))) << longer;
      EXPECT_FALSE(IsDraftOfNumbered(longer, before, 8, after)) << longer;
    }
  }
  EXPECT_TRUE(IsDraftOfNumbered(file + ".17-3.tmp", before, 8, after));
  for (const std::string_view other :
       {"network-1-0badcafe.errors.txt", "network-1-0badcafe.errors.txt.tmp", "network-1-0BADCAFE.errors.txt.17-3.tmp",
        "network-1-0badcaf.errors.txt.17-3.tmp", "network-1-0badcafe.errors.txts.17-3.tmp",
        "network-1-0b~0000000g.17-3.tmp"})
    EXPECT_FALSE(IsDraftOfNumbered(other, before, 8, after)) << other;
}

// A link at the path is followed on purpose, so that a file kept elsewhere under a link is replaced where it lies, with
// its mode, and the link stays.
TEST(Files, AreReplacedWhereALinkAtTheirPathLeads) {
  const TemporaryFolder folder;
  const fs::path file = folder.path() / "kept" / "rows.csv";
  const fs::path link = folder.path() / "rows.csv";
  fs::create_directory(file.parent_path());
  WriteFile(file, "old");
  constexpr fs::perms kMode = fs::perms::owner_read | fs::perms::owner_write;
  fs::permissions(file, kMode);
  fs::create_symlink(file, link);
  WriteFile(link, "new");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(file), "new");
  EXPECT_EQ(fs::status(file).permissions(), kMode);
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1);
}

// In a held folder a name is one step and never a link. A link there is refused; one put there while the file is
// written is replaced, and neither what it leads to nor its mode reaches the file. A file where a folder is wanted is
// refused too, and so is a folder where a file is wanted; a file that is replaced keeps its mode.
TEST(Files, InAHeldFolderAreNeverWrittenThroughALink) {
  const TemporaryFolder folder;
  const fs::path outside = folder.path() / "outside.txt";
  WriteFile(outside, "theirs");
  fs::permissions(outside, fs::perms::owner_read | fs::perms::owner_write | fs::perms::set_uid);
  const HeldFolder held = HeldFolder::Open(folder.path()).Below("in");
  const fs::path in = folder.path() / "in";
  const std::string names[] = {"", ".", "..", "a/b", "../outside.txt", std::string("..\0x", 4)};
  for (const std::string& name : names) {
    EXPECT_FAILS(E_INVALIDARG, WriteFile(held, name, "ours")) << name;
    EXPECT_FAILS(E_INVALIDARG, held.Below(name)) << name;
  }
  fs::create_symlink(outside, in / "link.txt");
  fs::create_directory_symlink(folder.path(), in / "up");
  EXPECT_FAILS(E_INVALIDARG, WriteFile(held, "link.txt", "ours"));
  EXPECT_FAILS(E_INVALIDARG, held.Below("link.txt"));
  EXPECT_FAILS(E_INVALIDARG, held.Below("up"));

  WriteFile(held, "file.txt", "ours");
  EXPECT_FAILS(E_INVALIDARG, held.Below("file.txt"));
  constexpr fs::perms kMode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(in / "file.txt", kMode);
  WriteFile(held.Below("sub"), "file.txt", "again");
  EXPECT_FAILS(E_INVALIDARG, WriteFile(held, "sub", "ours"));
  WriteFile(held, "file.txt", "again");
  EXPECT_EQ(fs::status(in / "file.txt").permissions(), kMode);
  EXPECT_EQ(ReadFile(in / "sub" / "file.txt"), "again");

  FileReplacement late(held, "late.txt");
  late.out() << "ours";
  fs::create_symlink(outside, in / "late.txt");
  late.Commit();
  EXPECT_FALSE(fs::is_symlink(in / "late.txt"));
  EXPECT_EQ(ReadFile(in / "late.txt"), "ours");
  EXPECT_EQ(fs::status(in / "late.txt").permissions(), fs::status(in / "sub" / "file.txt").permissions());
  EXPECT_EQ(ReadFile(outside), "theirs");
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(folder.path()), {}), 8);
}

// A pipe or a device at the path, or where a link there leads, is no file that a draft could take the place of:
// renaming over it would leave a plain file where the pipe or the device was, and its reader would get nothing.
TEST(Files, AreNotWrittenOverAPipe) {
  const TemporaryFolder folder;
  const fs::path pipe = folder.path() / "rows.csv";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink(pipe, folder.path() / "link.csv");
  EXPECT_FAILS(E_INVALIDARG, WriteFile(pipe, "new"));
  EXPECT_FAILS(E_INVALIDARG, WriteFile(folder.path() / "link.csv", "new"));
  EXPECT_FAILS(E_INVALIDARG, WriteFile(HeldFolder::Open(folder.path()), "rows.csv", "new"));
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 2);
}

// A log emptied in place takes its name off a file that has others, which keep what it holds; the name gets an empty
// file of the same mode at once, as where a file is replaced, and never lacks one. A file of one name, a link to one,
// or a missing file are left as they are.
TEST(Files, ANameThatIsOneOfSeveralOfAFileGetsAFileOfItsOwn) {
  const TemporaryFolder folder;
  const fs::path kept = folder.path() / "kept.txt", log = folder.path() / "log.txt", link = folder.path() / "link.txt";
  WriteFile(kept, "theirs");
  constexpr fs::perms kMode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_write;
  fs::permissions(kept, kMode);
  fs::create_hard_link(kept, log);
  fs::create_symlink("log.txt", link);
  const auto inode = [](const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_ino;
  };
  const ino_t theirs = inode(kept);

  for (const fs::path& name : {link, log}) {
    SeparateFromOtherNames(name);
    EXPECT_NE(inode(log), theirs) << name;
    EXPECT_EQ(fs::hard_link_count(log), 1u) << name;
    EXPECT_EQ(fs::status(log).permissions(), kMode) << name;
    EXPECT_EQ(ReadFile(log), "") << name;
    EXPECT_TRUE(fs::is_symlink(link)) << name;
    EXPECT_EQ(ReadFile(kept), "theirs") << name;
    EXPECT_EQ(inode(kept), theirs) << name;
    fs::remove(log);
    fs::create_hard_link(kept, log);
  }

  fs::remove(log);
  WriteFile(log, "ours");
  const ino_t ours = inode(log);
  for (const fs::path& name : {log, link, folder.path() / "missing.txt"}) SeparateFromOtherNames(name);
  EXPECT_EQ(inode(log), ours);
  EXPECT_EQ(ReadFile(log), "ours");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 3);
}

TEST(Files, LogFilesGoIntoTheNamedFolderOrAPrivateOne) {
  EXPECT_EQ(LogFilePath(L"/var/log/x", L"stats.txt"), "/var/log/x/stats.txt");
  EXPECT_EQ(LogFilePath(L"/var/log/x/", L"stats.txt"), "/var/log/x/stats.txt");
  const fs::path unnamed = LogFilePath(L"", L"stats.txt");
  EXPECT_EQ(unnamed.filename(), "stats.txt");
  EXPECT_NE(unnamed.parent_path(), GetTempPath().parent_path());
  EXPECT_EQ(fs::status(unnamed.parent_path()).permissions(), fs::perms::owner_all);
  EXPECT_EQ(LogFilePath(L"", L"nodes.txt").parent_path(), unnamed.parent_path());
}

TEST(Files, TheInstallFolderHoldsThisProgram) {
  EXPECT_EQ(GetCurrentInstallDir() / "bin", fs::canonical("/proc/self/exe").parent_path());
}

}  // namespace
}  // namespace kovu

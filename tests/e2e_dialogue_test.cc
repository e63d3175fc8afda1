// The deletion dialogue through a terminal, on real folders with real
// attributes: every way it can end, what each answer does to the file, and
// that only a lower-case y is a yes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/clean_run.h"
#include "tests/support/pty.h"
#include "tests/support/texts.h"

namespace {

using e2e::Outcome;

const std::string kNormal = "\n\t\tNormal (neither changed, nor hidden, etc.)";
using e2e::kYear2001;
constexpr int64_t kYear2035 = 2051222400;  // younger than any save

// The other PC holds C:\DIR\ with one file of its own, OTHER.TXT; this PC's
// C:\DIR\ holds what a test puts there.  Runs use /n2, so the carried
// program file stays as the other PC saved it.
class Dialogue : public CleanRun {
 protected:
  void SetUp() override {
    CleanRun::SetUp();
    program_ = sb_.program();
    std::string other = sb_.dir("other/c");
    sb_.file("other/c/DIR/OTHER.TXT", "other");
    Outcome o = e2e::run_pipe(e2e::drive_c(program_, other, {"C:"}), "y");
    ASSERT_EQ(o.exit_code, 0) << o.output;
    ASSERT_EQ(e2e::saved_texts(e2e::read_file(program_)),
              (std::vector<std::string>{"dC:\\", "dC:\\DIR\\", "fOTHER.TXT"}));
    here_ = sb_.dir("here/c");
    dir_ = sb_.dir("here/c/DIR");
  }

  // A file of this PC's C:\DIR\, older than the program file; `attrib` is
  // its stored attribute text ("" for none: counts as archive).
  std::string put(const std::string& name, const std::string& attrib = "0x0", bool writable = true,
                  int64_t mtime = kYear2001) {
    std::string path = sb_.file("here/c/DIR/" + name, name);
    if (!attrib.empty()) e2e::set_dosattrib(path, attrib);
    if (!writable) e2e::set_owner_writable(path, false);
    e2e::set_mtime(path, mtime);
    return path;
  }

  // A run on C: (`folder`, else this PC's C:) that answers `steps`, with
  // the further variables `env`.
  Outcome run(const std::vector<std::pair<std::string, std::string>>& steps, const std::vector<std::string>& env = {},
              const std::string& folder = "") {
    std::vector<std::pair<std::string, std::string>> all = {{kPrompt, "y"}};
    all.insert(all.end(), steps.begin(), steps.end());
    e2e::Launch launch = e2e::drive_c(program_, folder.empty() ? here_ : folder, {"/n2", "C:"});
    launch.env = env;
    Outcome o = e2e::run_pty(launch, all);
    EXPECT_EQ(o.exit_code, 0) << o.output;
    EXPECT_TRUE(o.terminal_restored);
    EXPECT_NE(o.output.find("Pass 2 out of 2: (skipped due to user request)\n"), std::string::npos) << o.output;
    return o;
  }

  // The dialogue text for `name` with its description lines.
  static std::string opening(const std::string& name, const std::string& lines) {
    return "\n\t" + name + " <-- DOS reports that this file is..." + lines + kDelete;
  }

  e2e::Sandbox sb_;
  std::string program_, here_, dir_;
};

// Parses the leading hexadecimal text of a stored attribute.
unsigned attrib_value(const std::string& text) { return static_cast<unsigned>(std::stoul(text, nullptr, 16)); }

// ----- the rows of the dialogue table

struct Row {
  const char* what;
  std::string attrib;                 // stored attributes of the file
  std::vector<std::string> keys;      // the answers, prompt by prompt
  std::string dialogue;               // everything after the Delete prompt
  bool exists_after;                  // the file is still there
  std::string attrib_after;           // its stored attributes afterwards
};

TEST_F(Dialogue, EachRowOfTheTable) {
  const std::vector<Row> rows = {
      {"y moves to the trash", "0x0", {"y"}, "y --> Moved to the trash.\n", false, ""},
      {"a no to a changed file ends the dialogue", "0x20", {"n"}, "n *** NOT deleted ***\n", true, "0x20"},
      {"a no, then y marks", "0x0", {"n", "y"}, "n *** NOT deleted ***\n" + kMark + "y --> Marked.\n", true,
       "0x20"},
      {"Y is a no everywhere", "0x0", {"Y", "Y", "Y"},
       "Y *** NOT deleted ***\n" + kMark + "Y" + kSkip + "Y\n\n", true, "0x0"},
      {"ESC is a no everywhere", "0x0", {"\x1b", "\x1b", "\x1b"},
       " *** NOT deleted ***\n" + kMark + kSkip + "\n\n", true, "0x0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string path = put("F.TXT", row.attrib);
    std::vector<std::pair<std::string, std::string>> steps;
    const std::string prompts[] = {kDelete, kMark, kSkip};
    for (size_t i = 0; i < row.keys.size(); ++i) steps.push_back({prompts[i], row.keys[i]});
    Outcome o = run(steps);
    std::string lines = row.attrib == "0x20" ? "\n\t\tUpdated or new" : kNormal;
    EXPECT_NE(o.output.find(opening("F.TXT", lines) + row.dialogue), std::string::npos) << o.output;
    EXPECT_EQ(e2e::exists(path), row.exists_after);
    if (row.exists_after) {
      EXPECT_EQ(e2e::dosattrib(path), row.attrib_after);
    }
    EXPECT_EQ(o.output.find("OTHER.TXT"), std::string::npos) << "a file of the other PC was offered";
    if (e2e::exists(path)) unlink(path.c_str());
  }
}

TEST_F(Dialogue, ARefusedDeletionKeepsReadOnlyAndAsksTheSkipQuestion) {
  std::string path = put("LOCKED.TXT", "0x0", /*writable=*/false);
  if (!e2e::refuse_deletes(dir_, true)) GTEST_SKIP() << "this host cannot refuse a deletion here";
  Outcome o = run({{kDelete, "y"}, {kSkip, "n"}});
  e2e::refuse_deletes(dir_, false);
  EXPECT_NE(o.output.find(opening("LOCKED.TXT", "\n\t\tRead-only") +
                          "y\n\t *** NOT deleted (no access rights) ***\n" + kSkip + "n\n\n"),
            std::string::npos)
      << o.output;
  EXPECT_TRUE(e2e::exists(path));
  EXPECT_FALSE(e2e::owner_writable(path)) << "cleared for the attempt, the read-only bit is put back";
}

// A read-only file goes to the trash as it is: its bit is not cleared for the move.
TEST_F(Dialogue, AReadOnlyFileGoesToTheTrashReadOnly) {
  std::string path = put("RO.TXT", "0x0", /*writable=*/false);
  Outcome o = run({{kDelete, "y"}});
  EXPECT_NE(o.output.find(opening("RO.TXT", "\n\t\tRead-only") + "y --> Moved to the trash.\n"),
            std::string::npos)
      << o.output;
  EXPECT_FALSE(e2e::exists(path));
  const std::string trashed = home() + "/.local/share/Trash/files/RO.TXT";
  ASSERT_TRUE(e2e::exists(trashed));
  EXPECT_FALSE(e2e::owner_writable(trashed));
  EXPECT_EQ(e2e::dosattrib(trashed), "0x0");
}

TEST_F(Dialogue, MarkingKeepsHiddenSystemAndReadOnly) {
  std::string path = put("HS.SYS", "0x6", /*writable=*/false, kYear2035);
  Outcome o = run({{kDelete, "n"}, {kMark, "y"}});
  EXPECT_NE(o.output.find(opening("HS.SYS",
                                  "\n\t\tHidden\n\t\tRead-only\n\t\tSystem\n\t\tYounger than TWINLST.EXE") +
                          "n *** NOT deleted ***\n" + kMark + "y --> Marked.\n"),
            std::string::npos)
      << o.output;
  ASSERT_TRUE(e2e::exists(path));
  EXPECT_EQ(attrib_value(e2e::dosattrib(path)) & 0x26u, 0x26u) << e2e::dosattrib(path);
  EXPECT_FALSE(e2e::owner_writable(path));
}

// Skip answered y: the rest of C:\DIR\ is passed over, its subfolder is not.
TEST_F(Dialogue, SkipRestOfDirectoryStillWalksTheSubfolders) {
  std::string a = put("A.TXT"), b = put("B.TXT");
  std::string sub = sb_.file("here/c/DIR/SUB/S.TXT", "s");
  Outcome o = run({{"\tA.TXT <--", ""}, {kDelete, "n"}, {kMark, "n"}, {kSkip, "y"}});
  EXPECT_NE(o.output.find(opening("A.TXT", kNormal) + "n *** NOT deleted ***\n" + kMark + "n" + kSkip + "y\n\n"),
            std::string::npos)
      << o.output;
  EXPECT_EQ(o.output.find("B.TXT <--"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("C:\\DIR\\SUB\\ <-- Not found on other PC. Skipped.\n"), std::string::npos) << o.output;
  EXPECT_TRUE(e2e::exists(a) && e2e::exists(b) && e2e::exists(sub));
}

// The user removes the file elsewhere while its prompt waits: whatever the
// answers, the run goes on, says the file changed, and nothing brings it
// back.
TEST_F(Dialogue, AFileThatVanishesAtItsPromptIsNotBroughtBack) {
  // Marking the vanished file fails, and the skip question follows.
  const std::vector<std::vector<std::string>> answers = {{"y", "n"}, {"n", "y", "n"}};
  for (const auto& keys : answers) {
    SCOPED_TRACE(keys.front());
    std::string path = put("GONE.TXT");
    std::string next = put("NEXT.TXT");
    e2e::Session s(e2e::drive_c(program_, here_, {"/n2", "C:"}), e2e::Session::kPty);
    ASSERT_TRUE(s.answer(kPrompt, "y"));
    ASSERT_TRUE(s.wait_for("\tGONE.TXT <--"));
    ASSERT_TRUE(s.wait_for(kDelete));
    ASSERT_EQ(unlink(path.c_str()), 0);
    s.send(keys[0]);
    ASSERT_TRUE(s.answer(keys[0] == "y" ? "\n\t *** NOT deleted (changed since it was shown) ***\n" + kSkip : kMark,
                         keys[1]))
        << s.output();
    if (keys.size() > 2) {
      ASSERT_TRUE(s.answer("\t *** NOT marked (changed since it was shown) ***\n" + kSkip, keys[2])) << s.output();
    }
    ASSERT_TRUE(s.answer("\tNEXT.TXT <--", "")) << s.output();
    ASSERT_TRUE(s.answer(kDelete, "y")) << s.output();
    Outcome o = s.finish();
    EXPECT_EQ(o.exit_code, 0) << o.output;
    EXPECT_TRUE(o.terminal_restored);
    EXPECT_FALSE(e2e::exists(path)) << "the vanished file came back";
    EXPECT_FALSE(e2e::exists(next)) << o.output;
  }
}

// The file is replaced on the host while its prompt waits (by a link to a
// file elsewhere, by another file renamed over it, or by a file made anew
// under its name, which may get the old one's inode number): neither a yes
// to the delete, nor the read-only bit cleared before it, nor a yes to the
// mark reaches the entry that was not shown, and the dialogue says the file
// changed.
TEST_F(Dialogue, AFileReplacedAtItsPromptIsNotTouched) {
  enum How { kLink, kRenamedOver, kMadeAnew };
  struct Case {
    How how;                        // what takes the file's place
    bool read_only;                 // the file shown and its replacement are read-only
    std::vector<std::string> keys;  // delete, then mark or skip, then skip
  };
  const std::vector<Case> cases = {
      {kLink, false, {"y", "n"}},      {kLink, false, {"n", "y", "n"}},
      {kRenamedOver, false, {"y", "n"}}, {kRenamedOver, false, {"n", "y", "n"}},
      {kRenamedOver, true, {"y", "n"}},  {kMadeAnew, false, {"y", "n"}},
  };
  std::string elsewhere = sb_.file("elsewhere/KEEP.TXT", "keep");
  e2e::set_dosattrib(elsewhere, "0x0");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.how) + (c.read_only ? " read-only " : " ") + c.keys[0]);
    std::string path = put("SWAP.TXT", "0x0", !c.read_only);
    e2e::Session s(e2e::drive_c(program_, here_, {"/n2", "C:"}), e2e::Session::kPty);
    ASSERT_TRUE(s.answer(kPrompt, "y"));
    ASSERT_TRUE(s.wait_for(opening("SWAP.TXT", c.read_only ? "\n\t\tRead-only" : kNormal))) << s.output();
    if (c.how == kLink) {
      ASSERT_EQ(unlink(path.c_str()), 0);
      ASSERT_EQ(symlink(elsewhere.c_str(), path.c_str()), 0);
    } else if (c.how == kMadeAnew) {
      ASSERT_EQ(unlink(path.c_str()), 0);
      e2e::set_dosattrib(sb_.file("here/c/DIR/SWAP.TXT", "replacement"), "0x0");
    } else {
      std::string other = sb_.file("here/c/DIR/new.tmp", "replacement");
      e2e::set_dosattrib(other, "0x0");
      if (c.read_only) e2e::set_owner_writable(other, false);
      ASSERT_EQ(rename(other.c_str(), path.c_str()), 0);
    }
    s.send(c.keys[0]);
    const std::string next = c.keys[0] == "y" ? "\n\t *** NOT deleted (changed since it was shown) ***\n" + kSkip : kMark;
    ASSERT_TRUE(s.answer(next, c.keys[1])) << s.output();
    if (c.keys.size() > 2) {
      ASSERT_TRUE(s.answer("\t *** NOT marked (changed since it was shown) ***\n" + kSkip, c.keys[2])) << s.output();
    }
    Outcome o = s.finish();
    EXPECT_EQ(o.exit_code, 0) << o.output;
    ASSERT_TRUE(e2e::exists(path)) << "the replacement was deleted";
    EXPECT_EQ(e2e::read_file(path), c.how == kLink ? "keep" : "replacement");
    EXPECT_EQ(e2e::dosattrib(path), c.how == kLink ? "" : "0x0") << "the replacement was marked";
    EXPECT_EQ(e2e::dosattrib(elsewhere), "0x0");
    if (c.how != kLink) {
      EXPECT_EQ(e2e::owner_writable(path), !c.read_only);
    }
    e2e::set_owner_writable(path, true);
    ASSERT_EQ(unlink(path.c_str()), 0);
  }
}

// Only the whole stored name counts as present: a name that begins the
// stored OTHER.TXT is offered, and so is one that it begins.
TEST_F(Dialogue, OnlyTheWholeStoredNameCountsAsPresent) {
  std::string same = put("OTHER.TXT");
  std::string shorter = put("OTHER.TX");
  std::string longer = put("OTHER.TXX");
  Outcome o = run({{"\tOTHER.TX <--", ""}, {kDelete, "n"}, {kMark, "n"}, {kSkip, "n"},
                   {"\tOTHER.TXX <--", ""}, {kDelete, "n"}, {kMark, "n"}, {kSkip, "n"}});
  EXPECT_EQ(o.output.find("\tOTHER.TXT <--"), std::string::npos) << o.output;
  EXPECT_TRUE(e2e::exists(same) && e2e::exists(shorter) && e2e::exists(longer));
}

// Answers sent ahead through a pipe, one a byte or one a line, as printf,
// a here-document or a file of DOS lines gives them: the same files go.
// The confirmation, then A.TXT y, B.TXT n, C.TXT n and then y to the mark,
// D.TXT y.  Read as answers, the line ends would shift the rest: B.TXT,
// to be kept, would be deleted.
TEST_F(Dialogue, AnswersByLineFromAPipeDeleteExactlyTheFilesMeant) {
  const std::vector<std::pair<const char*, std::string>> inputs = {
      {"one a byte", "yynnyy"},
      {"printf lines", "y\ny\nn\nn\ny\ny\n"},
      {"a here-document with empty lines", "y\n\ny\nn\n\nn\ny\ny\n\n"},
      {"CR LF lines", "y\r\ny\r\nn\r\nn\r\ny\r\ny\r\n"},
  };
  for (const auto& [what, input] : inputs) {
    SCOPED_TRACE(what);
    std::string a = put("A.TXT", "0x20"), b = put("B.TXT", "0x20"), c = put("C.TXT"), d = put("D.TXT", "0x20");
    Outcome o = e2e::run_pipe(e2e::drive_c(program_, here_, {"/n2", "C:"}), input);
    EXPECT_EQ(o.exit_code, 0) << o.output;
    EXPECT_EQ(offered(o.output), (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT", "D.TXT"})) << o.output;
    EXPECT_NE(o.output.find(kPrompt + "y\n"), std::string::npos) << o.output;
    EXPECT_NE(o.output.find(opening("C.TXT", kNormal) + "n *** NOT deleted ***\n" + kMark + "y --> Marked.\n"),
              std::string::npos)
        << o.output;
    EXPECT_FALSE(e2e::exists(a));
    EXPECT_TRUE(e2e::exists(b)) << "the file meant to be kept was deleted";
    EXPECT_TRUE(e2e::exists(c));
    EXPECT_EQ(e2e::dosattrib(c), "0x20");
    EXPECT_FALSE(e2e::exists(d));
    for (const std::string& left : {b, c}) unlink(left.c_str());
  }
}

}  // namespace

// ----- the trash

// True when `text` is a .trashinfo naming `path` with a date and time.
bool names_place(const std::string& text, const std::string& path) {
  static const std::regex date("DeletionDate=[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\n");
  const std::string head = "[Trash Info]\nPath=" + path + "\n";
  return text.compare(0, head.size(), head) == 0 && std::regex_match(text.substr(head.size()), date);
}

// The home trash lies inside the drive walked: the file goes there, and
// neither it nor the trash is collected into the list.
TEST_F(Dialogue, AYesLeavesTheFileInTheHomeTrashWhichIsNeverCollected) {
  std::string path = put("F.TXT");
  const std::string canonical = std::filesystem::canonical(path).string();
  const std::string data = here_ + "/.local/share";
  e2e::Launch launch = e2e::drive_c(program_, here_, {"C:"});
  launch.env = {"XDG_DATA_HOME=" + data};
  Outcome o = e2e::run_pty(launch, {{kPrompt, "y"}, {kDelete, "y"}});
  EXPECT_EQ(o.exit_code, 0) << o.output;
  EXPECT_NE(o.output.find(opening("F.TXT", kNormal) + "y --> Moved to the trash.\n"), std::string::npos) << o.output;
  EXPECT_FALSE(e2e::exists(path));
  EXPECT_EQ(e2e::read_file(data + "/Trash/files/F.TXT"), "F.TXT");
  EXPECT_TRUE(names_place(e2e::read_file(data + "/Trash/info/F.TXT.trashinfo"), canonical));
  for (const std::string& text : e2e::saved_texts(e2e::read_file(program_))) {
    EXPECT_EQ(text.find("TRASH"), std::string::npos) << text;
    EXPECT_NE(text, "fF.TXT");
  }
}

// A folder of this test's own on another file system (/dev/shm where it is
// a tmpfs of its own), removed with what the run put into the trash there.
class OtherFileSystem {
 public:
  OtherFileSystem() {
    struct stat top, above;
    if (stat("/dev/shm", &top) != 0 || stat("/dev", &above) != 0 || top.st_dev == above.st_dev) return;
    char name[] = "/dev/shm/twinlst-e2e-XXXXXX";
    if (mkdtemp(name) != nullptr) folder_ = name;
    for (const std::string& trash : trashes())
      if (!e2e::exists(trash)) made_.push_back(trash);
  }
  ~OtherFileSystem() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    for (const auto& [info, file] : moved_) {
      std::filesystem::remove(info, ignored);
      std::filesystem::remove(file, ignored);
    }
    for (const std::string& trash : made_) std::filesystem::remove_all(trash, ignored);
  }
  // The folder, "" when there is none here.
  const std::string& folder() const { return folder_; }
  // The file moved from `path` (below /dev/shm) into a trash of /dev/shm,
  // told by its .trashinfo; "" when none names it.
  std::string trashed(const std::string& path) {
    const std::string relative = path.substr(std::string("/dev/shm/").size());
    for (const std::string& trash : trashes()) {
      for (const std::string& name : e2e::list_dir(trash + "/info")) {
        const std::string info = trash + "/info/" + name;
        if (!names_place(e2e::read_file(info), relative)) continue;
        const std::string file = trash + "/files/" + name.substr(0, name.size() - std::string(".trashinfo").size());
        moved_.push_back({info, file});
        return file;
      }
    }
    return "";
  }

 private:
  // The trash folders of /dev/shm that this user's moves may go to.
  static std::vector<std::string> trashes() {
    const std::string uid = std::to_string(geteuid());
    return {"/dev/shm/.Trash-" + uid, "/dev/shm/.Trash/" + uid};
  }

  std::string folder_;
  std::vector<std::string> made_;                           // trash folders that were not there before
  std::vector<std::pair<std::string, std::string>> moved_;  // .trashinfo and file of each move seen
};

TEST_F(Dialogue, AYesOnAnotherFileSystemLeavesTheFileInItsOwnTrash) {
  OtherFileSystem other;
  struct stat st, here;
  if (other.folder().empty() || stat(other.folder().c_str(), &st) != 0 || stat(here_.c_str(), &here) != 0 ||
      st.st_dev == here.st_dev)
    GTEST_SKIP() << "/dev/shm is no file system of its own here, or it is the test folder's";
  const std::string c = other.folder() + "/c";
  std::filesystem::create_directories(c + "/DIR");
  e2e::write_file(c + "/DIR/F.TXT", "on another file system");
  e2e::set_dosattrib(c + "/DIR/F.TXT", "0x0");
  e2e::set_mtime(c + "/DIR/F.TXT", kYear2001);
  Outcome o = run({{kDelete, "y"}}, {}, c);
  EXPECT_NE(o.output.find(opening("F.TXT", kNormal) + "y --> Moved to the trash.\n"), std::string::npos) << o.output;
  EXPECT_FALSE(e2e::exists(c + "/DIR/F.TXT"));
  const std::string file = other.trashed(c + "/DIR/F.TXT");
  ASSERT_FALSE(file.empty()) << "no .trashinfo in /dev/shm names the file";
  EXPECT_EQ(e2e::read_file(file), "on another file system");
}

// The home trash cannot be made (its folder would lie under a file, which
// even root cannot change): the user says whether the file goes for good.
TEST_F(Dialogue, AFileNoTrashCanTakeIsAskedAboutForReal) {
  const std::string plain = sb_.file("plain", "a file where the home trash's folder would be");
  const struct {
    std::vector<std::string> keys;  // delete, delete for good, then mark and skip
    std::string dialogue;
    bool exists_after;
  } cases[] = {
      {{"y", "y"}, "y" + kNoTrash + "y --> Deleted.\n", false},
      {{"y", "n", "n", "n"}, "y" + kNoTrash + "n *** NOT deleted ***\n" + kMark + "n" + kSkip + "n\n\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys[1]);
    std::string path = put("RO.TXT", "0x0", /*writable=*/false);
    std::vector<std::pair<std::string, std::string>> steps;
    const std::string prompts[] = {kDelete, kNoTrash, kMark, kSkip};
    for (size_t i = 0; i < c.keys.size(); ++i) steps.push_back({prompts[i], c.keys[i]});
    Outcome o = run(steps, {"XDG_DATA_HOME=" + plain + "/share"});
    EXPECT_NE(o.output.find(opening("RO.TXT", "\n\t\tRead-only") + c.dialogue), std::string::npos) << o.output;
    EXPECT_EQ(e2e::exists(path), c.exists_after);
    if (c.exists_after) {
      EXPECT_FALSE(e2e::owner_writable(path));
      unlink(path.c_str());
    }
  }
  EXPECT_EQ(e2e::read_file(plain), "a file where the home trash's folder would be");
}

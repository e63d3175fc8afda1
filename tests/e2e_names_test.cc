// Host names through the whole program: a DOS name depends on its host name
// alone, so a file both PCs hold is never offered; the dialogue names the
// host file behind an alias or a shared name, escaped for the terminal;
// nothing is changed through a shared name; and the program file itself is
// never offered, under whatever name it is reached.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/clean_run.h"
#include "tests/support/pty.h"
#include "tests/support/texts.h"

namespace {

using e2e::Outcome;

const std::string kNormal = "\n\t\tNormal (neither changed, nor hidden, etc.)";
using e2e::kYear2001;

class Names : public CleanRun {
 protected:
  // A file of `pc`'s drive C:, older than any save, with no attribute set.
  std::string put(const std::string& rel) {
    std::string path = sb_.file(rel, rel);
    e2e::set_dosattrib(path, "0x0");
    e2e::set_mtime(path, kYear2001);
    return path;
  }

  // A run over drive C: = `pc` with the confirmation and then `answers`
  // on a pipe (every later question reads as no).
  Outcome run(const std::string& program, const std::string& pc, std::vector<std::string> args,
              const std::string& answers = "") {
    Outcome o = e2e::run_pipe(e2e::drive_c(program, sb_.path(pc), std::move(args)), "y" + answers);
    EXPECT_EQ(o.exit_code, 0) << o.output;
    return o;
  }

  // The dialogue's opening for `name`, up to its Delete question.
  static std::string opening(const std::string& name, const std::string& lines) {
    return "\n\t" + name + " <-- DOS reports that this file is..." + lines + kDelete;
  }

  e2e::Sandbox sb_;
};

// PC1 holds 2.35.0.txt alone and report.txt alone; PC2 holds each beside a
// name that used to change its DOS name (2.3.10.txt, the case twin
// REPORT.TXT).  Only what PC1 lacks is offered on PC2.
TEST_F(Names, AFileBothPcsHoldIsNeverOfferedWhateverItsNeighbours) {
  std::string program = sb_.program("stick/twinlst");
  for (const char* name : {"2.35.0.txt", "report.txt"}) put(std::string("pc1/c/R/") + name);
  for (const char* name : {"2.35.0.txt", "report.txt", "REPORT.TXT", "2.3.10.txt"}) put(std::string("pc2/c/R/") + name);
  run(program, "pc1/c", {"C:"});
  EXPECT_EQ(e2e::saved_texts(e2e::read_file(program)),
            (std::vector<std::string>{"dC:\\", "dC:\\R\\", "f2N753CAP.TXT", "fREPORT.TXT"}));
  Outcome o = run(program, "pc2/c", {"/n2", "C:"});
  EXPECT_NE(o.output.find(opening("25GG7BRB.TXT", kNormal + "\n\t\tHost name: 2.3.10.txt")), std::string::npos)
      << o.output;
  EXPECT_EQ(o.output.find("2N753CAP.TXT <--"), std::string::npos) << o.output;
  EXPECT_EQ(o.output.find("REPORT.TXT <--"), std::string::npos) << o.output;
  // And back: PC2's list holds both twins under their one name.
  run(program, "pc2/c", {"/n1", "C:"});
  EXPECT_EQ(e2e::saved_texts(e2e::read_file(program)),
            (std::vector<std::string>{"dC:\\", "dC:\\R\\", "f25GG7BRB.TXT", "f2N753CAP.TXT", "fREPORT.TXT",
                                      "fREPORT.TXT"}));
}

// The other PC holds C:\DIR\ with OTHER.TXT only, so every file of this
// PC's C:\DIR\ is offered.
class HostNameLine : public Names {
 protected:
  void SetUp() override {
    CleanRun::SetUp();
    program_ = sb_.program();
    sb_.file("other/c/DIR/OTHER.TXT", "other");
    run(program_, "other/c", {"C:"});
  }
  std::string program_;
};

TEST_F(HostNameLine, NamesTheHostFileBehindAnAliasEscaped) {
  put("here/c/DIR/PLAIN.TXT");
  put("here/c/DIR/My Letter.docx");
  put("here/c/DIR/ctrl\x01\x1b[2J\xff\xfe.txt");
  Outcome o = run(program_, "here/c", {"/n2", "C:"});
  EXPECT_NE(o.output.find(opening("PLAIN.TXT", kNormal)), std::string::npos) << "an 8.3 name tells it all";
  EXPECT_NE(o.output.find(opening("MU4JUKN0.DOC", kNormal + "\n\t\tHost name: My Letter.docx")), std::string::npos)
      << o.output;
  EXPECT_NE(o.output.find(opening("CU6BPRP8.TXT", kNormal + "\n\t\tHost name: ctrl\\x01\\x1B[2J\\xFF\\xFE.txt")),
            std::string::npos)
      << o.output;
  EXPECT_EQ(o.output.find('\x1b'), std::string::npos) << "a control byte reached the terminal";
}

// Case twins are each named under their one name with its own host name,
// and said never to be changed; neither is asked about, nor deleted.
TEST_F(HostNameLine, NothingIsDeletedThroughASharedName) {
  std::string lower = put("here/c/DIR/twin.txt"), upper = put("here/c/DIR/TWIN.TXT");
  Outcome o = run(program_, "here/c", {"/n2", "C:"}, "ynyn");
  auto named = [](const std::string& host) {
    return "\tTWIN.TXT <-- Shares its DOS name with another entry here, so it is never deleted or marked: rename"
           " one of them on the host.\n\t\tHost name: " + host + "\n";
  };
  std::string first = named("TWIN.TXT");
  std::string second = named("twin.txt");
  EXPECT_EQ(o.output.find(kDelete), std::string::npos) << o.output;
  size_t at = o.output.find(first);
  ASSERT_NE(at, std::string::npos) << o.output;
  EXPECT_NE(o.output.find(second, at + first.size()), std::string::npos) << "each twin is named" << o.output;
  EXPECT_TRUE(e2e::exists(lower));
  EXPECT_TRUE(e2e::exists(upper));
}

// The program file lies in a walked folder that the other PC's list does
// not hold files of: neither it, nor a hard link to it, nor its temporary
// file (in another letter case) is offered; a copy of it is.
TEST_F(Names, TheProgramFileIsNeverOffered) {
  std::string carried = sb_.program("carried/twinlst");
  sb_.file("other/c/TOOLS/ONLY.TXT", "x");
  run(carried, "other/c", {"C:"});
  std::string program = sb_.file("pc/c/TOOLS/twinlst", e2e::read_file(carried));
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  ASSERT_EQ(link(program.c_str(), sb_.path("pc/c/TOOLS/HARD.EXE").c_str()), 0);
  sb_.file("pc/c/TOOLS/COPY.EXE", e2e::read_file(program));
  sb_.file("pc/c/TOOLS/TWINLST.tmp", "an old temporary copy");
  Outcome o = run(program, "pc/c", {"/n2", "C:"});
  EXPECT_NE(o.output.find("\tCOPY.EXE <-- DOS reports"), std::string::npos) << o.output;
  for (const char* name : {"\tTWINLST <--", "\tHARD.EXE <--", "\tTWINLST.TMP <--"})
    EXPECT_EQ(o.output.find(name), std::string::npos) << name << o.output;
  EXPECT_TRUE(e2e::exists(program));
}

}  // namespace

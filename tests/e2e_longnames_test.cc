// Long host names through the whole program: the user types the names the
// host shows, and the selection (this PC's and the one carried from the
// other PC) takes them as it takes the DOS names behind them; the dialogue
// gives the host path below a folder shown under an alias, and so do the
// lines of the folders it passes over; and a selection
// that took in no file is told before the save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/clean_run.h"
#include "tests/support/pty.h"
#include "tests/support/texts.h"

namespace {

using e2e::Outcome;
using Names = std::vector<std::string>;

const std::string kNormal = "\n\t\tNormal (neither changed, nor hidden, etc.)";
const std::string kSaved = "File list being saved, please wait...done.\n";
const std::string kNoFile = "twinlst: no file of this PC was selected; the list saved holds folders only\n";

// Downloads is shown as DDO41G7R, Documents as DH33AT8G, report.docx as
// RRDA4BU8.DOC, setup-tool-2.4.deb as S2JVEVIR.DEB.
class LongNames : public CleanRun {
 protected:
  void SetUp() override {
    CleanRun::SetUp();
    program_ = sb_.program("stick/twinlst");
  }

  // A file of the sandbox, older than any save, with no attribute set.
  void put(const std::string& rel) {
    std::string path = sb_.file(rel, rel);
    e2e::set_dosattrib(path, "0x0");
    e2e::set_mtime(path, e2e::kYear2001);
  }

  // A run over drive C: = `pc`; every dialogue question reads as no.
  Outcome run(const std::string& pc, std::vector<std::string> args) {
    Outcome o = e2e::run_pipe(e2e::drive_c(program_, sb_.path(pc), std::move(args)), "y");
    EXPECT_EQ(o.exit_code, 0) << o.output;
    return o;
  }

  e2e::Sandbox sb_;
  std::string program_;
};

// The names as the user sees them on the host select and exclude what they
// name, in any letter case.
TEST_F(LongNames, PatternsTakeHostNamesAndHostPaths) {
  put("pc/c/KEEP.TXT");
  put("pc/c/Downloads/setup-tool-2.4.deb");
  put("pc/c/Documents/report.docx");
  put("pc/c/Documents/NOTES.TXT");
  struct Case {
    std::vector<std::string> args;  // after /n1
    Names saved;                    // the list saved
  };
  const Case cases[] = {
      {{"C:", "/x", "C:\\Downloads\\"},
       {"dC:\\", "fKEEP.TXT", "dC:\\DH33AT8G\\", "fNOTES.TXT", "fRRDA4BU8.DOC"}},
      {{"*.docx"}, {"dC:\\", "dC:\\DDO41G7R\\", "dC:\\DH33AT8G\\", "fRRDA4BU8.DOC"}},
      {{"C:\\Documents\\"}, {"dC:\\DH33AT8G\\", "fNOTES.TXT", "fRRDA4BU8.DOC"}},
      {{"C:\\documents\\*.DOCX", "c:\\d*\\SETUP-TOOL-?.?.deb"},
       {"dC:\\DDO41G7R\\", "fS2JVEVIR.DEB", "dC:\\DH33AT8G\\", "fRRDA4BU8.DOC"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"/n1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(args.back());
    Outcome o = run("pc/c", args);
    EXPECT_NE(o.output.find(kSaved), std::string::npos) << o.output;
    EXPECT_EQ(e2e::saved_texts(e2e::read_file(program_)), c.saved);
  }
}

// A name beyond ASCII typed as the host shows it (the terminal's UTF-8)
// takes in its folder, in either letter case and either normal form, and
// is listed as typed; a name that matches nothing on this PC is named on
// standard error after the walk, a line for each, before the save.
TEST_F(LongNames, NamesBeyondAsciiTakeTheirFolderAndNamesThatMatchNothingAreTold) {
  put("pc/c/Fotos M\xC3\xBCller/STRAND.JPG");  // the folder is F1R253M2
  put("pc/c/KEEP.TXT");
  const std::string matches_nothing = "twinlst: nothing on this PC matches ";
  struct Case {
    std::vector<std::string> args;  // after /n1
    std::string listed;             // the include list as the listing shows it
    Names saved;                    // the list saved
    std::string told;               // the lines naming what matched nothing
  };
  const Names fotos = {"dC:\\F1R253M2\\", "fSTRAND.JPG"};
  const Case cases[] = {
      {{"C:\\Fotos M\xC3\xBCller\\"}, "\tC:\\FOTOS M\xC3\xBCLLER\\*.*", fotos, ""},
      {{"c:\\fotos M\xC3\x9CLLER\\"}, "\tC:\\FOTOS M\xC3\x9CLLER\\*.*", fotos, ""},
      {{"C:\\Fotos Mu\xCC\x88ller\\"}, "\tC:\\FOTOS MU\xCC\x88LLER\\*.*", fotos, ""},  // NFD
      {{"C:\\Fotos Muller\\", "*.jpg"}, "\tC:\\FOTOS MULLER\\*.*\t?:*\\*.JPG",
       {"dC:\\", "dC:\\F1R253M2\\", "fSTRAND.JPG"}, matches_nothing + "C:\\FOTOS MULLER\\*.*\n"},
      {{"*.bak", "*.txt", "C:\\NOWHERE\\*.TXT"}, "\t?:*\\*.BAK\t?:*\\*.TXT\tC:\\NOWHERE\\*.TXT",
       {"dC:\\", "fKEEP.TXT", "dC:\\F1R253M2\\"},
       matches_nothing + "?:*\\*.BAK\n" + matches_nothing + "C:\\NOWHERE\\*.TXT\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"/n1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.listed);
    Outcome o = run("pc/c", args);
    EXPECT_NE(o.output.find("\nFiles included:\n" + c.listed + "\nFiles EXcluded:"), std::string::npos) << o.output;
    EXPECT_EQ(e2e::saved_texts(e2e::read_file(program_)), c.saved);
    const size_t told = o.output.find(matches_nothing);
    EXPECT_EQ(told == std::string::npos ? "" : o.output.substr(told, c.told.size()), c.told) << o.output;
    if (!c.told.empty()) {
      EXPECT_NE(o.output.find(kSaved, told), std::string::npos) << "the save follows" << o.output;
    }
  }
}

// The office collected its .docx files; at home the one it lacks is offered,
// and the .txt it never collected is not.
TEST_F(LongNames, TheCarriedSelectionTakesHostNamesToo) {
  put("office/c/X/kept.docx");
  run("office/c", {"*.docx"});
  put("home/c/X/kept.docx");
  put("home/c/X/old.docx");
  put("home/c/X/notes.txt");
  Outcome o = run("home/c", {"/n2", "C:"});
  EXPECT_EQ(offered(o.output), Names{"O0M2PMRL.DOC"}) << o.output;
}

// Below a folder shown under an alias, the line gives the way from the
// drive's root, so that the user finds the file on the host; below folders
// whose DOS names are their host names, the name alone as before.
TEST_F(LongNames, TheHostNameLineGivesTheHostPathBelowAnAliasedFolder) {
  put("other/c/Downloads/OTHER.TXT");
  put("other/c/Downloads/Sub/OTHER.TXT");
  put("other/c/DIR/OTHER.TXT");
  run("other/c", {"C:"});
  put("here/c/Downloads/setup-tool-2.4.deb");
  put("here/c/Downloads/Sub/README.TXT");
  put("here/c/DIR/setup-tool-2.4.deb");
  Outcome o = run("here/c", {"/n2", "C:"});
  auto opening = [](const std::string& name, const std::string& host) {
    return "\n\t" + name + " <-- DOS reports that this file is..." + kNormal + host + kDelete;
  };
  EXPECT_NE(o.output.find(opening("S2JVEVIR.DEB", "\n\t\tHost name: Downloads/setup-tool-2.4.deb")),
            std::string::npos)
      << o.output;
  EXPECT_NE(o.output.find(opening("README.TXT", "\n\t\tHost name: Downloads/Sub/README.TXT")), std::string::npos)
      << o.output;
  EXPECT_NE(o.output.find(opening("S2JVEVIR.DEB", "\n\t\tHost name: setup-tool-2.4.deb")), std::string::npos)
      << o.output;
}

// A list saved by a build whose aliases follow another name rule (it tells
// no rule: the SYS block is gone) holds aliases this rule's cannot be
// compared with: no long name is offered, and the run says why; an 8.3 name
// absent there is offered as always.
TEST_F(LongNames, AListOfAnotherNameRuleOffersNoLongName) {
  put("office/c/Report Final.docx");
  run("office/c", {"C:"});
  std::string image = e2e::read_file(program_);
  const size_t system = image.find(std::string("SYS\x01LINUX", 9), image.find("*NAMES"));
  ASSERT_NE(system, std::string::npos);
  image.replace(system, 13, std::string(13, '\0'));
  e2e::write_file(program_, image);
  put("home/c/Report Final.docx");
  put("home/c/Old Plan.docx");
  put("home/c/OLD.TXT");
  Outcome o = run("home/c", {"/n2", "C:"});
  EXPECT_EQ(offered(o.output), Names{"OLD.TXT"}) << o.output;
  EXPECT_NE(o.output.find("Comparing file lists...\nThe other PC's list names long names by another rule: no long "
                          "name is offered.\n"),
            std::string::npos)
      << o.output;
}

// A folder passed over, as not found in the other PC's list or not
// selected there, is named by its host path below its line when a folder on
// its way is shown under an alias, as the Host name line names a file.
TEST_F(LongNames, FoldersPassedOverGiveTheirHostPathBelowAnAlias) {
  put("other/c/DIR/OTHER.TXT");
  run("other/c", {"C:", "/x", "C:\\Documents\\"});
  put("here/c/Downloads/Sub/A.TXT");
  put("here/c/Documents/B.TXT");
  put("here/c/PLAIN/C.TXT");
  Outcome o = run("here/c", {"/n2", "C:"});
  const std::vector<std::string> lines = {
      "C:\\DDO41G7R\\ <-- Not found on other PC. Skipped.\n\tHost name: Downloads/\n",
      "C:\\DDO41G7R\\SUB\\ <-- Not found on other PC. Skipped.\n\tHost name: Downloads/Sub/\n",
      "C:\\DH33AT8G\\ <-- Not selected on other PC. Skipped.\n\tHost name: Documents/\n",
      "C:\\PLAIN\\ <-- Not found on other PC. Skipped.\n",
  };
  for (const std::string& line : lines) EXPECT_NE(o.output.find(line), std::string::npos) << line << o.output;
  EXPECT_EQ(o.output.find("Skipped.\n\tHost name: PLAIN"), std::string::npos) << o.output;
}

// A selection that took in no file saves folders only: the user hears so on
// standard error before the save, and not when a file was taken in.
TEST_F(LongNames, ASelectionWithoutFilesIsToldBeforeTheSave) {
  put("pc/c/Documents/report.docx");
  Outcome o = run("pc/c", {"/n1", "*.xyz"});
  const size_t warned = o.output.find(kNoFile);
  ASSERT_NE(warned, std::string::npos) << o.output;
  EXPECT_NE(o.output.find(kSaved, warned), std::string::npos) << "the save follows" << o.output;
  o = run("pc/c", {"/n1", "*.docx"});
  EXPECT_EQ(o.output.find(kNoFile), std::string::npos) << o.output;
  EXPECT_NE(o.output.find(kSaved), std::string::npos) << o.output;
}

}  // namespace

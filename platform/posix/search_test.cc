// The DOS view of host folders and the directory search on real temporary
// folders: names and aliases, their stability, the order, the attribute
// mask, what each `need` fetches, and searches active side by side.
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <map>

#include "tests/posix/layer_fixture.h"

// The cases every host layer meets alike.
#include "platform/services_cases.h"

namespace layer_test {
namespace {

using Names = std::vector<std::string>;

// ---------------------------------------------------------------- names

// Host names and the DOS names they are shown under.  The aliases follow the
// documented rule (the first character, seven base-32 digits of the top 35
// bits of the name's FNV-1a 64-bit hash, the extension's first three
// characters), worked out by hand, so they are the same on every machine.
struct NameCase {
  const char* host;  // name on the host
  const char* dos;   // name in the DOS view
};

const NameCase kNames[] = {
    {"readme.txt", "README.TXT"},
    {"Makefile", "MAKEFILE"},
    {"MiXed.Txt", "MIXED.TXT"},
    {"{a}~#$.(!)", "{A}~#$.(!)"},
    {"My Letter.docx", "MU4JUKN0.DOC"},
    {".bashrc", "BA7FHEB9"},
    {"two.dots.tar.gz", "TFOKGRLT.GZ"},
    {"report final.pdf", "R52OSQF1.PDF"},
    {"\xC3\x9Cn\xC3\xAF" "code.txt", "_FL747CA.TXT"},
    {"toolongname.c", "T5IS97V3.C"},
    {"x.", "X13OFK1T"},
    {"...", "_UVCJS5V"},
    // An alias is made from the name's NFC form: NFD e + U+0301 is the é of
    // the NFC name \xC3\xA9t\xC3\xA9.doc (_N5NB088.DOC), and the Kelvin sign
    // is K, though the name is no 8.3 name.
    {"e\xCC\x81te\xCC\x81.doc", "_N5NB088.DOC"},
    {"\xE2\x84\xAA.txt", "KLAR9506.TXT"},
};

TEST_F(Layer, HostNamesAreShownAsDosNames) {
  for (const NameCase& c : kNames) make_file(c.host, c.host);
  start_on_c();
  Names expected;
  for (const NameCase& c : kNames) expected.push_back(c.dos);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names("*.*", 0xFFFF), expected) << "sorted by DOS name, byte order";
  // Each name reaches exactly its own host entry.
  for (const NameCase& c : kNames) {
    int handle = dos_open_read(c.dos);
    ASSERT_GE(handle, 0) << c.dos;
    char buf[64] = {0};
    EXPECT_EQ(dos_read(handle, buf, sizeof buf - 1), static_cast<int>(strlen(c.host)));
    EXPECT_STREQ(buf, c.host) << c.dos;
    EXPECT_EQ(dos_close(handle), 0);
  }
}

// Serves every folder's entries in the reverse of the host's order, so that
// nothing may depend on the order in which the host lists them.
std::map<int, bool> reversed_done;
ssize_t reversed_getdents(int fd, void* buf, size_t count) {
  if (reversed_done[fd]) {
    reversed_done.erase(fd);
    return 0;
  }
  std::vector<std::vector<char>> records;
  static char chunk[1 << 16];
  for (ssize_t got; (got = getdents64(fd, chunk, sizeof chunk)) > 0;)
    for (ssize_t at = 0; at < got;) {
      auto* d = reinterpret_cast<struct dirent64*>(chunk + at);
      records.emplace_back(chunk + at, chunk + at + d->d_reclen);
      at += d->d_reclen;
    }
  size_t used = 0;
  for (auto r = records.rbegin(); r != records.rend(); ++r) {
    if (used + r->size() > count) return errno = EINVAL, -1;
    memcpy(static_cast<char*>(buf) + used, r->data(), r->size());
    used += r->size();
  }
  reversed_done[fd] = true;
  return static_cast<ssize_t>(used);
}

// What a DOS name is depends on its host name alone: a long name keeps its
// alias beside a name that once pushed it to another number, and an 8.3 name
// keeps its spelling beside its case twin, in whatever order the host lists
// the folder.
TEST_F(Layer, ADosNameDependsOnTheHostNameAlone) {
  make_dir("one");
  make_dir("two");
  for (const char* n : {"2.35.0.txt", "report.txt", "My Letter.docx"}) make_file(std::string("one/") + n, n);
  for (const char* n : {"REPORT.TXT", "2.3.10.txt", "My Letter.docx", "report.txt", "zeta.txt", "2.35.0.txt"})
    make_file(std::string("two/") + n, n);
  start_on_c();
  // DOS name -> the contents of what it opens, for every name shown.
  auto shown = [&](const char* folder) {
    std::vector<std::pair<std::string, std::string>> seen;
    EXPECT_EQ(dos_change_directory(folder), 0);
    for (const std::string& name : names("*.*", 0)) {
      int handle = dos_open_read(name.c_str());
      char buf[64] = {0};
      dos_read(handle, buf, sizeof buf - 1);
      dos_close(handle);
      seen.push_back({name, buf});
    }
    EXPECT_EQ(dos_change_directory(".."), 0);
    return seen;
  };
  using Seen = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(shown("ONE"), (Seen{{"2N753CAP.TXT", "2.35.0.txt"}, {"MU4JUKN0.DOC", "My Letter.docx"},
                                {"REPORT.TXT", "report.txt"}}));
  const Seen two = {{"25GG7BRB.TXT", "2.3.10.txt"}, {"2N753CAP.TXT", "2.35.0.txt"},
                    {"MU4JUKN0.DOC", "My Letter.docx"}, {"REPORT.TXT", "REPORT.TXT"},
                    {"REPORT.TXT", "REPORT.TXT"}, {"ZETA.TXT", "zeta.txt"}};
  EXPECT_EQ(shown("TWO"), two) << "twins are both listed; a read takes the first by host name";
  host.getdents64 = reversed_getdents;
  EXPECT_EQ(shown("TWO"), two) << "the host's listing order never shows";
}

// Entries that share a DOS name: case twins, long names that differ in
// letter case alone, an alias equal to another entry's 8.3 name, two long
// names whose hashes agree in the 35 bits the alias takes.  Each is listed
// under the name; nothing can be changed through it, and every entry stays
// as it was.
TEST_F(Layer, ASharedNameIsListedAndRefusesEveryChange) {
  const std::vector<std::vector<std::string>> groups = {{"A.TXT", "a.txt"},
                                                        {"Report Final.txt", "report final.txt"},
                                                        {"MU4JUKN0.DOC", "My Letter.docx"},
                                                        {"collide-19537.txt", "collide-307648.txt"}};
  const char* shared[] = {"A.TXT", "R11A1MF0.TXT", "MU4JUKN0.DOC", "CJ01PTI1.TXT"};
  for (const auto& group : groups)
    for (const std::string& n : group) make_file(n, n);
  make_dir("sub");
  make_dir("SUB");
  make_file("sub/in.txt");
  make_file("alone.txt");
  start_on_c();
  EXPECT_EQ(names("*.*", 0xFFFF), (Names{"A.TXT", "A.TXT", "ALONE.TXT", "CJ01PTI1.TXT", "CJ01PTI1.TXT",
                                         "MU4JUKN0.DOC", "MU4JUKN0.DOC", "R11A1MF0.TXT", "R11A1MF0.TXT", "SUB",
                                         "SUB"}));
  struct Change {
    const char* what;
    int (*apply)(const char* name);
  };
  const Change changes[] = {
      {"delete", [](const char* n) { return dos_delete(n); }},
      {"set attributes", [](const char* n) { return dos_set_attributes(n, DOS_READ_ONLY | DOS_SYSTEM); }},
      {"make writable", [](const char* n) { return dos_make_writable(n); }},
      {"rename from", [](const char* n) { return dos_rename(n, "NEW.TXT"); }},
      {"rename to", [](const char* n) { return dos_rename("ALONE.TXT", n); }},
      {"change directory", [](const char* n) { return dos_change_directory(n); }},
  };
  // Every entry of the tree: its path, contents, mode and stored attributes.
  auto snapshot = [&] {
    std::vector<std::string> all;
    for (auto& e : fs::recursive_directory_iterator(root_)) {
      std::string rel = fs::relative(e.path(), root_).string();
      all.push_back(rel + " " + (e.is_directory() ? "" : read_file(rel)) + " " +
                    std::to_string(mode_of(rel)) + " " + stored(rel));
    }
    std::sort(all.begin(), all.end());
    return all;
  };
  const auto before = snapshot();
  for (const Change& c : changes) {
    for (const char* name : shared) EXPECT_NE(c.apply(name), 0) << c.what << " " << name;
    EXPECT_NE(c.apply("SUB"), 0) << c.what << " SUB";
    EXPECT_EQ(snapshot(), before) << c.what;
  }
  DosFind f;
  EXPECT_NE(dos_find_first("SUB\\*.*", 0xFFFF, &f), 0) << "nor is it a way through";
  EXPECT_EQ(current_directory(), "C:\\");
  // The dialogue's one look at a shared name: a single-name search gives
  // the first entry under it.
  ASSERT_EQ(dos_find_first("A.TXT", 0xFFFF, &f), 0);
  EXPECT_STREQ(f.name, "A.TXT");
}

// Every name the search shows can be passed back: find, attributes, change
// directory, delete; each reaches the host entry it was shown for.
TEST_F(Layer, EveryShownNameRoundTrips) {
  for (const NameCase& c : kNames) make_file(c.host, c.host);
  make_dir("Work Files");
  make_file("Work Files/inside", "inside");
  start_on_c();
  ASSERT_EQ(dos_change_directory("WDR12IEJ"), 0);
  EXPECT_EQ(current_directory(), "C:\\WDR12IEJ");
  EXPECT_EQ(names("*.*", 0), Names{"INSIDE"});
  ASSERT_EQ(dos_change_directory("\\"), 0);
  for (const NameCase& c : kNames) {
    EXPECT_EQ(names(c.dos, 0xFFFF), Names{c.dos});
    uint8_t attrib = 0;
    ASSERT_EQ(dos_get_attributes(c.dos, &attrib), 0) << c.dos;
    EXPECT_EQ(dos_set_attributes(c.dos, attrib | DOS_SYSTEM), 0) << c.dos;
    EXPECT_EQ(stored(c.host), c.host[0] == '.' ? "0x26" : "0x24") << c.host;
  }
  // Deleting as the dialogue does, while the folder's search is live.
  std::map<std::string, std::string> host_of;
  for (const NameCase& c : kNames) host_of[c.dos] = c.host;
  DosFind f;
  for (int r = dos_find_first("*.*", 0xFFFF, &f, FIND_NAMES); r == 0; r = dos_find_next(&f)) {
    if (f.attrib & DOS_DIRECTORY) continue;
    ASSERT_EQ(dos_delete(f.name), 0) << f.name;
    EXPECT_FALSE(fs::exists(at(host_of[f.name]))) << f.name;
  }
  // The deletes took one entry each and renamed nothing.
  EXPECT_EQ(names("*.*", 0xFFFF), Names{"WDR12IEJ"});
}

TEST_F(Layer, DeletingKeepsTheOtherNamesOfTheFolder) {
  make_file("My Letter.docx", "doc");
  make_file("report final.pdf", "pdf");
  start_on_c();
  DosFind f;
  ASSERT_EQ(dos_find_first("*.*", 0xFFFF, &f, FIND_NAMES), 0);
  ASSERT_STREQ(f.name, "MU4JUKN0.DOC");
  ASSERT_EQ(dos_delete(f.name), 0);
  ASSERT_EQ(dos_find_next(&f), 0);
  ASSERT_STREQ(f.name, "R52OSQF1.PDF") << "the search goes on with the names it showed";
  int handle = dos_open_read(f.name);
  char buf[4] = {0};
  EXPECT_EQ(dos_read(handle, buf, 3), 3);
  EXPECT_STREQ(buf, "pdf");
  dos_close(handle);
  EXPECT_NE(dos_find_next(&f), 0);
}

// ---------------------------------------------------------------- what lies behind a DOS name

// The cases every layer meets alike, and those of names only Linux holds.
TEST_F(Layer, TheHostNameIsToldWhenTheDosNameTellsLess) {
  struct HostNameCase {
    std::string host;     // name on the host
    const char* dos;      // what the listing shows
    int result;           // dos_host_name's result
    const char* shown;    // the host name as the console gets it
  };
  const HostNameCase cases[] = {
      {"ctrl\x01\x1b[2Jx\x7f", "CROD8NON", 1, "ctrl\\x01\\x1B[2Jx\\x7F"},
      {"bad\xff\xfeutf8 \xC2\x9B \xE0\x80\xAF \xED\xA0\x80 \xC3", "B6KD830T", 1,
       "bad\\xFF\\xFEutf8 \\xC2\\x9B \\xE0\\x80\\xAF \\xED\\xA0\\x80 \\xC3"},
      {"back\\slash", "BQQ4TVUF", 1, "back\\\\slash"},
      {"TWIN.TXT", "TWIN.TXT", DOS_HOST_NAME_SHARED, "TWIN.TXT"},  // its case twin below shares the name
  };
  for (const services_cases::HostNameCase& c : services_cases::kHostNames) make_file(c.host, c.host);
  for (const HostNameCase& c : cases) make_file(c.host, c.host);
  make_file("twin.txt");
  start_on_c();
  for (const services_cases::HostNameCase& c : services_cases::kHostNames) {
    char out[64];
    EXPECT_EQ(dos_host_name(c.dos, out, sizeof out), c.result) << c.dos;
    EXPECT_STREQ(out, c.host) << c.dos;
  }
  for (const HostNameCase& c : cases) {
    char out[64];
    EXPECT_EQ(dos_host_name(c.dos, out, sizeof out), c.result) << c.dos;
    EXPECT_STREQ(out, c.shown) << c.dos;
  }
  char out[8];
  EXPECT_EQ(dos_host_name("CROD8NON", out, sizeof out), 1);
  EXPECT_STREQ(out, "ctrl") << "cut before an escape that does not fit whole";
  EXPECT_EQ(dos_host_name("NONE.TXT", out, sizeof out), -1);
  EXPECT_STREQ(out, "");
}

// The host forms the selection matches beside what a search delivers: an
// entry's host name where it tells more than its DOS name, the current
// directory's host path with the host name of each folder shown under an
// alias (one holding a backslash keeps its DOS name), each in its NFC
// form; and the dialogue's line, which gives the host path from the root
// below such a folder.
TEST_F(Layer, TheHostFormsOfAPathAndOfTheEntriesFound) {
  make_dir("Downloads");
  make_dir("Downloads/back\\slash");
  make_dir("Downloads/Cafe\xCC\x81");  // NFD
  for (const char* name : {"setup-tool-2.4.deb", "README.TXT", "twin.txt", "TWIN.TXT", "cafe\xCC\x81.txt"})
    make_file(std::string("Downloads/") + name);
  start_on_c();
  const char* root = "C:\\";
  EXPECT_EQ(dos_host_path(root), root) << "no folder on the way";
  ASSERT_EQ(dos_change_directory("DDO41G7R"), 0);
  EXPECT_STREQ(dos_host_path("C:\\DDO41G7R\\"), "C:\\Downloads\\");

  std::vector<std::pair<std::string, std::string>> found;  // DOS name, host form ("=" for the DOS name itself)
  DosFind f;
  for (int status = dos_find_first("*.*", 0xFFFF, &f, FIND_NAMES); status == 0; status = dos_find_next(&f)) {
    const char* host_name = dos_found_host_name(&f);
    found.push_back({f.name, host_name == f.name ? "=" : host_name});
  }
  using Found = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(found, (Found{{".", "="}, {"..", "="}, {"BQQ4TVUF", "back\\slash"}, {"C93K84EM", "Caf\xC3\xA9"},
                          {"CR96DD45.TXT", "caf\xC3\xA9.txt"}, {"README.TXT", "="},
                          {"S2JVEVIR.DEB", "setup-tool-2.4.deb"}, {"TWIN.TXT", "TWIN.TXT"},
                          {"TWIN.TXT", "twin.txt"}}));

  struct LineCase {
    const char* dos;
    const char* host;   // the host name the walk found, or nullptr
    int size;           // room for the line
    const char* shown;  // what the line gives
    int result = 1;     // dos_host_name's result
  };
  const LineCase lines[] = {
      {"S2JVEVIR.DEB", nullptr, 64, "Downloads/setup-tool-2.4.deb"},
      {"README.TXT", nullptr, 64, "Downloads/README.TXT"},
      {"TWIN.TXT", "twin.txt", 64, "Downloads/twin.txt", DOS_HOST_NAME_SHARED},
      {"TWIN.TXT", nullptr, 64, "Downloads/TWIN.TXT", DOS_HOST_NAME_SHARED},
      {"CR96DD45.TXT", "caf\xC3\xA9.txt", 64, "Downloads/cafe\xCC\x81.txt"},
      {"S2JVEVIR.DEB", nullptr, 24, ".../setup-tool-2.4.deb"},
      {"S2JVEVIR.DEB", nullptr, 12, "setup-tool-"},
  };
  for (const LineCase& c : lines) {
    char out[64];
    EXPECT_EQ(dos_host_name(c.dos, out, c.size, c.host), c.result) << c.dos;
    EXPECT_STREQ(out, c.shown) << c.dos << " in " << c.size;
  }

  ASSERT_EQ(dos_change_directory("BQQ4TVUF"), 0);
  EXPECT_STREQ(dos_host_path("C:\\DDO41G7R\\BQQ4TVUF\\"), "C:\\Downloads\\BQQ4TVUF\\");
  ASSERT_EQ(dos_change_directory("\\DDO41G7R\\C93K84EM"), 0);
  EXPECT_STREQ(dos_host_path("C:\\DDO41G7R\\C93K84EM\\"), "C:\\Downloads\\Caf\xC3\xA9\\");
}

// ---------------------------------------------------------------- what is shown

// A link to a folder is shown as that folder and entered; a link to a file
// is a file of its own, whose delete takes the link and not its target; a
// link that leads nowhere is shown as such, for the walk to pass over.
// Pipes and sockets are not shown.
TEST_F(Layer, LinksAreWhatTheyLeadToAndSpecialFilesAreNotShown) {
  make_dir("target");
  make_file("target/kept.txt", "kept");
  ASSERT_EQ(symlink(at("target").c_str(), at("dirlink").c_str()), 0);
  ASSERT_EQ(symlink("target/kept.txt", at("filelink").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", at("dangling").c_str()), 0);
  ASSERT_EQ(mkfifo(at("pipe").c_str(), 0644), 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  struct sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  std::string sock_path = at("sock");
  if (sock_path.size() < sizeof addr.sun_path) {
    memcpy(addr.sun_path, sock_path.c_str(), sock_path.size() + 1);
    ASSERT_EQ(bind(sock, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr), 0);
  }
  start_on_c();
  EXPECT_EQ(search("*.*", 0xFFFF), (std::vector<Found>{{"DANGLING", DOS_ARCHIVE | DOS_LINK_TO_NOTHING},
                                                       {"DIRLINK", DOS_DIRECTORY},
                                                       {"FILELINK", DOS_ARCHIVE},
                                                       {"TARGET", DOS_DIRECTORY}}));
  EXPECT_EQ(names("*.*", 0, FIND_NAMES), (Names{"DANGLING", "FILELINK"}));
  EXPECT_EQ(names("*.*", 0x10, FIND_SUBDIRS), (Names{"DIRLINK", "TARGET"}));
  EXPECT_NE(dos_delete("DIRLINK"), 0) << "a folder";
  ASSERT_EQ(dos_change_directory("DIRLINK"), 0);
  EXPECT_EQ(current_directory(), "C:\\DIRLINK");
  EXPECT_EQ(names("*.*", 0), Names{"KEPT.TXT"});
  ASSERT_EQ(dos_change_directory(".."), 0);
  EXPECT_EQ(current_directory(), "C:\\");
  EXPECT_EQ(dos_delete("FILELINK"), 0);
  EXPECT_EQ(dos_delete("DANGLING"), 0);
  EXPECT_EQ(read_file("target/kept.txt"), "kept") << "the link went, not its target";
  EXPECT_TRUE(fs::is_symlink(at("dirlink")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(at("filelink"))));
  close(sock);
}

// A folder that is there but is not entered says why: a name that stands
// for case twins or for a folder and a file, a link to a folder on the way
// to it, a second way to a folder the drive entered by another path (the
// first way is the one taken), and a link or a real folder that the host
// swapped while the search that showed it runs.
struct NotEnteredCase {
  const char* label;
  std::vector<std::string> steps;  // folders entered first, from the root, in turn
  const char* name;                // the folder of the last one then entered
  int status;
};
void PrintTo(const NotEnteredCase& c, std::ostream* os) { *os << c.label; }

class NotEntered : public Layer, public ::testing::WithParamInterface<NotEnteredCase> {};

TEST_P(NotEntered, SaysWhy) {
  const NotEnteredCase& c = GetParam();
  for (const char* folder : {"Photos", "photos", "data", "real/sub", "swapped", "other"}) make_dir(folder);
  make_file("DATA");
  for (const auto& [target, link] : std::vector<std::pair<std::string, std::string>>{
           {".", "real/loop"}, {"..", "real/up"}, {"../..", "real/sub/root"}, {"real", "again"}, {"real", "linked"},
           {"real", "turns"}})
    ASSERT_EQ(symlink(target.c_str(), at(link).c_str()), 0);
  start_on_c();
  for (const std::string& step : c.steps) ASSERT_EQ(dos_change_directory(step.c_str()), 0) << step;
  // The search that shows the folder runs, as the walk's does while it enters.
  DosFind f;
  ASSERT_EQ(dos_find_first("*.*", DOS_DIRECTORY, &f, FIND_SUBDIRS), 0);
  if (std::string(c.name) == "TURNS") {
    ASSERT_EQ(unlink(at("turns").c_str()), 0);
    ASSERT_EQ(symlink("other", at("turns").c_str()), 0);
  }
  if (std::string(c.name) == "SWAPPED") {
    ASSERT_EQ(rename(at("swapped").c_str(), at("swapped.old").c_str()), 0);
    ASSERT_EQ(symlink("swapped.old", at("swapped").c_str()), 0);
  }
  EXPECT_EQ(dos_change_directory(c.name), c.status);
  dos_find_close(&f);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, NotEntered,
    ::testing::Values(NotEnteredCase{"case_twins", {}, "PHOTOS", DOS_CASE_TWINS},
                      NotEnteredCase{"a_folder_beside_a_file", {}, "DATA", DOS_NAME_CLASH},
                      NotEnteredCase{"a_link_to_itself", {"REAL"}, "LOOP", DOS_LINK_LOOP},
                      NotEnteredCase{"a_link_to_its_parent", {"REAL"}, "UP", DOS_LINK_LOOP},
                      NotEnteredCase{"a_link_to_the_root", {"REAL", "SUB"}, "ROOT", DOS_LINK_LOOP},
                      NotEnteredCase{"a_second_way", {"REAL", "\\"}, "AGAIN", DOS_SECOND_WAY},
                      NotEnteredCase{"the_real_folder_after_a_link", {"LINKED", "\\"}, "REAL", DOS_SECOND_WAY},
                      NotEnteredCase{"the_same_way_again", {"LINKED", "\\"}, "LINKED", 0},
                      NotEnteredCase{"a_link_turned_elsewhere", {}, "TURNS", DOS_ERR_PATH_NOT_FOUND},
                      NotEnteredCase{"a_folder_swapped_for_a_link", {}, "SWAPPED", DOS_ERR_PATH_NOT_FOUND}),
    [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------- the mask

class Mask : public Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    make_file("plain.txt");
    make_file("ro.txt");
    chmod(at("ro.txt").c_str(), 0444);
    make_file(".dotfile");
    make_file("hid.txt");
    set_stored("hid.txt", "0x22");
    make_file("sys.txt");
    set_stored("sys.txt", "0x4");
    make_dir("sub");
    make_dir(".dotdir");
    make_dir("hsub");
    set_stored("hsub", "0x12");
    make_dir("ssub");
    set_stored("ssub", "0x14");
    start_on_c();
  }
};

struct MaskCase {
  uint16_t mask;     // attribute mask of the search
  Names at_root;     // what the root shows
};

TEST_F(Mask, ChoosesEntriesAsDosDoes) {
  const MaskCase cases[] = {
      {0x00, {"PLAIN.TXT", "RO.TXT"}},
      {0x01, {"PLAIN.TXT", "RO.TXT"}},
      {0x20, {"PLAIN.TXT", "RO.TXT"}},
      {0x02, {"DP36GDT8", "HID.TXT", "PLAIN.TXT", "RO.TXT"}},
      {0x04, {"PLAIN.TXT", "RO.TXT", "SYS.TXT"}},
      {0x06, {"DP36GDT8", "HID.TXT", "PLAIN.TXT", "RO.TXT", "SYS.TXT"}},
      {0x10, {"PLAIN.TXT", "RO.TXT", "SUB"}},
      {0x12, {"DHEE533I", "DP36GDT8", "HID.TXT", "HSUB", "PLAIN.TXT", "RO.TXT", "SUB"}},
      {0xFFFF, {"DHEE533I", "DP36GDT8", "HID.TXT", "HSUB", "PLAIN.TXT", "RO.TXT", "SSUB", "SUB", "SYS.TXT"}},
  };
  for (const MaskCase& c : cases) {
    EXPECT_EQ(names("*.*", c.mask), c.at_root) << "mask " << c.mask;
    EXPECT_EQ(names("*.*", c.mask, FIND_NAMES), c.at_root) << "names only, mask " << c.mask;
    Names subdirs;
    for (const Found& f : search("*.*", c.mask))
      if (f.attrib & DOS_DIRECTORY) subdirs.push_back(f.name);
    EXPECT_EQ(names("*.*", c.mask, FIND_SUBDIRS), subdirs) << "subdirectories, mask " << c.mask;
  }
}

TEST_F(Mask, DotEntriesComeInSubdirectoriesOnly) {
  EXPECT_EQ(names("*.*", 0x10, FIND_SUBDIRS), Names{"SUB"}) << "a root has no . and ..";
  ASSERT_EQ(dos_change_directory("SUB"), 0);
  make_file("sub/f.txt");
  EXPECT_EQ(search("*.*", 0x10), (std::vector<Found>{{".", DOS_DIRECTORY}, {"..", DOS_DIRECTORY}, {"F.TXT", DOS_ARCHIVE}}));
  EXPECT_EQ(names("*.*", 0x00), Names{"F.TXT"});
  EXPECT_EQ(names("*.*", 0x10, FIND_SUBDIRS), (Names{".", ".."}));
}

TEST_F(Mask, FullRecordsCarryTheAttributes) {
  std::map<std::string, uint8_t> attrib;
  for (const Found& f : search("*.*", 0xFFFF)) attrib[f.name] = f.attrib;
  EXPECT_EQ(attrib["PLAIN.TXT"], DOS_ARCHIVE);
  EXPECT_EQ(attrib["RO.TXT"], DOS_ARCHIVE | DOS_READ_ONLY);
  EXPECT_EQ(attrib["DP36GDT8"], DOS_ARCHIVE | DOS_HIDDEN) << ".dotfile";
  EXPECT_EQ(attrib["HID.TXT"], DOS_ARCHIVE | DOS_HIDDEN);
  EXPECT_EQ(attrib["SYS.TXT"], DOS_SYSTEM) << "stored attributes without the archive bit";
  EXPECT_EQ(attrib["SUB"], DOS_DIRECTORY);
  EXPECT_EQ(attrib["DHEE533I"], DOS_DIRECTORY | DOS_HIDDEN) << ".dotdir";
  EXPECT_EQ(attrib["HSUB"], DOS_DIRECTORY | DOS_HIDDEN);
  EXPECT_EQ(attrib["SSUB"], DOS_DIRECTORY | DOS_SYSTEM);
  // Names only: the directory bit and nothing else.
  for (const Found& f : search("*.*", 0xFFFF, FIND_NAMES))
    EXPECT_EQ(f.attrib, attrib[f.name] & DOS_DIRECTORY) << f.name;
}

// ---------------------------------------------------------------- patterns and single names

TEST_F(Layer, PatternsAndSingleNames) {
  for (const char* n : {"a.txt", "b.txt", "c.doc", "noext", "ab.txt"}) make_file(n);
  make_dir("sub");
  make_file("sub/inner.txt");
  start_on_c();
  EXPECT_EQ(names("*.TXT", 0), (Names{"A.TXT", "AB.TXT", "B.TXT"}));
  EXPECT_EQ(names("?.TXT", 0), (Names{"A.TXT", "B.TXT"}));
  EXPECT_EQ(names("A*.*", 0), (Names{"A.TXT", "AB.TXT"}));
  EXPECT_EQ(names("*", 0), Names{"NOEXT"});
  EXPECT_EQ(names("c.doc", 0), Names{"C.DOC"});
  EXPECT_EQ(names("SUB\\*.*", 0), Names{"INNER.TXT"});
  EXPECT_EQ(names("C:\\SUB\\INNER.TXT", 0), Names{"INNER.TXT"});
  EXPECT_TRUE(names("MISSING.TXT", 0xFFFF).empty());
  EXPECT_TRUE(names("TOOLONGNAME.TXT", 0xFFFF).empty());
  EXPECT_TRUE(names("SUB", 0).empty()) << "a folder needs the directory bit";
  EXPECT_EQ(names("SUB", 0x10), Names{"SUB"});
}

TEST_F(Layer, AHostPathNamesOneFile) {
  make_file("twinlst", std::string(1000, 'x'));
  struct timespec times[2] = {{0, UTIME_OMIT}, {946684800 + 3600, 0}};  // 2000-01-01 01:00 UTC
  ASSERT_EQ(utimensat(AT_FDCWD, at("twinlst").c_str(), times, 0), 0);
  setenv("TZ", "UTC0", 1);
  tzset();
  start_on_c();
  DosFind f;
  ASSERT_EQ(dos_find_first(at("twinlst").c_str(), 0xFFFF, &f), 0);
  EXPECT_STREQ(f.name, "TWINLST");
  EXPECT_EQ(f.size, 1000u);
  EXPECT_EQ(f.date, (20 << 9) | (1 << 5) | 1);
  EXPECT_EQ(f.time, 1 << 11);
  EXPECT_NE(dos_find_next(&f), 0);
  EXPECT_NE(dos_find_first(at("missing").c_str(), 0xFFFF, &f), 0);
}

// ---------------------------------------------------------------- dates and sizes

TEST_F(Layer, DatesArePackedAndClamped) {
  setenv("TZ", "UTC0", 1);
  tzset();
  for (const services_cases::DateCase& c : services_cases::kDates) {
    make_file(c.name);
    struct tm when = {};
    when.tm_year = c.year - 1900;
    when.tm_mon = c.month - 1;
    when.tm_mday = c.day;
    when.tm_hour = c.hour;
    when.tm_min = c.minute;
    when.tm_sec = c.second;
    struct timespec times[2] = {{0, UTIME_OMIT}, {timegm(&when), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, at(c.name).c_str(), times, 0), 0);
  }
  start_on_c();
  for (const services_cases::DateCase& c : services_cases::kDates) {
    DosFind f;
    std::string dos = c.name;
    for (char& ch : dos) ch = static_cast<char>(toupper(ch));
    ASSERT_EQ(dos_find_first(dos.c_str(), 0, &f), 0) << c.name;
    EXPECT_EQ(f.date, c.date) << c.name;
    EXPECT_EQ(f.time, c.time) << c.name;
  }
}

struct tm* no_local_time(const time_t*, struct tm*) {
  errno = EOVERFLOW;
  return nullptr;
}

TEST_F(Layer, ATimeWithoutALocalTimeIsTheFirstDosDate) {
  make_file("when");
  start_on_c();
  host.localtime = no_local_time;
  DosFind f;
  ASSERT_EQ(dos_find_first("WHEN", 0, &f), 0);
  EXPECT_EQ(f.date, (1 << 5) | 1) << "1 January 1980";
  EXPECT_EQ(f.time, 0);
}

TEST_F(Layer, SizesAreClampedTo32Bits) {
  make_file("big");
  ASSERT_EQ(truncate(at("big").c_str(), 5ll << 30), 0);
  start_on_c();
  DosFind f;
  ASSERT_EQ(dos_find_first("BIG", 0, &f), 0);
  EXPECT_EQ(f.size, 0xFFFFFFFFu);
  int handle = dos_open_read("BIG");
  EXPECT_EQ(dos_file_length(handle), INT32_MAX);
  dos_close(handle);
}

// ---------------------------------------------------------------- searches side by side

TEST_F(Layer, SearchesLiveSideBySide) {
  for (const char* n : {"a", "b", "c"}) make_dir(n);
  for (const char* n : {"a/1", "a/2", "b/3", "c/4", "c/5"}) make_file(n);
  start_on_c();
  // The walk's pattern: one search per level, each going on after the
  // levels below it have run theirs.
  std::vector<std::string> seen;
  DosFind outer;
  for (int r = dos_find_first("*.*", 0x10, &outer, FIND_SUBDIRS); r == 0; r = dos_find_next(&outer)) {
    ASSERT_EQ(dos_change_directory(outer.name), 0);
    DosFind inner;
    for (int q = dos_find_first("*.*", 0, &inner, FIND_NAMES); q == 0; q = dos_find_next(&inner))
      seen.push_back(std::string(outer.name) + "\\" + inner.name);
    ASSERT_EQ(dos_change_directory(".."), 0);
  }
  EXPECT_EQ(seen, (Names{"A\\1", "A\\2", "B\\3", "C\\4", "C\\5"}));
  // Two searches of different folders, interleaved; a closed one ends.
  DosFind x, y;
  ASSERT_EQ(dos_find_first("A\\*.*", 0, &x), 0);
  ASSERT_EQ(dos_find_first("C\\*.*", 0, &y), 0);
  EXPECT_STREQ(x.name, "1");
  EXPECT_STREQ(y.name, "4");
  ASSERT_EQ(dos_find_next(&x), 0);
  ASSERT_EQ(dos_find_next(&y), 0);
  EXPECT_STREQ(x.name, "2");
  EXPECT_STREQ(y.name, "5");
  dos_find_close(&x);
  EXPECT_NE(dos_find_next(&x), 0);
  EXPECT_NE(dos_find_next(&y), 0);
  dos_find_close(&y);  // after its end: harmless
}

TEST_F(Layer, LaterSearchesSeeChangesMadeThroughTheLayer) {
  make_file("old.txt");
  start_on_c();
  EXPECT_EQ(names("*.*", 0), Names{"OLD.TXT"});
  int handle = dos_create("NEW.TXT");
  ASSERT_GE(handle, 0);
  dos_close(handle);
  EXPECT_EQ(names("*.*", 0), (Names{"NEW.TXT", "OLD.TXT"}));
  ASSERT_EQ(dos_rename("OLD.TXT", "RENAMED.TXT"), 0);
  EXPECT_EQ(names("*.*", 0), (Names{"NEW.TXT", "RENAMED.TXT"}));
  ASSERT_EQ(dos_set_attributes("NEW.TXT", DOS_HIDDEN), 0);
  EXPECT_EQ(names("*.*", 0), Names{"RENAMED.TXT"});
  ASSERT_EQ(dos_delete("RENAMED.TXT"), 0);
  EXPECT_TRUE(names("*.*", 0).empty());
}

// Counts the host calls a search makes.
struct CallCount {
  int listings, stats, xattrs;
};
CallCount calls;
HostCalls real;
ssize_t counted_getdents(int fd, void* buf, size_t count) {
  ssize_t got = real.getdents64(fd, buf, count);
  if (got > 0) calls.listings++;
  return got;
}
int counted_fstatat(int dirfd, const char* path, struct stat* st, int flags) {
  calls.stats++;
  return real.fstatat(dirfd, path, st, flags);
}
ssize_t counted_getxattr(int dirfd, const char* path, const char* name, void* value, size_t size) {
  calls.xattrs++;
  return real.getxattrat(dirfd, path, name, value, size);
}

TEST_F(Layer, NamesOnlyCostsOneListingPerFolder) {
  make_dir("sub");
  for (int i = 0; i < 50; i++) make_file("sub/f" + std::to_string(i));
  for (int i = 0; i < 5; i++) make_dir("sub/d" + std::to_string(i));
  make_dir("sub/.hidden");
  start_on_c();
  ASSERT_EQ(dos_change_directory("SUB"), 0);
  real = host;
  host.getdents64 = counted_getdents;
  host.fstatat = counted_fstatat;
  host.getxattrat = counted_getxattr;
  calls = {};
  EXPECT_EQ(names("*.*", 0xFFFF, FIND_NAMES).size(), 58u);
  EXPECT_EQ(names("*.*", 0x10, FIND_SUBDIRS).size(), 7u) << ". .. and d0-d4";
  EXPECT_EQ(calls.listings, 1) << "both searches from one read of the folder";
  EXPECT_EQ(calls.stats, 0);
  EXPECT_EQ(calls.xattrs, 5) << "only the subdirectories' hidden and system bits";
}

}  // namespace
}  // namespace layer_test

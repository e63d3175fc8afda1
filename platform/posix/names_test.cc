// The name rule (platform/names.h), which the Linux and the Windows
// layers name their entries by, against the shared table of names
// (platform/names_cases.h), and the Linux layer's searches against the
// same table; the Windows layer's tests hold its searches to the table
// too, so that both layers show every name under one DOS name.
#include "platform/names.h"

#include <strings.h>

#include <cstring>

#include "platform/names_cases.h"
#include "platform/posix/listing.h"
#include "tests/posix/layer_fixture.h"

namespace layer_test {
namespace {

TEST(NameRule, GivesEachHostNameItsDosName) {
  for (const name_cases::NameCase& c : name_cases::kNames) {
    char out[NAME_RULE_83_SIZE];
    bool kept = name_rule_dos_name(c.host, strlen(c.host), out, nfc_form_into);
    EXPECT_STREQ(out, c.dos) << c.host;
    EXPECT_EQ(kept, strcasecmp(c.host, c.dos) == 0) << c.host << ": an alias only where the name is no 8.3 name";
  }
  EXPECT_TRUE(name_rule_is_83("README.TXT"));
  EXPECT_FALSE(name_rule_is_83("readme.txt")) << "upper case as it stands";
  EXPECT_FALSE(name_rule_is_83("A.B.C"));
}

// Names that Windows and a FAT disk take for one differ in letter case
// alone: each group has one alias, whatever case and normal form its names
// are written in; simple folding keeps `ß`, so `Straße` and `STRASSE`
// stay two names, as Windows has them.
TEST(NameRule, NamesThatDifferInCaseAloneShareTheAlias) {
  struct Group {
    const char* names[3];
    const char* dos;
  };
  const Group groups[] = {
      {{"Report Final.txt", "report final.txt", "REPORT FINAL.TXT"}, "R11A1MF0.TXT"},
      {{"Caf\xC3\xA9 Cr\xC3\xA8me.txt", "CAFE\xCC\x81 CRE\xCC\x80ME.TXT", "caf\xC3\xA9 cr\xC3\xA8me.txt"},
       "C8L89ULK.TXT"},
      {{"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91\xCE\xA3.txt",  // capital sigma at the end
        "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1\xCF\x82.txt",  // final sigma
        "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1\xCF\x83.txt"},
       "_86MEL54.TXT"},
      {{"Stra\xC3\x9F" "e.txt", "stra\xC3\x9F" "e.txt", "STRA\xC3\x9F" "E.TXT"}, "S77E7TSB.TXT"},
  };
  for (const Group& g : groups)
    for (const char* name : g.names) {
      char out[NAME_RULE_83_SIZE];
      EXPECT_FALSE(name_rule_dos_name(name, strlen(name), out, nfc_form_into)) << name;
      EXPECT_STREQ(out, g.dos) << name;
    }
  char out[NAME_RULE_83_SIZE];
  EXPECT_TRUE(name_rule_dos_name("STRASSE.txt", 11, out, nfc_form_into));
  EXPECT_STREQ(out, "STRASSE.TXT");
}

TEST_F(Layer, TheLinuxLayerShowsTheSameNamesAsTheRule) {
  for (const name_cases::NameCase& c : name_cases::kNames) make_file(c.host);
  start_on_c();
  for (const name_cases::NameCase& c : name_cases::kNames) {
    DosFind f;
    ASSERT_EQ(dos_find_first(c.dos, DOS_EVERY_ENTRY, &f), 0) << c.host;
    EXPECT_STREQ(f.name, c.dos);
    dos_find_close(&f);
  }
}

}  // namespace
}  // namespace layer_test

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

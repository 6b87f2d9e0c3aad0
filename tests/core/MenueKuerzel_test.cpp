// Access keys of menu entries: one per caption, none twice in a menu, kept when a caption
// brings its own, and as many captions served as their letters allow.
#include <gtest/gtest.h>

#include "MenueKuerzel.h"

namespace {

struct Fall {
  const char* was;
  QStringList texte;
  QStringList erwartet;
};

class KuerzelVergebenTest : public ::testing::TestWithParam<Fall> {};

TEST_P(KuerzelVergebenTest, GibtJedemEintragSeinenBuchstaben) {
  const Fall& f = GetParam();
  const QStringList r = core::KuerzelVergeben(f.texte);
  EXPECT_EQ(r, f.erwartet);
  // Applied again (after an entry was added, say) nothing changes.
  EXPECT_EQ(core::KuerzelVergeben(r), r);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, KuerzelVergebenTest,
    ::testing::Values(
        Fall{"first free letter", {"Datei", "Drucken", "Beenden"}, {"&Datei", "D&rucken", "&Beenden"}},
        Fall{"case does not count", {"Alpha", "apfel", "Ast"}, {"&Alpha", "a&pfel", "A&st"}},
        Fall{"a key of its own is kept", {"Datei", "&Drucken"}, {"D&atei", "&Drucken"}},
        Fall{"the same key twice: the first keeps it", {"&Ja", "&Jetzt"}, {"&Ja", "J&etzt"}},
        Fall{"blanks, dots and signs are no keys", {"... 1 + x"}, {"... 1 + &x"}},
        Fall{"digits when no letter is left", {"A", "A1"}, {"&A", "A&1"}},
        Fall{"an earlier caption moves on for a later one", {"ab", "a"}, {"a&b", "&a"}},
        Fall{"a longer chain moves", {"abc", "ab", "a"}, {"ab&c", "a&b", "&a"}},
        Fall{"none of its own left: one in brackets", {"Ab", "ab", "b"}, {"&Ab", "a&b", "b (&C)"}},
        Fall{"the one in brackets is kept", {"b (&C)", "Co"}, {"b (&C)", "C&o"}},
        Fall{"a literal ampersand stays one", {"A && B", "&& Co"}, {"&A && B", "&& &Co"}},
        Fall{"a trailing ampersand is a literal one", {"Fertig &"}, {"&Fertig &&"}},
        Fall{"letters beyond ASCII", {"Ändern", "Aus"}, {"&Ändern", "&Aus"}},
        Fall{"empty captions stay empty", {"", "Neu"}, {"", "&Neu"}},
        Fall{"no letters at all", {"...", "1"}, {"... (&A)", "&1"}}),
    [](const ::testing::TestParamInfo<Fall>& info) { return "Fall" + std::to_string(info.index); });

TEST(MenueKuerzel, EntfernenUndLesen) {
  EXPECT_EQ(core::KuerzelEntfernen("&Datei"), "Datei");
  EXPECT_EQ(core::KuerzelEntfernen("A && &B"), "A & B");
  EXPECT_EQ(core::KuerzelEntfernen("Ohne"), "Ohne");
  EXPECT_EQ(core::KuerzelEntfernen("Misura tempo (&B)"), "Misura tempo");
  EXPECT_EQ(core::Kuerzel("D&rucken"), QChar(u'r'));
  EXPECT_EQ(core::Kuerzel("&Ändern"), QChar(u'ä'));
  EXPECT_TRUE(core::Kuerzel("A && B").isNull());
}

}  // namespace

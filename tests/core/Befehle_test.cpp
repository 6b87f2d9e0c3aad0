#include "Befehle.h"

#include <gtest/gtest.h>

#include <QString>
#include <set>
#include <string>

#include "Sprachen.h"

using namespace core;

namespace {

struct PromptFall {
  const char* eingabe;
  WartungsBefehl erwartet;
};

class WartungsEingabe : public ::testing::TestWithParam<PromptFall> {};

TEST_P(WartungsEingabe, IsReadInUpperCaseAndComparedExactly) {
  EXPECT_EQ(WartungsBefehlErkennen(GetParam().eingabe), GetParam().erwartet) << GetParam().eingabe;
}

INSTANTIATE_TEST_SUITE_P(
    Tabelle, WartungsEingabe,
    ::testing::Values(
        PromptFall{"FULLDEBUG", WartungsBefehl::FullDebug},
        PromptFall{"fulldebug", WartungsBefehl::FullDebug},
        PromptFall{"FullDebug", WartungsBefehl::FullDebug}, PromptFall{"mpi", WartungsBefehl::Mpi},
        PromptFall{"LOG", WartungsBefehl::Log}, PromptFall{" LOG", WartungsBefehl::Unbekannt},
        PromptFall{"LOG ", WartungsBefehl::Unbekannt}, PromptFall{"export", WartungsBefehl::Export},
        PromptFall{"traceon", WartungsBefehl::TraceEin}, PromptFall{"TraceOff", WartungsBefehl::TraceAus},
        PromptFall{"TRACE", WartungsBefehl::Unbekannt}, PromptFall{"diag", WartungsBefehl::Diag},
        PromptFall{"h+", WartungsBefehl::HPlus}, PromptFall{"H+", WartungsBefehl::HPlus},
        PromptFall{"H", WartungsBefehl::Unbekannt}, PromptFall{"", WartungsBefehl::Unbekannt},
        PromptFall{"FULLDEBUGX", WartungsBefehl::Unbekannt}, PromptFall{"ﬂog", WartungsBefehl::Unbekannt},
        PromptFall{"MPI\n", WartungsBefehl::Unbekannt}));

struct HandbuchFall {
  int sprache;
  std::set<std::string> vorhanden;  // file names in the program folder
  const char* erwartet;             // the file chosen or the last one tried
  bool gefunden;
};

class Handbuch : public ::testing::TestWithParam<HandbuchFall> {};

TEST_P(Handbuch, LanguageFileThenFallback) {
  const auto& f = GetParam();
  std::vector<std::string> gefragt;
  auto wahl = HandbuchSuchen(f.sprache, "/prog/", [&](const std::string& p) {
    gefragt.push_back(p);
    std::string name = p.substr(6);
    // Found without regard to case: the real spelling comes back.
    for (const auto& v : f.vorhanden) {
      if (QString::fromStdString(v).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
        return "/prog/" + v;
    }
    return std::string();
  });
  EXPECT_EQ(wahl.pfad, std::string("/prog/") + f.erwartet);
  EXPECT_EQ(wahl.vorhanden, f.gefunden);
  EXPECT_LE(gefragt.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Tabelle, Handbuch,
    ::testing::Values(
        HandbuchFall{
            kDeutsch, {"Zantro-Analyzer-DE.PDF", "Zantro-Analyzer-EN.PDF"}, "Zantro-Analyzer-DE.PDF", true},
        // German never falls back to English.
        HandbuchFall{kDeutsch, {"Zantro-Analyzer-EN.PDF"}, "Zantro-Analyzer-DE.PDF", false},
        HandbuchFall{
            kItaliano, {"Zantro-Analyzer-IT.PDF", "Zantro-Analyzer-EN.PDF"}, "Zantro-Analyzer-IT.PDF", true},
        HandbuchFall{kItaliano, {"Zantro-Analyzer-EN.PDF"}, "Zantro-Analyzer-EN.PDF", true},
        HandbuchFall{kItaliano, {"Zantro-Analyzer-DE.PDF"}, "Zantro-Analyzer-EN.PDF", false},
        HandbuchFall{kFrancais, {"zantro-analyzer-fr.pdf"}, "zantro-analyzer-fr.pdf", true},
        HandbuchFall{kEspanol, {"Zantro-Analyzer-ES.PDF"}, "Zantro-Analyzer-ES.PDF", true},
        HandbuchFall{kEnglish, {}, "Zantro-Analyzer-EN.PDF", false},
        HandbuchFall{0, {"Zantro-Analyzer-EN.PDF"}, "Zantro-Analyzer-EN.PDF", true}));

TEST(FullDebug, SwitchesOnAndOff) {
  FullDebugSetzen(true);
  EXPECT_TRUE(FullDebugAktiv());
  FullDebugSetzen(false);
  EXPECT_FALSE(FullDebugAktiv());
}

}  // namespace

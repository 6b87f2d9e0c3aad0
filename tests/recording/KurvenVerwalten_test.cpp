// The manage-signals dialog's rules without widgets: the recording-mode line, the texts of the
// signal list, the notes file's name and the remembered page.
#include "KurvenVerwalten.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "FensterDaten.h"
#include "GraphClass.h"
#include "Sprachen.h"
#include "TestUmgebung.h"

namespace {

using namespace aufzeichnung;

class KurvenVerwaltenTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    ordner = umgebung.Pfad("Projekt/Fenster 1/");
    std::filesystem::create_directories(ordner);
    crv = ordner + "Kurvenfenster.crv";
  }
  std::string ordner, crv;
};

TEST_F(KurvenVerwaltenTest, RecordingModeLine) {
  const std::string texte = umgebung.Pfad("Modus.dat");
  testhilfe::DateiSchreiben(texte,
                            "1663=Kind:\r\n1664=cycle permanent\r\n1665=cycle dynamic\r\n1666=scan\r\n");
  ASSERT_TRUE(core::SprachDateiLesen(texte));
  const std::string kopf = core::SprachText(1663) + "   ";
  const struct {
    const char* wert;
    std::string zeile;
  } faelle[] = {
      {"", ""},
      {"0", kopf + core::SprachText(1666)},
      {"1", "Kind:   cycle permanent"},
      {"2", kopf + core::SprachText(1665)},
      {"3", kopf + "Offline-Aufzeichnung"},
      {"7", kopf},
      {"x", kopf},
  };
  for (const auto& f : faelle) EXPECT_EQ(AufzeichnungsModusZeile(f.wert), f.zeile) << f.wert;

  EXPECT_EQ(AufzeichnungsModusZeileLesen(crv), "") << "no file, no line";
  testhilfe::DateiSchreiben(crv, "[INIT]\r\nInterval=50\r\n[RECORDING]\r\nModus=3\r\nAktiv=0\r\n");
  EXPECT_EQ(AufzeichnungsModusZeileLesen(crv), kopf + "Offline-Aufzeichnung");
  testhilfe::DateiSchreiben(crv, "[RECORDING]\r\nModus=\r\n");
  EXPECT_EQ(AufzeichnungsModusZeileLesen(crv), "") << "an empty value hides the line";
  core::SpracheLaden("English", core::kEnglish);
}

TEST_F(KurvenVerwaltenTest, OperandColumn) {
  signale::FensterDaten daten(ordner);
  const struct {
    const char* operand;
    std::uint16_t db;
    std::uint32_t kopie;
    const char* text;
  } faelle[] = {
      {"MW10", 0, 1, "MW10"},
      {"DBW4", 12, 1, "DB12.DBW4"},
      {"DBX0.1", 3, 2, "DB3.DBX0.1(2)"},
      {"E1.0", 0, 3, "E1.0(3)"},
  };
  for (const auto& f : faelle) {
    signale::GraphClass k(true, &daten, false, false, false, false, 15, f.operand, f.db, 2, 255, 1);
    k.Operand = f.operand;
    k.DBNr = f.db;
    k.KopieNummer = f.kopie;
    EXPECT_EQ(SignalListenOperand(k), f.text);
  }
}

TEST(KurvenVerwaltenFelder, TextsAreCutTo254CharactersNeverInsideOne) {
  EXPECT_EQ(SignalFeldBegrenzen("mV"), "mV");
  const std::string lang(300, 'x');
  EXPECT_EQ(SignalFeldBegrenzen(lang), std::string(254, 'x'));
  // 253 ASCII characters and then two-byte characters: the 254th is kept whole.
  const std::string gemischt = std::string(253, 'a') + "\xC3\xA4\xC3\xB6";
  EXPECT_EQ(SignalFeldBegrenzen(gemischt), std::string(253, 'a') + "\xC3\xA4");
  const std::string umlaute = [] {
    std::string s;
    for (int i = 0; i < 260; ++i) s += "\xC3\xBC";
    return s;
  }();
  EXPECT_EQ(SignalFeldBegrenzen(umlaute).size(), 254u * 2);
}

TEST(KurvenVerwaltenFelder, NotesFileBesideTheSettingsFile) {
  EXPECT_EQ(NotizenPfad("/p/Fenster 1/Kurvenfenster.crv"), "/p/Fenster 1/Kurvenfenster.rtf");
  EXPECT_EQ(NotizenPfad("/p/Fenster.1/Kurvenfenster"), "/p/Fenster.1/Kurvenfenster.rtf");
}

TEST_F(KurvenVerwaltenTest, RememberedPage) {
  EXPECT_EQ(LetzteSeiteLesen(crv), -1);
  testhilfe::DateiSchreiben(crv, "[INIT]\r\nInterval=50\r\n");
  LetzteSeiteSchreiben(crv, SeiteTrigger);
  EXPECT_EQ(LetzteSeiteLesen(crv), SeiteTrigger);
  EXPECT_NE(testhilfe::DateiLesen(crv).find("[Sonst]"), std::string::npos);
  EXPECT_NE(testhilfe::DateiLesen(crv).find("Interval=50"), std::string::npos);
  const struct {
    const char* wert;
    int seite;
  } faelle[] = {{"6", SeiteNotizen}, {"0", SeiteSignale}, {"7", -1}, {"-1", -1}, {"", -1}, {"2x", -1}};
  for (const auto& f : faelle) {
    testhilfe::DateiSchreiben(crv, std::string("[Sonst]\r\nDlgKurvenVerwalten=") + f.wert + "\r\n");
    EXPECT_EQ(LetzteSeiteLesen(crv), f.seite) << f.wert;
  }
}

}  // namespace

// Conditions and trigger settings: the statement splitter, the analysis of the condition files
// (result places, refusals), the [Trigger] read rules, start and stop by date and time against an
// injected clock, and events on a condition's rising edge during a simulator recording.
#include "Bedingungen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Aufzeichnung.h"
#include "Dateihilfen.h"
#include "FensterDaten.h"
#include "GraDatei.h"
#include "GraphClass.h"
#include "KelvoS7AG.h"
#include "KomuModem.h"
#include "KomuThread.h"
#include "ModemPeer.h"
#include "Oberflaeche.h"
#include "Pfade.h"
#include "Profil.h"
#include "S7AGSimulator.h"
#include "Schreibgrenze.h"
#include "SkriptSeam.h"
#include "Sprachen.h"
#include "TestFenster.h"
#include "TestUmgebung.h"
#include "TriggerSoftSps.h"
#include "Verbindungen.h"
#include "VersetzteUhr.h"

namespace {

namespace fs = std::filesystem;
using namespace aufzeichnung;

// ---- Statement splitter ------------------------------------------------------------------------

struct Zerlegung {
  // A raw statement line, whether AWLZeileZerlegen must report it as a statement, and the
  // operation and operand it must return.
  const char* zeile;
  bool anweisung;
  const char* operation;
  const char* operand;
};

TEST(AWLZeileZerlegen, LabelsCommentsAndFrameLines) {
  // Leading blanks and a "label:" prefix are skipped. Blanks inside the operand are removed, so "M
  // 10 . 0" gives "M10.0". Text after "//" or ";" is dropped, and an operation without an operand
  // gives an empty operand. Comment, NETWORK, TITLE and blank lines are not statements.
  const Zerlegung faelle[] = {
      {"  U E 0.0", true, "U", "E0.0"},
      {"M001: U E 0.0", true, "U", "E0.0"},
      {"= M 10 . 0 // comment", true, "=", "M10.0"},
      {"L MW 4;rest", true, "L", "MW4"},
      {"BEB", true, "BEB", ""},
      {"// only a comment", false, "", ""},
      {"NETWORK", false, "", ""},
      {"TITLE=...", false, "", ""},
      {"   ", false, "", ""},
  };
  for (const Zerlegung& f : faelle) {
    std::string op, operand;
    // For the lines that are not statements, both outputs must still be empty afterwards.
    EXPECT_EQ(AWLZeileZerlegen(f.zeile, op, operand), f.anweisung) << f.zeile;
    EXPECT_EQ(op, f.operation) << f.zeile;
    EXPECT_EQ(operand, f.operand) << f.zeile;
  }
}

// ---- Analysis ----------------------------------------------------------------------------------

class BedingungenTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    // Allows the soft controller library to load and hides none of its exports, then frees any
    // earlier load before loading it, so every test begins with a freshly loaded library.
    platform::softsps::KelvoLadbarSetzen(true);
    platform::softsps::KelvoExportAusblenden(nullptr);
    KelvoS7AG_DLLFreigeben();
    ASSERT_TRUE(KelvoS7AG_DLLLaden());
    // The folder path ends in '/', because the condition file names such as "FC3.AWL" are appended
    // to it directly.
    ordner = umgebung.Pfad("Projekt/Fenster 1/");
    fs::create_directories(ordner);
    // The window's signals, against which the analysis checks what the condition statements write.
    daten = std::make_unique<signale::FensterDaten>(ordner);
  }
  void TearDown() override { KelvoS7AG_DLLFreigeben(); }

  // Adds a recorded signal for the operand; OperandZerlegen parses it so that the analysis can see
  // which bytes are recorded.
  void Signal(const std::string& operand) {
    auto k = std::make_unique<signale::GraphClass>(false, daten.get(), false, false, false, false, 15, operand, 0,
                                                   2, 255, 1);
    k->Operand = operand;
    k->OperandZerlegen(operand);
    daten->KurveHinzufuegen(std::move(k));
  }
  // Condition n (1..12) with the given statement lines.
  void Bedingung(int n, const std::vector<std::string>& zeilen) { ASSERT_TRUE(BedingungSpeichern(ordner, n - 1, zeilen)); }
  // Event row zeile counts from 1, so it lands at index zeile-1 of both arrays; typ 0 leaves the
  // row inactive.
  void Ereignis(int zeile, int typ, int bedingung) {
    t.ereignisTyp[static_cast<std::size_t>(zeile - 1)] = static_cast<std::uint8_t>(typ);
    t.bedingungsWahl[static_cast<std::size_t>(zeile - 1)] = static_cast<std::uint8_t>(bedingung);
  }
  // fehler receives the 0-based number of the refused condition; the tests set it to -1 beforehand
  // so that an untouched value can be told apart.
  bool Auswerten(bool meldungen = true) { return BedingungenAuswerten(ordner, *daten, t, meldungen, &fehler); }

  // Collects the messages that would be shown, so the tests can check their text numbers without a
  // dialog.
  testhilfe::SkriptSeam seam;
  std::string ordner;
  std::unique_ptr<signale::FensterDaten> daten;
  TriggerEinstellungen t;
  int fehler = -1;
};

TEST_F(BedingungenTest, EditorLinesRoundTripThroughTheConditionFile) {
  // Blank lines at the start and end are dropped and the inner blank line is kept. The body is
  // framed by FUNCTION/TITLE/BEGIN/NETWORK/TITLE and END_FUNCTION, and BedingungLaden, given the
  // 0-based index 2 for FC3, returns only the body.
  Bedingung(3, {"", "  ", "U E 0.0", "", "= M 10.0", " "});
  const std::string text = testhilfe::DateiLesen(ordner + "FC3.AWL");
  EXPECT_EQ(text, "FUNCTION FC3\nTITLE=...\n\nBEGIN\nNETWORK\nTITLE=...\nU E 0.0\n\n= M 10.0\nEND_FUNCTION\n");
  EXPECT_EQ(BedingungLaden(ordner, 2), (std::vector<std::string>{"U E 0.0", "", "= M 10.0"}));
  // Saving an empty editor removes the file instead of writing an empty frame.
  Bedingung(3, {});
  EXPECT_FALSE(fs::exists(ordner + "FC3.AWL")) << "an empty editor deletes the file";
  EXPECT_TRUE(BedingungLaden(ordner, 2).empty());
}

TEST_F(BedingungenTest, AFailedSaveKeepsTheConditionThatWasThere) {
  Bedingung(3, {"U E 0.0", "= M 10.0"});
  const std::string vorher = testhilfe::DateiLesen(ordner + "FC3.AWL");
  const std::vector<std::string> laenger(40, "U E 0.1");
  {
    // The disk is full after fewer bytes than the old file had.
    testhilfe::Schreibgrenze grenze(vorher.size() / 2);
    // The write limit is half the size of the old file, so the 40 longer lines can never fit and
    // the save has to fail.
    ASSERT_TRUE(grenze.Gesetzt());
    EXPECT_FALSE(BedingungSpeichern(ordner, 2, laenger));
  }
  // The file must still hold the old content byte for byte, so the failed save did not touch it.
  EXPECT_EQ(testhilfe::DateiLesen(ordner + "FC3.AWL"), vorher);
  EXPECT_EQ(BedingungLaden(ordner, 2), (std::vector<std::string>{"U E 0.0", "= M 10.0"}));
  std::vector<std::string> namen;
  // Only FC3.AWL may be left in the folder after the failed write.
  for (const auto& e : fs::directory_iterator(ordner)) namen.push_back(e.path().filename().string());
  EXPECT_EQ(namen, std::vector<std::string>{"FC3.AWL"}) << "no temporary file is left behind";
}

// bereich holds 'M' or 'A' for the area of the last assignment; byte and bit are compared only
// when there is a result.
struct Ergebnisfall {
  const char* name;
  std::vector<std::string> zeilen;
  char bereich;  // 0: no result
  std::uint32_t byte;
  std::uint8_t bit;
};

TEST_F(BedingungenTest, ResultPlaceOfTheLastAssignment) {
  // The English "Q" maps to area 'A'. An assignment without ".bit", or with a bit above 7, gives
  // no result place and no message either.
  const Ergebnisfall faelle[] = {
      {"Flag", {"U E 0.0", "= M 10.0"}, 'M', 10, 0},
      {"OutputEnglish", {"A I 0.0", "=Q4.1"}, 'A', 4, 1},
      {"OutputGerman", {"U E 0.0", "= A 4.7"}, 'A', 4, 7},
      {"NoPointNoResult", {"U E 0.0", "=M10"}, 0, 0, 0},
      {"BitAboveSevenNoResult", {"U E 0.0", "= M 10.9"}, 0, 0, 0},
  };
  for (const Ergebnisfall& f : faelle) {
    SCOPED_TRACE(f.name);
    // Resets the settings for each row so that no result place is left over from the row before.
    t = TriggerEinstellungen{};
    Bedingung(2, f.zeilen);
    // Row 5 watches condition 2, but FC2 is analysed only when row 2 has a type of its own, so row
    // 2 is given one; the result place then sits at ergebnisse[4].
    Ereignis(5, EreignisMeldung, 2);
    Ereignis(2, EreignisMeldung, 2);
    ASSERT_TRUE(Auswerten());
    const BedingungsErgebnis& e = t.ergebnisse[4];
    EXPECT_EQ(e.bereich, f.bereich);
    if (f.bereich != 0) {
      EXPECT_EQ(e.byte, f.byte);
      EXPECT_EQ(e.bit, f.bit);
    }
  }
  EXPECT_TRUE(seam.meldungen.empty());
}

TEST_F(BedingungenTest, AnEventWatchingAnInactiveRowsConditionGetsNoPlace) {
  Bedingung(3, {"U E 0.0", "= M 10.0"});
  Ereignis(1, EreignisMeldung, 3);  // row 3 itself has type 0: FC3 is not analysed
  ASSERT_TRUE(Auswerten());
  EXPECT_FALSE(t.ergebnisse[0].HatErgebnis());
  // Once row 3 has a type, FC3 is analysed, and row 1, which watches it, gets the place together
  // with row 3.
  Ereignis(3, EreignisSnapShot, 3);
  ASSERT_TRUE(Auswerten());
  EXPECT_TRUE(t.ergebnisse[0].HatErgebnis());
  EXPECT_TRUE(t.ergebnisse[2].HatErgebnis());
}

// The refused condition and its lines, the operands to record, and the single text number
// expected, or 0 for acceptance.
struct Ablehnung {
  const char* name;
  int bedingung;  // the refused condition 1..12
  std::vector<std::string> zeilen;
  std::vector<std::string> signale;
  int text;  // 0: accepted
};

TEST_F(BedingungenTest, RefusalsAndTheirMessages) {
  // Conditions 1..10 must end in an assignment (1223), even when they hold only blanks. FC11 has
  // its own text (1222), and FC12 must end in BEB (1221). Writing into a recorded byte through S,
  // =, T or FP gives 1224, even for one byte of a recorded word or double word, while another area
  // or another bit of the same byte is accepted. Commented-out lines are ignored, while labelled
  // lines count.
  const Ablehnung faelle[] = {
      {"WrongLastStatementEvent", 4, {"U E 0.0", "S M 1.0"}, {}, 1223},
      {"OnlyBlankLines", 4, {" ", ""}, {}, 1223},
      {"WrongLastStatementTrigger", 11, {"U E 0.0"}, {}, 1222},
      {"ControllerTriggerWithoutBEB", 12, {"U E 0.0", "= M 1.0"}, {}, 1221},
      {"ControllerTriggerWithBEB", 12, {"U E 0.0", "BEB"}, {}, 0},
      {"SetWritesRecordedByte", 4, {"U E 0.0", "S M 20.0", "= M 30.0"}, {"MB20"}, 1224},
      {"OtherAreaIsFine", 4, {"U E 0.0", "S M 20.0", "= M 30.0"}, {"IW20"}, 0},
      {"SecondByteOfARecordedWord", 4, {"U E 0.0", "= E 11.3", "= M 1.0"}, {"EW10"}, 1224},
      {"AssignmentToARecordedBit", 4, {"U E 0.0", "= M 30.2"}, {"M30.2"}, 1224},
      {"OtherBitOfTheByteIsFine", 4, {"U E 0.0", "= M 30.2"}, {"M30.3"}, 0},
      {"TransferIntoARecordedDoubleWord", 4, {"L 5", "T MW 42", "U E 0.0", "= M 1.0"}, {"MD40"}, 1224},
      {"EdgeFlagWritesToo", 4, {"U E 0.0", "FP M 7.0", "= M 1.0"}, {"MB7"}, 1224},
      {"LabelledStatementsCount", 4, {"M001: U E 0.0", "// = M 9.9", "= M 1.0"}, {"MB9"}, 0},
  };
  for (const Ablehnung& f : faelle) {
    SCOPED_TRACE(f.name);
    testhilfe::SkriptSeam s;
    // Fresh window data for each row, so that signals added for an earlier row are no longer
    // recorded.
    daten = std::make_unique<signale::FensterDaten>(ordner);
    for (const std::string& op : f.signale) Signal(op);
    t = TriggerEinstellungen{};
    // Removes all twelve condition files so that only the condition of this row is analysed.
    for (int n = 1; n <= 12; ++n) BedingungLoeschen(ordner, n - 1);
    Bedingung(f.bedingung, f.zeilen);
    // Only conditions 1..10 belong to event rows; FC11 and FC12 are analysed without one.
    if (f.bedingung <= 10) Ereignis(f.bedingung, EreignisMeldung, f.bedingung);
    fehler = -1;
    // The analysis must succeed exactly when no text is expected; a refusal shows one message and
    // reports the refused condition 0-based.
    EXPECT_EQ(Auswerten(), f.text == 0);
    if (f.text == 0) {
      EXPECT_TRUE(s.Nummern().empty());
    } else {
      EXPECT_EQ(s.Nummern(), std::vector<int>{f.text});
      EXPECT_EQ(fehler, f.bedingung - 1);
    }
  }
}

// What the soft controller cannot run is refused before the recording, naming the line (as the
// editor shows it) and the column: addresses past its areas (128 input and 128 output bytes,
// 2048 flag bytes, timers and counters 0..255, 1024 peripheral bytes each way) for FC1..FC11, and
// for every condition the operands a condition may never use.
struct Zeilenablehnung {
  // The text number expected, or 0 for acceptance, and the full message, whose line and column the
  // analysis works out.
  const char* name;
  int bedingung;
  bool englisch;
  std::vector<std::string> zeilen;
  int text;  // 0: accepted
  const char* meldung;
};

TEST_F(BedingungenTest, StatementsTheControllerCannotRunAreRefusedWithLineAndColumn) {
  // Lines count editor lines, blank ones included. The column is where the operand begins, after
  // blanks and label ("M1: CU C 300" gives 8), or 1 when the operation itself is refused. Wider
  // accesses must fit whole: MD 2045 reaches byte 2048 and is refused, while MD 2044 is accepted,
  // and QW 127 reaches byte 128. FC12 is not held to the area sizes.
  const Zeilenablehnung faelle[] = {
      {"InputPastTheImage", 4, false, {"U E 0.0", "U E 128.0", "= M 1.0"}, 9060,
       "Condition 4, line 2, column 3: U E 128.0 lies outside the soft controller's memory."},
      {"InputPastTheImageEnglish", 4, true, {"A I 0.0", "", "  A I 130.1", "= M 1.0"}, 9060,
       "Condition 4, line 3, column 5: A I 130.1 lies outside the soft controller's memory."},
      {"ResultFlagPastTheArea", 4, false, {"U E 0.0", "= M 2048.0"}, 9060,
       "Condition 4, line 2, column 3: = M 2048.0 lies outside the soft controller's memory."},
      {"DoubleWordReachingPastTheFlags", 2, false, {"L MD 2045", "T MW 0", "U E 0.0", "= M 1.0"}, 9060,
       "Condition 2, line 1, column 3: L MD 2045 lies outside the soft controller's memory."},
      {"OutputWordPastTheImage", 4, true, {"L 5", "T QW 127", "A I 0.0", "= M 1.0"}, 9060,
       "Condition 4, line 2, column 3: T QW 127 lies outside the soft controller's memory."},
      {"TimerPastTheLast", 11, false, {"U T 256", "= M 1.0"}, 9060,
       "Statement-list recording trigger (FC11), line 1, column 3: U T 256 lies outside the soft controller's memory."},
      {"CounterPastTheLastEnglish", 4, true, {"A I 0.0", "M1: CU C 300", "= M 1.0"}, 9060,
       "Condition 4, line 2, column 8: CU C 300 lies outside the soft controller's memory."},
      {"PeripheralWordPastTheArea", 4, true, {"L PIW 1023", "T MW 0", "A I 0.0", "= M 1.0"}, 9060,
       "Condition 4, line 1, column 3: L PIW 1023 lies outside the soft controller's memory."},
      {"LastAddressesOfEachArea", 4, false,
       {"U E 127.7", "L ED 124", "L MD 2044", "L PEW 1022", "T PAW 1022", "U T 255", "U Z 255", "= A 127.7"}, 0, ""},
      {"ControllerTriggerMayUseMoreTimers", 12, false, {"U T 400", "U E 200.0", "BEB"}, 0, ""},
      {"DataBlockBit", 4, false, {"U DBX 0.0", "= M 1.0"}, 9061,
       "Condition 4, line 1, column 3: the statement U DBX 0.0 cannot be used in a condition."},
      {"DataBlockWordEnglish", 4, true, {"A I 0.0", "L DB1.DBW 2", "= M 1.0"}, 9061,
       "Condition 4, line 2, column 3: the statement L DB1.DBW 2 cannot be used in a condition."},
      {"OpenDataBlock", 4, false, {"AUF DB 3", "U E 0.0", "= M 1.0"}, 9061,
       "Condition 4, line 1, column 1: the statement AUF DB 3 cannot be used in a condition."},
      {"OpenDataBlockEnglish", 4, true, {"OPN DB 3", "A I 0.0", "= M 1.0"}, 9061,
       "Condition 4, line 1, column 1: the statement OPN DB 3 cannot be used in a condition."},
      {"InstanceWord", 4, false, {"L DIW 4", "U E 0.0", "= M 1.0"}, 9061,
       "Condition 4, line 1, column 3: the statement L DIW 4 cannot be used in a condition."},
      {"LocalBit", 4, false, {"U L 0.0", "= M 1.0"}, 9061,
       "Condition 4, line 1, column 3: the statement U L 0.0 cannot be used in a condition."},
      {"LocalWordEnglish", 4, true, {"L LW 2", "A I 0.0", "= M 1.0"}, 9061,
       "Condition 4, line 1, column 3: the statement L LW 2 cannot be used in a condition."},
      {"AddressRegister", 4, false, {"LAR1 P#0.0", "U E 0.0", "= M 1.0"}, 9061,
       "Condition 4, line 1, column 1: the statement LAR1 P#0.0 cannot be used in a condition."},
      {"RegisterIndirectEnglish", 4, true, {"A I [AR1,P#0.0]", "= M 1.0"}, 9061,
       "Condition 4, line 1, column 3: the statement A I [AR1,P#0.0] cannot be used in a condition."},
      {"MemoryIndirect", 4, false, {"U E [MD 0]", "= M 1.0"}, 9061,
       "Condition 4, line 1, column 3: the statement U E [MD 0] cannot be used in a condition."},
      {"CallWithParameters", 4, false, {"CALL FC 5", "U E 0.0", "= M 1.0"}, 9061,
       "Condition 4, line 1, column 1: the statement CALL FC 5 cannot be used in a condition."},
      {"FunctionBlockWithoutInstance", 4, true, {"UC FB 5", "A I 0.0", "= M 1.0"}, 9061,
       "Condition 4, line 1, column 4: the statement UC FB 5 cannot be used in a condition."},
      {"SymbolEnglish", 4, true, {"A #start", "= M 1.0"}, 9061,
       "Condition 4, line 1, column 3: the statement A #start cannot be used in a condition."},
      {"StackOfTheS7400", 4, false, {"L 1", "ENT", "U E 0.0", "= M 1.0"}, 9061,
       "Condition 4, line 2, column 1: the statement ENT cannot be used in a condition."},
      {"ControllerTriggerWithDataBlock", 12, false, {"U E 0.0", "L DBW 0", "BEB"}, 9061,
       "Trigger inside the controller (FC12), line 2, column 3: the statement L DBW 0 cannot be used in a condition."},
      {"ConditionCallingAConditionIsFine", 4, false, {"UC FC 3", "U E 0.0", "= M 1.0"}, 0, ""},
  };
  for (const Zeilenablehnung& f : faelle) {
    SCOPED_TRACE(f.name);
    testhilfe::SkriptSeam s;
    daten = std::make_unique<signale::FensterDaten>(ordner);
    t = TriggerEinstellungen{};
    // The syntax setting only affects how the operands are read; the message quotes the statement
    // as the user wrote it.
    t.englischeSyntax = f.englisch;
    for (int n = 1; n <= 12; ++n) BedingungLoeschen(ordner, n - 1);
    Bedingung(f.bedingung, f.zeilen);
    if (f.bedingung <= 10) Ereignis(f.bedingung, EreignisMeldung, f.bedingung);
    fehler = -1;
    // The quiet analysis is used here because these refusals are shown even without messages.
    EXPECT_EQ(Auswerten(false), f.text == 0);
    if (f.text == 0) {
      EXPECT_TRUE(s.Nummern().empty());
    } else {
      // ASSERT, so that meldungen[0] is known to exist before its text is read.
      ASSERT_EQ(s.Nummern(), std::vector<int>{f.text});
      EXPECT_EQ(s.meldungen[0].text, f.meldung);
      EXPECT_EQ(fehler, f.bedingung - 1);
    }
  }
}

TEST_F(BedingungenTest, QuietAnalysisStillShowsWhatMustBeShown) {
  // A condition 4 without a final assignment is refused with only fehler set to 3, and no message
  // while quiet.
  Bedingung(4, {"U E 0.0"});
  Ereignis(4, EreignisMeldung, 4);
  EXPECT_FALSE(Auswerten(false));
  EXPECT_EQ(fehler, 3);
  EXPECT_TRUE(seam.meldungen.empty()) << "a wrong last statement is silent without messages";
  // Condition 4 is fixed so that the next refusal can only come from FC12, whose missing BEB is
  // shown even when the analysis is quiet.
  Bedingung(4, {"U E 0.0", "= M 1.0"});
  Bedingung(12, {"U E 0.0"});
  EXPECT_FALSE(Auswerten(false));
  EXPECT_EQ(fehler, 11);
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1221});
}

TEST_F(BedingungenTest, TriggerWithWrongLastStatementRefusesEvenWhenOff) {
  // FC11 is analysed and refused even with its start switch off.
  Bedingung(11, {"U E 0.0", "U E 0.1"});
  t.startB = false;
  EXPECT_FALSE(Auswerten());
  EXPECT_EQ(fehler, 10);
}

TEST_F(BedingungenTest, HighestAddressesOfEachCondition) {
  // Access widths count: L ED 8 reaches input byte 11, past E 3.1, and L MW 100 reaches flag byte
  // 101. Z 4 and C 9 are both counters, so the highest counter is 9.
  Bedingung(12, {"U E 3.1", "U A 2.0", "L MW 100", "L ED 8", "U T 12", "U Z 4", "U C 9", "BEB"});
  ASSERT_TRUE(Auswerten());
  const BedingungsErgebnis& e = t.ergebnisse[11];
  EXPECT_EQ(e.hoechsterEingang, 11u);
  EXPECT_EQ(e.hoechsterAusgang, 2u);
  EXPECT_EQ(e.hoechsterMerker, 101u);
  EXPECT_EQ(e.hoechsterTimer, 12u);
  EXPECT_EQ(e.hoechsterZaehler, 9u);
}

TEST_F(BedingungenTest, NothingIsReadWhileTheWindowRecords) {
  // This FC11 would be refused, yet the analysis returns true and shows nothing, because the
  // folder is not read while the window records.
  Bedingung(11, {"U E 0.0"});
  daten->AufzeichnungSetzen(true);
  EXPECT_TRUE(Auswerten());
  daten->AufzeichnungSetzen(false);
  EXPECT_TRUE(seam.meldungen.empty());
}

TEST_F(BedingungenTest, AFarAddressTouchesNothingOutsideTheMaps) {
  Signal("MB65535");
  // T MD 65535 covers bytes 65535..65538 and overlaps the recorded MB65535. The only outcome
  // expected is one refusal 1224, with nothing shown for the bit address at the very top of the
  // range.
  Bedingung(1, {"U E 0.0", "T MD 65535", "S M 4294967295.0", "= M 1.0"});
  Ereignis(1, EreignisMeldung, 1);
  EXPECT_FALSE(Auswerten());
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1224});
}

// ---- [Trigger] read rules -----------------------------------------------------------------------

struct Lesefall {
  const char* name;
  // The lines put after "[Trigger]"; the other fields are the values expected after reading, and
  // vorher marks a value that stays as it was.
  const char* inhalt;  // the [Trigger] lines
  int startTyp;
  bool startB;
  core::DatumUhrzeit start;
  int stopTyp;
  int stopB;
  std::uint32_t stopDelay;
  bool ungueltig;
  bool englisch;
};

TEST(TriggerLesen, ReadRulesOfTheTriggerSection) {
  testhilfe::TestUmgebung umgebung;
  // Preset values that reading must either keep or replace; startTyp is preset to 0, so the
  // expected 2 shows that a missing StartType is set to 2.
  const core::DatumUhrzeit vorher{9, 9, 2009, 9, 9, 0};
  const Lesefall faelle[] = {
      {"NoSection", "", 2, false, vorher, 2, 0, 77, false, false},
      {"Full",
       "StartType=1\nStartB=1\nStartDate=24.12.25\nStartTime=18:30\nStopType=1\nStopB=-1\n"
       "StopDate=25.12.25\nStopTime=06:05\nStopDelay=2\nStopDelayRate=1\nAWLSyntax=e\n",
       1, true, {24, 12, 2025, 18, 30, 0}, 1, -1, 120, false, true},
      {"FourDigitYear", "StartDate=1.2.2024\nStartTime=7\n", 2, false, {1, 2, 4024, 7, 0, 0}, 2, 0, 77, false, false},
      {"Garbage", "StartType=x\nStartB=yes\nStopType=\nAWLSyntax=d\nStopDelay=abc\n", 0, false, vorher, 2, 0, 0,
       false, false},
      {"DelayInSeconds", "StopDelay=90\nStopDelayRate=0\n", 2, false, vorher, 2, 0, 90, false, false},
      {"LongestDelay", "StopDelay=4294967\n", 2, false, vorher, 2, 0, 4294967, false, false},
      {"DelayOverflowsMilliseconds", "StopDelay=4294968\n", 2, false, vorher, 2, 0, 0, true, false},
      {"MinutesOverflow", "StopDelay=71583\nStopDelayRate=1\n", 2, false, vorher, 2, 0, 0, true, false},
      {"NegativeDelay", "StopDelay=-5\n", 2, false, vorher, 2, 0, 0, true, false},
  };
  for (const Lesefall& f : faelle) {
    SCOPED_TRACE(f.name);
    // Each row has its own file, so no row reads what the one before it wrote.
    const std::string crv = umgebung.Pfad(std::string(f.name) + ".crv");
    // The [INIT] section comes before [Trigger], so reading has to find the section past another
    // one.
    testhilfe::DateiSchreiben(crv, std::string("[INIT]\nScaling=30\n[Trigger]\n") + f.inhalt);
    TriggerEinstellungen t;
    t.start = vorher;
    t.stopp = vorher;
    t.stopDelay = 77;
    t.startTyp = 0;
    ASSERT_TRUE(TriggerEinstellungenLaden(crv, t));
    EXPECT_EQ(t.startTyp, f.startTyp);
    EXPECT_EQ(t.startB, f.startB);
    EXPECT_EQ(t.start, f.start);
    EXPECT_EQ(t.stopTyp, f.stopTyp);
    EXPECT_EQ(t.stopB, f.stopB);
    EXPECT_EQ(t.stopDelay, f.stopDelay);
    EXPECT_EQ(t.stopDelayUngueltig, f.ungueltig);
    EXPECT_EQ(t.englischeSyntax, f.englisch);
  }
}

TEST(TriggerLesen, DelayShownInItsUnit) {
  // 120 seconds is shown as 2 in unit 1, while 60 and 90 stay in unit 0 as seconds.
  EXPECT_EQ(StopDelayFuerAnzeige(120).zahl, 2u);
  EXPECT_EQ(StopDelayFuerAnzeige(120).einheit, 1);
  EXPECT_EQ(StopDelayFuerAnzeige(60).zahl, 60u);
  EXPECT_EQ(StopDelayFuerAnzeige(60).einheit, 0);
  EXPECT_EQ(StopDelayFuerAnzeige(90).einheit, 0);
}

TEST(TriggerLesen, EventRowsWrittenAndReadBack) {
  testhilfe::TestUmgebung umgebung;
  const std::string crv = umgebung.Pfad("Kurvenfenster.crv");
  // The arguments are row, text, condition and type. The texts hold ';' and '=' to show that they
  // are written and read back whole; row 2 gets condition -1 and row 11 lies past the rows the
  // recording reads.
  EreignisZeileSchreiben(crv, 1, "Valve; open", 3, 1);
  EreignisZeileSchreiben(crv, 2, "Target=0171;Message=x", -1, 2);
  EreignisZeileSchreiben(crv, 11, "hidden", 1, 1);
  TriggerEinstellungen t;
  EreignisSektionenLesen(crv, t);
  EXPECT_EQ(t.ereignisText[0], "Valve; open");
  EXPECT_EQ(t.bedingungsWahl[0], 3);
  EXPECT_EQ(t.ereignisTyp[0], 1);
  EXPECT_EQ(t.bedingungsWahl[1], 0) << "an index not written reads as 0";
  EXPECT_EQ(t.ereignisTyp[1], 2);
  EXPECT_EQ(t.ereignisText[10], "") << "the recording reads rows 1..10 only";
  // With 12 as the row count, reading also covers row 11.
  EreignisSektionenLesen(crv, t, 12);
  EXPECT_EQ(t.ereignisText[10], "hidden");
}

// ---- Whole recordings -----------------------------------------------------------------------------

using aufzeichnungstest::TestFenster;

// A local clock whose date, hour and minute the test sets; its seconds run.
struct TestUhr {
  // The date that Uhr() leaves alone, 1 June 2025, is what the Trigger lines write as "01.06.25".
  core::DatumUhrzeit jetzt{1, 6, 2025, 10, 0, 0};
};

class BedingungsAufzeichnungTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  void SetUp() override {
    // Prepares the connections, turns off the simulator demo, loads the soft controller library
    // afresh with start pause 0 (set back to 10 in TearDown), injects the test clock and creates
    // connection 4711 on the S7 simulator, which every window here uses.
    aufzeichnungstest::VerbindungenVorbereiten();
    platform::simulator::SimulatorDemoSetzen(false);
    platform::softsps::KelvoLadbarSetzen(true);
    platform::softsps::KelvoExportAusblenden(nullptr);
    KelvoS7AG_DLLFreigeben();
    ASSERT_TRUE(KelvoS7AG_DLLLaden());
    KelvoS7AG_StartPauseSetzen(0);
    // The clock is read on the recording thread, so the lock keeps Uhr() on the test thread from
    // changing hour and minute halfway through a read; SekundenLaufenLassen supplies seconds that
    // run from the start of the test.
    core::UhrSetzen([this, beginn = std::chrono::steady_clock::now()] {
      core::LokaleZeit z;
      std::lock_guard<std::mutex> l(uhrSperre);
      z.datum = uhr.jetzt;
      testhilfe::SekundenLaufenLassen(z, beginn);
      return z;
    });
    ordner = umgebung.Pfad("Projekt/Fenster 1/");
    fs::create_directories(ordner);
    ASSERT_TRUE(aufzeichnungstest::VerbindungAnlegen(plc::WegS7Simulator, 4711));
  }
  void TearDown() override {
    // The thread is stopped first, so that nothing reads the clock, the hooks or the library while
    // TearDown resets them.
    thread.Beenden();
    VerbindungenFreigeben();
    Haken() = AufzeichnungsHaken{};
    core::UhrSetzen({});
    KelvoS7AG_StartPauseSetzen(10);
    KelvoS7AG_DLLFreigeben();
    aufzeichnungstest::VerbindungenAufraeumen();
  }
  // Only hour and minute change, under the same lock as the clock reads.
  void Uhr(int stunde, int minute) {
    std::lock_guard<std::mutex> l(uhrSperre);
    uhr.jetzt.stunde = static_cast<std::uint8_t>(stunde);
    uhr.jetzt.minute = static_cast<std::uint8_t>(minute);
  }
  void Trigger(const std::string& zeilen) {
    // Writes the whole crv file anew, with a 20 interval and the given trigger lines.
    testhilfe::DateiSchreiben(ordner + "Kurvenfenster.crv", "[INIT]\nInterval=20\n[Trigger]\n" + zeilen);
  }
  void Eingang(std::uint8_t wert) {
    // Writes the value to input byte 0 and to peripheral input byte 0 alike, so that either kind
    // of read sees it.
    platform::simulator::SimulatorBearbeiten([wert](platform::simulator::SteuerungsKern& k) {
      k.Schreiben(platform::simulator::Bereich::Eingaenge, 0, 0, 1, &wert);
      k.Schreiben(platform::simulator::Bereich::PeripherieEingaenge, 0, 0, 1, &wert);
    });
  }
  // Waits, within the 5000 limit, for n more cycles than have run so far, and returns false if
  // they do not come.
  bool Schritte(int n) { return thread.SchritteAbwarten(thread.Schritte() + n, 5000); }
  std::size_t Saetze(TestFenster& f) {
    auto l = f.Daten().Sperren();
    // Counts the records already in the file plus those still waiting to be written, under the
    // data lock so that the two counts go together.
    return f.Daten().ErsteKurve()->DateiSatzAnzahl() + f.Daten().ErsteKurve()->SchreibAnzahl();
  }
  void Stoppen(TestFenster& f) {
    // Sets the stop request before stopping, then processes the window's messages so that message
    // lines queued by the recording show up in Meldungen().
    Haupt().stopAnforderung->store(true);
    AufzeichnungStoppen(f);
    f.NachrichtenVerarbeiten();
  }

  testhilfe::SkriptSeam seam;
  std::string ordner;
  TKomuThread thread;
  std::mutex uhrSperre;
  TestUhr uhr;
};

TEST_F(BedingungsAufzeichnungTest, RisingEdgesAddTheirMessageAndMark) {
  Trigger("");
  // Replaces the file that Trigger("") just wrote and adds event row 1: its text, condition 1 and
  // type 1.
  testhilfe::DateiSchreiben(ordner + "Kurvenfenster.crv",
                            "[INIT]\nInterval=20\n[Condition]\nC1=Edge seen\n[ConditionSel]\nC1=1\n"
                            "[EventTypes]\nC1=1\n");
  ASSERT_TRUE(BedingungSpeichern(ordner, 0, {"U E 0.0", "= M 10.0"}));
  Eingang(0);
  auto f = aufzeichnungstest::FensterMitSignalen(ordner, {"EB0", "MW20"}, 4711);
  f->intervall = 20;
  ASSERT_TRUE(AufzeichnungVorbereiten(*f, true)) << ::testing::PrintToString(seam.Nummern());
  // The analysis put condition 1's result in the flag area, M10.0.
  ASSERT_EQ(Aufzeichnung::Instanz().trigger.ergebnisse[0].bereich, 'M');
  AufzeichnungStarten(*f, thread);
  // Three cycles per value, so each one is sampled at least once. The values 0,1,1,0,1,0 hold
  // exactly two rising edges.
  for (std::uint8_t w : {0, 1, 1, 0, 1, 0}) {
    Eingang(w);
    ASSERT_TRUE(Schritte(3));
  }
  Stoppen(*f);
  const auto& zeilen = f->Meldungen().anwender.Zeilen();
  ASSERT_EQ(zeilen.size(), 2u) << "one line per rising edge";
  EXPECT_EQ(zeilen[0].text, "Edge seen");
  // The marks in Flags.bin sit on records whose EB0 went to 1.
  signale::GraLeser leser(f->Daten().ErsteKurve()->GraPfad());
  const std::string marken = testhilfe::DateiLesen(f->Daten().FlagsPfad());
  // Flags.bin holds one mark of kMarkenGroesse bytes for each stored record.
  ASSERT_EQ(marken.size(), leser.SatzAnzahl() * signale::kMarkenGroesse);
  int ereignisse = 0;
  for (std::size_t i = 0; i < leser.SatzAnzahl(); ++i) {
    // Each mark is read as two bytes, low byte first.
    const int marke = static_cast<std::uint8_t>(marken[2 * i]) | static_cast<std::uint8_t>(marken[2 * i + 1]) << 8;
    if (marke != signale::kMarkeEreignis) continue;
    ++ereignisse;
    signale::GraSatz s, vorher;
    leser.SatzLesen(i, s);
    // An event mark must sit on the record where EB0 went from 0 to 1.
    leser.SatzLesen(i - 1, vorher);
    EXPECT_EQ(s.wert, 1u);
    EXPECT_EQ(vorher.wert, 0u);
  }
  EXPECT_EQ(ereignisse, 2);
  EXPECT_TRUE(seam.Nummern().empty()) << ::testing::PrintToString(seam.Nummern());
  // Clears the value forwarding target so that later tests do not start with one set.
  signale::WertWeitergebenZielSetzen(nullptr);
}

TEST_F(BedingungsAufzeichnungTest, RisingEdgeSendsOneSmsThroughTheModem) {
  // A modem peer that always answers, registered in the program folder and reached through COM 1;
  // each report is collected under the mutex, and the waiting test thread is woken.
  testhilfe::ModemPeer peer(testhilfe::ModemPeer::Immer());
  peer.Eintragen(umgebung.Ordner(), 1);
  ModemPort().com.store(1);
  std::mutex m;
  std::condition_variable c;
  std::vector<SmsBericht> berichte;
  TKomuModem::Umgebung u;
  u.uhr = std::make_unique<testhilfe::TestModemUhr>();
  u.einstellungen = [] {
    SmsEinstellungen e;
    e.modem = kModemComtimeEco;
    return e;
  };
  u.melden = [&](const SmsBericht& b) {
    {
      std::lock_guard<std::mutex> l(m);
      berichte.push_back(b);
    }
    c.notify_all();
  };
  TKomuModem modem(std::move(u));

  // Event type 2 with a target and message text; the values 0,1,1,1 hold one rising edge, so
  // exactly one SMS is expected.
  testhilfe::DateiSchreiben(ordner + "Kurvenfenster.crv",
                            "[INIT]\nInterval=20\n[Condition]\nC1=Target=+49 (171) 555;Message=Pump down\n"
                            "[ConditionSel]\nC1=1\n[EventTypes]\nC1=2\n");
  ASSERT_TRUE(BedingungSpeichern(ordner, 0, {"U E 0.0", "= M 10.0"}));
  Eingang(0);
  auto f = aufzeichnungstest::FensterMitSignalen(ordner, {"EB0"}, 4711);
  f->intervall = 20;
  ASSERT_TRUE(AufzeichnungVorbereiten(*f, true)) << ::testing::PrintToString(seam.Nummern());
  AufzeichnungStarten(*f, thread);
  for (std::uint8_t w : {0, 1, 1, 1}) {
    Eingang(w);
    ASSERT_TRUE(Schritte(3));
  }
  Stoppen(*f);
  {
    std::unique_lock<std::mutex> l(m);
    // Reports arrive from another thread, so the test waits up to 20 seconds for the first one.
    ASSERT_TRUE(c.wait_for(l, std::chrono::seconds(20), [&] { return !berichte.empty(); }));
    EXPECT_EQ(berichte.size(), 1u);
    EXPECT_EQ(berichte[0].textNr, 1567);
    EXPECT_EQ(berichte[0].fenster, f->CrvPfad());
  }
  int sends = 0;
  // Counts the send commands the peer received, that is, the commands that start with "AT*A".
  for (const std::string& b : peer.Befehle()) sends += b.rfind("AT*A", 0) == 0;
  EXPECT_EQ(sends, 1) << "one rising edge, one SMS";
  // The target is sent with blanks and parentheses removed: "+49 (171) 555" becomes "+49171555".
  EXPECT_EQ(peer.Befehle().back(), "AT*A+49171555 Pump down");
  signale::WertWeitergebenZielSetzen(nullptr);
}

// A refused condition is told by its own message; the start is then refused because of the
// conditions (9311), not because the trigger settings could not be read (1157): they were.
TEST_F(BedingungsAufzeichnungTest, RefusedConditionRefusesThePreparation) {
  // The refused FC11 shows 1222 first, and the start is then refused with 9311.
  Trigger("");
  ASSERT_TRUE(BedingungSpeichern(ordner, 10, {"U E 0.0"}));
  auto f = aufzeichnungstest::FensterMitSignalen(ordner, {"EB0"}, 4711);
  EXPECT_FALSE(AufzeichnungVorbereiten(*f, true));
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{1222, 9311}));
}

TEST_F(BedingungsAufzeichnungTest, TooLongStopDelayIsRefused) {
  // 71583 minutes overflows the delay as in the read rules, so 9760 comes before 9311.
  Trigger("StopType=1\nStopDate=01.06.25\nStopTime=11:00\nStopDelay=71583\nStopDelayRate=1\n");
  auto f = aufzeichnungstest::FensterMitSignalen(ordner, {"EB0"}, 4711);
  EXPECT_FALSE(AufzeichnungVorbereiten(*f, true));
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{9760, 9311}));
}

// Trigger settings that cannot be read are what 1157 tells, alone: no condition was looked at.
TEST_F(BedingungsAufzeichnungTest, UnreadableTriggerSettingsRefuseThePreparation) {
  Trigger("");
  ASSERT_TRUE(BedingungSpeichern(ordner, 10, {"U E 0.0"}));
  auto f = aufzeichnungstest::FensterMitSignalen(ordner, {"EB0"}, 4711);
  // With the trigger settings unreadable, FC11, which would be refused, is never analysed, so 1157
  // is the only message.
  f->triggerLesbar = false;
  EXPECT_FALSE(AufzeichnungVorbereiten(*f, true));
  EXPECT_EQ(seam.Nummern(), (std::vector<int>{1157}));
}

TEST_F(BedingungsAufzeichnungTest, StartAndStopByDateAndTime) {
  // The clock stands at 10:04, one minute before the start, and the stop is set for 10:06.
  Uhr(10, 4);
  Trigger("StartType=1\nStartDate=01.06.25\nStartTime=10:05\nStopType=1\nStopDate=01.06.25\n"
          "StopTime=10:06\nStopDelay=0\n");
  auto f = aufzeichnungstest::FensterMitSignalen(ordner, {"EB0"}, 4711);
  f->intervall = 20;
  ASSERT_TRUE(AufzeichnungVorbereiten(*f, true));
  AufzeichnungStarten(*f, thread);
  ASSERT_TRUE(Schritte(4));
  EXPECT_EQ(Saetze(*f), 0u) << "nothing is stored before the start time";
  Uhr(10, 5);
  ASSERT_TRUE(Schritte(4));
  EXPECT_GT(Saetze(*f), 0u);
  EXPECT_FALSE(Haupt().stopAnforderung->load());
  Uhr(10, 6);
  // The stop request follows within one more cycle.
  ASSERT_TRUE(Schritte(2));
  EXPECT_TRUE(Haupt().stopAnforderung->load());
  AufzeichnungStoppen(*f);
  f->NachrichtenVerarbeiten();
  std::vector<std::string> texte;
  for (const auto& z : f->Meldungen().trigger.Zeilen()) texte.push_back(z.text);
  // Reaching the start and reaching the stop each leave one trigger line, in that order.
  EXPECT_EQ(texte, (std::vector<std::string>{core::SprachText(1921), core::SprachText(1922)}));
}

// The tick counter moved by hand for as long as the object lives, from 50,000 on.
struct HandTicks {
  // Static, so that the capture-less lambda given to TickUhrSetzen can read it; atomic, because
  // the recording thread reads it while the test moves it.
  static inline std::atomic<std::uint32_t> tick{50000};
  HandTicks() {
    tick = 50000;
    platform::TickUhrSetzen([] { return tick.load(); });
  }
  ~HandTicks() { platform::TickUhrSetzen(nullptr); }
};

TEST_F(BedingungsAufzeichnungTest, StopDelayPostponesTheStop) {
  HandTicks ticks;  // the delay runs on the tick counter, which the test moves by hand
  Uhr(10, 6);
  Trigger("StopType=1\nStopDate=01.06.25\nStopTime=10:07\nStopDelay=1\nStopDelayRate=0\n");
  auto f = aufzeichnungstest::FensterMitSignalen(ordner, {"EB0"}, 4711);
  f->intervall = 20;
  ASSERT_TRUE(AufzeichnungVorbereiten(*f, true));
  AufzeichnungStarten(*f, thread);
  ASSERT_TRUE(Schritte(2));
  Uhr(10, 7);
  ASSERT_TRUE(Schritte(2));
  EXPECT_FALSE(Haupt().stopAnforderung->load()) << "the delay has not run out";
  // After 1000 ticks, exactly the one-second delay, the recording still does not stop; the delay
  // is over only after more than 1000 ticks.
  ticks.tick += 1000;
  ASSERT_TRUE(Schritte(2));
  EXPECT_FALSE(Haupt().stopAnforderung->load()) << "one second is not past yet";
  ticks.tick += 1;
  ASSERT_TRUE(Schritte(2));
  EXPECT_TRUE(Haupt().stopAnforderung->load());
  AufzeichnungStoppen(*f);
}

TEST_F(BedingungsAufzeichnungTest, AStopChangedWhileRecordingCountsAnew) {
  HandTicks ticks;
  Uhr(10, 6);
  Trigger("StopType=1\nStopDate=01.06.25\nStopTime=10:07\nStopDelay=10\nStopDelayRate=0\n");
  auto f = aufzeichnungstest::FensterMitSignalen(ordner, {"EB0"}, 4711);
  f->intervall = 20;
  ASSERT_TRUE(AufzeichnungVorbereiten(*f, true));
  AufzeichnungStarten(*f, thread);
  Uhr(10, 7);
  ASSERT_TRUE(Schritte(2));
  ASSERT_FALSE(Haupt().stopAnforderung->load()) << "the delay runs";
  // Stop by hand now: the delay that ran from 10:07 no longer ends the recording.
  TriggerEinstellungen t = Aufzeichnung::Instanz().trigger;
  t.stopTyp = 2;
  ASSERT_TRUE(TriggerAenderungenUebernehmen(f->Daten(), t));
  // Well past the 10-second delay, there is still no stop request, because the stop is now by
  // hand.
  ticks.tick += 10001;
  ASSERT_TRUE(Schritte(2));
  EXPECT_FALSE(Haupt().stopAnforderung->load());
  // Stop at 10:07 again, with 5 s: they count from the cycle that takes the change.
  t.stopTyp = 1;
  t.stopDelay = 5;
  ASSERT_TRUE(TriggerAenderungenUebernehmen(f->Daten(), t));
  ASSERT_TRUE(Schritte(2));
  EXPECT_FALSE(Haupt().stopAnforderung->load());
  // The 5 seconds run from the cycle that took the change, so 5001 more ticks are needed before
  // the stop request comes.
  ticks.tick += 5001;
  ASSERT_TRUE(Schritte(2));
  EXPECT_TRUE(Haupt().stopAnforderung->load());
  AufzeichnungStoppen(*f);
  f->NachrichtenVerarbeiten();
  // Once the recording has stopped, a change is no longer taken.
  EXPECT_FALSE(TriggerAenderungenUebernehmen(f->Daten(), t)) << "nothing records any more";
  std::vector<std::string> texte;
  for (const auto& z : f->Meldungen().trigger.Zeilen()) texte.push_back(z.text);
  EXPECT_EQ(texte, (std::vector<std::string>{core::SprachText(1922), core::SprachText(1922)}))
      << "each stop time reached is reported";
}

}  // namespace

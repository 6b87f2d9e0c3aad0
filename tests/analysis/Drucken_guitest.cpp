// A printout read back: four signals printed to a PDF file at 300 dpi on A4, then pdfinfo for
// the page count, pdftotext for the footers and titles of every page and pdftoppm for the pixels
// of bands and grid. The expected figures are worked out by hand from the page's millimetres.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "Druck.h"
#include "DruckenGui.h"
#include "GraScanner.h"
#include "Messpunkt.h"
#include "DruckenDlg.h"
#include "KleineDialogeDlg.h"
#include "Profil.h"
#include "Schreibgrenze.h"
#include "SkriptSeam.h"
#include "TestUmgebung.h"

namespace {

using namespace analyse;

constexpr std::uint32_t kT0 = 733000000u;

class DruckenTest : public testhilfe::ProgrammOrdnerTest {
 protected:
  // `n` records one second apart with the value `wert`.
  // `basis`: the first record's seconds.
  std::string Datei(const std::string& name, std::size_t n, std::uint32_t wert, std::uint32_t basis = kT0) {
    std::string s(n * signale::kSatzGroesse, '\0');
    for (std::size_t i = 0; i < n; ++i)
      signale::GraSatzKodieren({basis + static_cast<std::uint32_t>(i), 0, wert},
                               reinterpret_cast<std::uint8_t*>(s.data()) + i * signale::kSatzGroesse);
    const std::string pfad = umgebung.Pfad(name + ".GRA");
    testhilfe::DateiSchreiben(pfad, s);
    return pfad;
  }
  static std::string Ausgabe(const QString& programm, const QStringList& argumente) {
    QProcess p;
    p.start(programm, argumente);
    if (!p.waitForFinished(60000)) return "";
    return p.readAllStandardOutput().toStdString();
  }
  // A4 portrait at 300 dpi without printer margins: 595 x 842 points, 2479 x 3508 pixels (Qt
  // truncates), 210 x 297 mm.
  static void A4(QPrinter& drucker, const std::string& pdf) {
    drucker.setOutputFormat(QPrinter::PdfFormat);
    drucker.setOutputFileName(QString::fromStdString(pdf));
    drucker.setResolution(300);
    drucker.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  }
  // A signal of 0..100 in the value file `vordergrund` with its background signal `hintergrund`,
  // shifted by `verschiebungMs`.
  static DruckKurve MitHintergrund(const std::string& vordergrund, const std::string& hintergrund,
                                   std::int32_t verschiebungMs) {
    DruckKurve k;
    k.graPfad = vordergrund;
    k.hintergrundPfad = hintergrund;
    k.hintergrundVerschiebungMs = verschiebungMs;
    k.minimum = 0;
    k.maximum = 100;
    return k;
  }
  // A4 at 300 dpi into `pdf`, 100 ms per px, and the layout.
  static void Einrichten(DruckDokument& dok, QPrinter& drucker, const std::string& pdf) {
    A4(drucker, pdf);
    dok.GeometrieVonDrucker(drucker, 100.0);
    ASSERT_TRUE(dok.LayoutErstellen());
  }
  // The row of value 50 in a band of 0..100: unten - 50 x (unten - oben) / 100.
  static int Mitte(const Band& b) { return static_cast<int>(b.unten - 50 * ((b.unten - b.oben) / 100.0)); }

  testhilfe::SkriptSeam seam;
};

TEST_F(DruckenTest, PdfHatDieSeitenDesLayoutsMitFusszeilenBaendernUndRaster) {
  std::vector<DruckKurve> kurven;
  for (int i = 0; i < 4; ++i) {
    DruckKurve k;
    k.graPfad = Datei("MW" + std::to_string(10 + 2 * i), 500, 0);
    k.titel = "MW" + std::to_string(10 + 2 * i);
    k.minimum = 0;
    k.maximum = 100;
    kurven.push_back(k);
  }
  DruckEinstellungen e;
  e.iHoeheDigitaleSignale = 59;
  FussWerte fuss;
  fuss.projekt = "Fixture";
  DruckDokument dok(kurven, 0, 0, fuss, e);

  const std::string pdf = umgebung.Pfad("druck.pdf");
  QPrinter drucker(QPrinter::HighResolution);
  A4(drucker, pdf);
  dok.GeometrieVonDrucker(drucker, 100.0);
  // 2479 / 210 = 11.8048 px per mm: margins 30/15/10/30 mm, footer (5 + 1) x 3 mm, signals from 15 mm below
  // the top margin.
  const DruckGeometrie& g = dok.Geometrie();
  EXPECT_EQ(g.raender, (Rechteck{354, 177, 2361, 3154}));
  EXPECT_EQ(g.fussHoehe, 212);
  EXPECT_EQ(g.signalFlaeche, (Rechteck{354, 354, 2361, 2942}));

  ASSERT_TRUE(dok.LayoutErstellen());
  // Bands 696 px with gaps of 94 px: three fit, the fourth opens a second vertical page.
  ASSERT_EQ(dok.Baender().size(), 4u);
  EXPECT_EQ(dok.Baender()[2].unten, 2630);
  EXPECT_EQ(dok.Baender()[3].oben, 354);
  // 2007 px at 100 ms per px: 200 s a slice, records 0-200, 201-401, 402-499; two vertical pages.
  ASSERT_EQ(dok.Seitenanzahl(), 6);
  EXPECT_EQ(dok.Seiten()[2], (DruckSeite{201, 401, 0, 2}));
  EXPECT_EQ(dok.Seiten()[3], (DruckSeite{201, 401, 3, 3}));

  ASSERT_EQ(dok.AlleSeitenDrucken(drucker), 6);
  const std::string info = Ausgabe("pdfinfo", {QString::fromStdString(pdf)});
  const std::size_t pos = info.find("Pages:");
  ASSERT_NE(pos, std::string::npos) << info;
  EXPECT_EQ(std::stoi(info.substr(pos + 6)), 6) << info;

  for (int s = 1; s <= 6; ++s) {
    const std::string text =
        Ausgabe("pdftotext", {"-f", QString::number(s), "-l", QString::number(s), QString::fromStdString(pdf), "-"});
    EXPECT_NE(text.find("Seite " + std::to_string(s) + " von 6"), std::string::npos) << s << text;
    EXPECT_NE(text.find("Projekt=Fixture"), std::string::npos) << s;
    const bool obereBaender = s % 2 == 1;
    EXPECT_EQ(text.find("MW10") != std::string::npos, obereBaender) << s;
    EXPECT_EQ(text.find("MW16") != std::string::npos, !obereBaender) << s;
  }
  // The first page's axis starts with the date of the first record.
  const std::string erste = Ausgabe("pdftotext", {"-f", "1", "-l", "1", QString::fromStdString(pdf), "-"});
  EXPECT_NE(erste.find(':'), std::string::npos);

  const std::string png = umgebung.Pfad("seite");
  Ausgabe("pdftoppm", {"-r", "300", "-f", "1", "-l", "2", "-png", QString::fromStdString(pdf),
                       QString::fromStdString(png)});
  QImage s1(QString::fromStdString(png + "-1.png"));
  QImage s2(QString::fromStdString(png + "-2.png"));
  // pdftoppm rounds the page up: 2480 x 3509 pixels, the same pixel grid as the printer's.
  ASSERT_GE(s1.width(), 2479);
  ASSERT_GE(s2.height(), 3508);
  const auto grau = [](const QImage& b, int x, int y) {
    // A one-pixel line may fall on two rows: one of them shows the grid's grey.
    for (int d = -1; d <= 1; ++d) {
      const QColor c = b.pixelColor(x, y + d);
      if (c.red() < 235 && c.red() > 150 && std::abs(c.red() - c.blue()) < 10) return true;
    }
    return false;
  };
  const auto weiss = [](const QImage& b, int x, int y) { return b.pixelColor(x, y).lightness() > 250; };
  // Grid lines at the band's top and 1 mm (11 px) below it; white between them.
  EXPECT_TRUE(grau(s1, 1000, 354));
  EXPECT_TRUE(grau(s1, 1000, 365));
  EXPECT_TRUE(weiss(s1, 1005, 360));
  // The gap between the first two bands is white; the third band's grid ends at 2630.
  EXPECT_TRUE(weiss(s1, 1005, 1100));
  EXPECT_TRUE(grau(s1, 1000, 1934));
  EXPECT_TRUE(weiss(s1, 1005, 2700));
  // The fourth band stands at the top of the second page, and nothing below it.
  EXPECT_TRUE(grau(s2, 1000, 354));
  EXPECT_TRUE(weiss(s2, 1005, 1144 + 5));
  // The curve (value 0 of 0..100, 5 px wide) runs along the first band's bottom.
  EXPECT_LT(s1.pixelColor(1000, 1049).lightness(), 100);
}

TEST_F(DruckenTest, OhneRasterEinRahmenUndEineLeereSeitentabelleDrucktNichts) {
  DruckKurve k;
  k.graPfad = Datei("E0", 10, 0);
  k.bit = true;
  k.titel = "E0.0";
  DruckEinstellungen e;
  e.cbRasterDrucken = false;
  DruckDokument dok({k}, 0, 0, {}, e);
  const std::string pdf = umgebung.Pfad("rahmen.pdf");
  QPrinter drucker(QPrinter::HighResolution);
  A4(drucker, pdf);
  dok.GeometrieVonDrucker(drucker, 100.0);
  ASSERT_TRUE(dok.LayoutErstellen());
  ASSERT_EQ(dok.Seitenanzahl(), 1);
  ASSERT_EQ(dok.AlleSeitenDrucken(drucker), 1);
  const std::string png = umgebung.Pfad("rahmen");
  Ausgabe("pdftoppm", {"-r", "300", "-png", QString::fromStdString(pdf), QString::fromStdString(png)});
  QImage s(QString::fromStdString(png + "-1.png"));
  ASSERT_FALSE(s.isNull());
  // A bit band of 5 mm (59 px) at 354: the outline one pixel outside; no grid inside. The low
  // level lies one pixel above the band's bottom (412), under a 5 px pen.
  EXPECT_LT(s.pixelColor(1000, 353).lightness(), 200);
  EXPECT_GT(s.pixelColor(1000, 365).lightness(), 250);
  EXPECT_LT(s.pixelColor(400, 411).lightness(), 100);  // ten records 10 px apart from 354

  // The high level lies a pen width less one below the band's top: 354 + 5 - 1 = 358.
  DruckKurve hoch = k;
  hoch.graPfad = Datei("E1", 10, 1);
  DruckDokument eins({hoch}, 0, 0, {}, e);
  const std::string pdfHoch = umgebung.Pfad("hoch.pdf");
  A4(drucker, pdfHoch);
  eins.GeometrieVonDrucker(drucker, 100.0);
  ASSERT_TRUE(eins.LayoutErstellen());
  ASSERT_EQ(eins.AlleSeitenDrucken(drucker), 1);
  Ausgabe("pdftoppm", {"-r", "300", "-png", QString::fromStdString(pdfHoch), QString::fromStdString(png + "h")});
  QImage h(QString::fromStdString(png + "h-1.png"));
  ASSERT_FALSE(h.isNull());
  EXPECT_LT(h.pixelColor(400, 358).lightness(), 100);
  EXPECT_GT(h.pixelColor(400, 370).lightness(), 250);
  EXPECT_GT(h.pixelColor(400, 411).lightness(), 250);

  // A start after the recording gives no page and prints nothing.
  DruckDokument leer({k}, 60000, 0, {}, e);
  leer.GeometrieVonDrucker(drucker, 100.0);
  ASSERT_TRUE(leer.LayoutErstellen());
  EXPECT_EQ(leer.AlleSeitenDrucken(drucker), 0);
}

// A background signal shifted by 10 s lies on the page where the screen shows it: its first point
// 10 s (100 px at 100 ms per px) right of the foreground's first, and it ends with the period
// printed, also on the last page. Read back from the PDF: the background's grey (0xC0C0C0, 1 px)
// at the band's middle row (value 50 of 0..100), the foreground black along the band's bottom.
TEST_F(DruckenTest, HintergrundVerschobenUndAmEndeDesZeitraumsAbgeschnitten) {
  // The background recording started at another time; its times count from its own start.
  DruckKurve k = MitHintergrund(Datei("MW10", 500, 0), Datei("MW10_hg", 600, 50, kT0 + 86400), 10000);
  k.titel = "MW10";
  DruckEinstellungen e;
  e.cbRasterDrucken = false;
  // The period 0 .. 450 s: pages of 200 s (2007 px at 100 ms per px), the last one from record 402
  // to the period's end.
  DruckDokument dok({k}, 0, 450000, {}, e);
  const std::string pdf = umgebung.Pfad("hintergrund.pdf");
  QPrinter drucker(QPrinter::HighResolution);
  ASSERT_NO_FATAL_FAILURE(Einrichten(dok, drucker, pdf));
  ASSERT_EQ(dok.Seitenanzahl(), 3);
  ASSERT_EQ(dok.Seiten()[2].ersterSatz, 402u);
  const int ende = static_cast<int>(dok.Seiten()[2].letzterSatz - 402) * 10;  // px of the last page's span
  ASSERT_GE(ende, 480);
  ASSERT_LT(ende, 600);
  ASSERT_EQ(dok.AlleSeitenDrucken(drucker), 3);
  const Band b = dok.Baender()[0];
  const int links = dok.Geometrie().signalFlaeche.links;  // 354
  const int mitte = Mitte(b);

  const std::string png = umgebung.Pfad("hg");
  Ausgabe("pdftoppm", {"-r", "300", "-png", QString::fromStdString(pdf), QString::fromStdString(png)});
  const auto grau = [&](const QImage& bild, int x) {
    for (int y = mitte - 2; y <= mitte + 2; ++y) {
      const QColor c = bild.pixelColor(x, y);
      if (c.red() < 240 && c.red() > 120 && std::abs(c.red() - c.blue()) < 10) return true;
    }
    return false;
  };
  // The first and last x with the background's grey in the band's middle, inside the outline.
  const auto spanne = [&](const QImage& bild) {
    int erstes = -1, letztes = -1;
    for (int x = links + 3; x < dok.Geometrie().signalFlaeche.rechts - 3; ++x) {
      if (!grau(bild, x)) continue;
      if (erstes < 0) erstes = x;
      letztes = x;
    }
    return std::pair{erstes, letztes};
  };
  QImage s1(QString::fromStdString(png + "-1.png"));
  QImage s3(QString::fromStdString(png + "-3.png"));
  ASSERT_FALSE(s1.isNull());
  ASSERT_FALSE(s3.isNull());
  // The foreground's first point is the signal area's left edge.
  EXPECT_LT(s1.pixelColor(links + 3, b.unten - 1).lightness(), 100);
  const auto [von1, bis1] = spanne(s1);
  EXPECT_NEAR(von1, links + 100, 2);
  EXPECT_GT(bis1, links + 1990);  // on to the page's end (200 s = 2000 px)
  // The last page: the foreground up to the period's end; the background from the left edge (its
  // sample of 392 s lies at 402 s) to the same end and nothing after.
  const auto [von3, bis3] = spanne(s3);
  EXPECT_LE(von3, links + 5);
  EXPECT_NEAR(bis3, links + ende, 3);
  EXPECT_LT(s3.pixelColor(links + ende - 2, b.unten - 1).lightness(), 100);
  EXPECT_GT(s3.pixelColor(links + ende + 20, b.unten - 1).lightness(), 250);
}

// Where the background runs along the foreground (no shift, the same values), the foreground lies
// on top, as on the screen: the thin grey line stays under the 5 px black one. Read back without
// anti-aliasing, no pixel of the grey 0xC0C0C0 is left along the curve's row.
TEST_F(DruckenTest, VordergrundLiegtUeberDemHintergrund) {
  DruckEinstellungen e;
  e.cbRasterDrucken = false;
  DruckDokument dok({MitHintergrund(Datei("MW20", 100, 50), Datei("MW20_hg", 100, 50), 0)}, 0, 0, {}, e);
  const std::string pdf = umgebung.Pfad("oben.pdf");
  QPrinter drucker(QPrinter::HighResolution);
  ASSERT_NO_FATAL_FAILURE(Einrichten(dok, drucker, pdf));
  ASSERT_EQ(dok.AlleSeitenDrucken(drucker), 1);
  const int links = dok.Geometrie().signalFlaeche.links;
  const int mitte = Mitte(dok.Baender()[0]);
  const std::string png = umgebung.Pfad("oben");
  Ausgabe("pdftoppm", {"-r", "300", "-aa", "no", "-aaVector", "no", "-png", "-singlefile",
                       QString::fromStdString(pdf), QString::fromStdString(png)});
  const QImage bild(QString::fromStdString(png + ".png"));
  ASSERT_FALSE(bild.isNull());
  int grau = 0, schwarz = 0;
  for (int x = links + 10; x < links + 900; ++x)  // 99 s at 10 px per s
    for (int y = mitte - 4; y <= mitte + 4; ++y) {
      const QRgb c = bild.pixel(x, y) & 0xFFFFFF;
      grau += c == 0xC0C0C0;
      schwarz += c == 0;
    }
  EXPECT_GE(schwarz, 890 * 4) << "the foreground's line along the row";
  EXPECT_EQ(grau, 0);
}

// A run of one page shows no progress window; a run of six shows one over pages 0 to 5 with the
// page count in its text. Both end in a PDF file with their pages.
TEST_F(DruckenTest, FortschrittNurBeiMehrAlsEinerSeite) {
  QWidget owner;
  const auto lauf = [&](DruckDokument& dok, const std::string& pdf, QString& text, int& maximum) {
    QPrinter drucker(QPrinter::HighResolution);
    A4(drucker, pdf);
    dok.GeometrieVonDrucker(drucker, 100.0);
    QTimer wache;
    QObject::connect(&wache, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<core::TDlgFortschrittForm*>(w); f && f->isVisible()) {
          text = f->LabelMeldung->text();
          maximum = f->ProgressBar->maximum();
        }
    });
    wache.start(1);
    return DruckLaufen(&owner, dok, drucker);
  };

  DruckKurve k;
  k.graPfad = Datei("E0", 10, 0);
  k.bit = true;
  DruckDokument eine({k}, 0, 0, {}, DruckEinstellungen{});
  QString text;
  int maximum = -1;
  EXPECT_EQ(lauf(eine, umgebung.Pfad("eine.pdf"), text, maximum), 1);
  EXPECT_TRUE(text.isEmpty());

  // 500 records 1 s apart at 100 ms per px over 2007 px: three slices.
  std::vector<DruckKurve> kurven(4);
  for (int i = 0; i < 4; ++i) kurven[i].graPfad = Datei("MW" + std::to_string(i), 500, 0);
  DruckEinstellungen e;
  e.iHoeheDigitaleSignale = 59;
  DruckDokument sechs(kurven, 0, 0, {}, e);
  EXPECT_EQ(lauf(sechs, umgebung.Pfad("sechs.pdf"), text, maximum), 6);
  EXPECT_EQ(text, "Print 6 pages [Hold ESC to cancel]...");
  EXPECT_EQ(maximum, 5);
}

// A printout that cannot be made is said, never passed over: no printer and no file (9270, before
// any layout), a file whose folder does not exist (9271), a disk that takes nothing (/dev/full,
// 9272). Each gives -1; a good file gives its pages without a message.
TEST_F(DruckenTest, DruckzielOhneDruckerUnbeschreibbarOderVollWirdGemeldet) {
  QWidget owner;
  DruckKurve k;
  k.graPfad = Datei("E0", 10, 0);
  k.bit = true;
  const struct {
    const char* fall;
    std::string datei;  // empty: no output file
    int ergebnis;
    int meldung;  // 0: none
  } faelle[] = {
      {"keine Datei", "", -1, 9270},
      {"Ordner fehlt", umgebung.Pfad("fehlt/aus.pdf"), -1, 9271},
      {"Datentraeger voll", "/dev/full", -1, 9272},
      {"gut", umgebung.Pfad("gut.pdf"), 1, 0},
  };
  for (const auto& f : faelle) {
    const std::size_t vorher = seam.Nummern().size();
    QPrinter drucker(QPrinter::HighResolution);
    A4(drucker, f.datei);
    EXPECT_EQ(DruckZiel(drucker).toStdString(), f.datei) << f.fall;
    DruckDokument dok({k}, 0, 0, {}, DruckEinstellungen{});
    dok.GeometrieVonDrucker(drucker, 100.0);
    EXPECT_EQ(DruckLaufen(&owner, dok, drucker), f.ergebnis) << f.fall;
    const std::vector<int> nummern = seam.Nummern();
    if (f.meldung == 0) {
      EXPECT_EQ(nummern.size(), vorher) << f.fall;
    } else {
      ASSERT_EQ(nummern.size(), vorher + 1) << f.fall;
      EXPECT_EQ(nummern.back(), f.meldung) << f.fall;
    }
  }
}

// A first signal whose value file cannot be read is said in the print run and in the preview
// (1368), not passed over with an empty printout.
TEST_F(DruckenTest, UnlesbareWertedateiWirdGemeldet) {
  DruckKurve k;
  k.graPfad = umgebung.Pfad("fehlt.GRA");
  k.bit = true;
  QWidget owner;
  QPrinter drucker(QPrinter::HighResolution);
  A4(drucker, umgebung.Pfad("fehlt.pdf"));
  {
    DruckDokument dok({k}, 0, 0, {}, DruckEinstellungen{});
    dok.GeometrieVonDrucker(drucker, 100.0);
    EXPECT_EQ(DruckLaufen(&owner, dok, drucker), -1);
    ASSERT_FALSE(seam.Nummern().empty());
    EXPECT_EQ(seam.Nummern().back(), 1368);
  }
  const std::size_t vorher = seam.Nummern().size();
  DruckDokument dok({k}, 0, 0, {}, DruckEinstellungen{});
  dok.GeometrieVonDrucker(drucker, 100.0);
  TDlgDruckVorschau vorschau(&owner, dok, true, nullptr);
  vorschau.show();
  ASSERT_TRUE(testhilfe::WartenBis([&] { return vorschau.LayoutFertig(); }));
  ASSERT_EQ(seam.Nummern().size(), vorher + 1);
  EXPECT_EQ(seam.Nummern().back(), 1368);
  EXPECT_EQ(dok.Seitenanzahl(), 0);
}

// The preview makes its layout once it is shown, beside the GUI thread; its page surface stands
// at (20, 20) in the frame, 40 px less high than the frame, as wide as A4's proportions ask. It
// pages only through the block of 29999 records loaded for the first page: a page reaching past
// it is refused with text 1820 and the current page stays.
TEST_F(DruckenTest, VorschauSeitenImGeladenenBlock) {
  DruckKurve k;
  k.graPfad = Datei("MW0", 40000, 7);
  k.maximum = 10;
  DruckDokument dok({k}, 0, 0, {}, DruckEinstellungen{});
  QPrinter drucker(QPrinter::HighResolution);
  A4(drucker, umgebung.Pfad("vorschau.pdf"));
  // 40 s per px: a page holds a few thousand to 29995 records.
  dok.GeometrieVonDrucker(drucker, 40000.0);
  bool drucken = true;
  TDlgDruckVorschau vorschau(nullptr, dok, true, &drucken);
  EXPECT_FALSE(drucken);
  EXPECT_FALSE(vorschau.ToolButtonNextPage->isEnabled());
  vorschau.show();
  // The page's box in the frame as it is once the window's layout has settled: A4's proportions,
  // 20 px from the frame's edges.
  auto seitenFlaeche = [&] {
    const int h = vorschau.gb->height() - 40;
    return QRect(20, 20, static_cast<int>(h * 2479.0 / 3508.0), h);
  };
  ASSERT_TRUE(testhilfe::WartenBis(
      [&] { return vorschau.LayoutFertig() && vorschau.PaintBox->geometry() == seitenFlaeche(); }));
  EXPECT_TRUE(vorschau.ToolButtonNextPage->isEnabled());
  EXPECT_EQ(vorschau.PaintBox->geometry(), seitenFlaeche());
  ASSERT_GE(dok.Seitenanzahl(), 2);
  EXPECT_EQ(dok.EndeGeladenerSatz(), 29999u);
  EXPECT_EQ(vorschau.PanelSeitenInfo->text(), QString("1 / %1").arg(dok.Seitenanzahl()));

  int erwartet = 0;
  while (dok.Seiten()[erwartet + 1].letzterSatz < 29999) {
    vorschau.ToolButtonNextPageClick();
    ++erwartet;
    ASSERT_EQ(vorschau.AktuelleSeite(), erwartet);
  }
  EXPECT_TRUE(seam.Nummern().empty());
  vorschau.ToolButtonNextPageClick();
  EXPECT_EQ(vorschau.AktuelleSeite(), erwartet);
  EXPECT_EQ(seam.Nummern(), std::vector<int>{1820});
  EXPECT_EQ(vorschau.PanelSeitenInfo->text(), QString("%1 / %2").arg(erwartet + 1).arg(dok.Seitenanzahl()));
  // The print button closes the preview and asks for a print run.
  vorschau.ToolButtonDruckenClick();
  EXPECT_TRUE(drucken);
  EXPECT_EQ(vorschau.result(), QDialog::Accepted);
}

// A printed signal takes its minimum and maximum from its description file. A file that holds
// none has them worked out from the whole value file first, with text 1822 naming the operand in
// the message field while the hourglass is on, and written back; a BOOL signal, a file that holds
// them and a signal with fixed limits are not scanned, or keep their scale.
TEST_F(DruckenTest, MinMaxAusDerBeschreibungsdateiOderAusDenWerten) {
  // MW10: 5, 3, 9, 7 (whole file: 3..9), no Min/Max yet.
  auto satzDatei = [&](const std::string& name, const std::vector<std::uint32_t>& werte) {
    std::string s(werte.size() * signale::kSatzGroesse, '\0');
    for (std::size_t i = 0; i < werte.size(); ++i)
      signale::GraSatzKodieren({kT0 + static_cast<std::uint32_t>(i), 0, werte[i]},
                               reinterpret_cast<std::uint8_t*>(s.data()) + i * signale::kSatzGroesse);
    testhilfe::DateiSchreiben(umgebung.Pfad(name + ".GRA"), s);
    return umgebung.Pfad(name + ".INI");
  };
  struct Fall {
    std::string name;
    std::string ini;
    std::vector<std::uint32_t> werte;
    bool yAuto;
    bool gescannt;
    double minimum, maximum;  // expected scale
    std::string minIni, maxIni;  // expected in the description file afterwards
  };
  const std::vector<Fall> faelle = {
      {"MW10", "D=3\r\nOperand=MW10\r\n", {5, 3, 9, 7}, true, true, 3, 9, "3", "9"},
      {"MW12", "D=3\r\nOperand=MW12\r\nMin=1\r\nMax=50\r\n", {5, 3, 9, 7}, true, false, 1, 50, "1", "50"},
      {"M1.0", "D=1\r\nOperand=M1.0\r\n", {0, 1, 0}, true, false, -1, -1, "", ""},
      // Fixed limits: the file's figures come from the values all the same, the scale stays.
      {"MW14", "D=3\r\nOperand=MW14\r\nYAuto=0\r\nYMin=0\r\nYMax=100\r\n", {20, 40}, false, true, -1, -1,
       "20", "40"},
  };
  std::vector<DruckKurve> kurven;
  for (const Fall& f : faelle) {
    DruckKurve k;
    k.iniPfad = satzDatei(f.name, f.werte);
    testhilfe::DateiSchreiben(k.iniPfad, "[INIT]\r\n" + f.ini);
    k.graPfad = umgebung.Pfad(f.name + ".GRA");
    k.yAuto = f.yAuto;
    k.minimum = k.maximum = -1;  // the window's figures
    k.titelMit = [](const std::string& mn, const std::string& mx) { return "T" + mn + "," + mx; };
    kurven.push_back(std::move(k));
  }
  std::vector<std::string> texte;
  std::vector<unsigned> sanduhr;
  QWidget owner;
  DruckMinMaxHolen(&owner, kurven, [&](const std::string& t) {
    texte.push_back(t);
    sanduhr.push_back(core::SanduhrZaehler());
  });
  // Two scans, each shown before the hourglass goes on and cleared before it goes off.
  EXPECT_EQ(texte, (std::vector<std::string>{core::SprachTextF(1822, std::string("MW10")), "",
                                             core::SprachTextF(1822, std::string("MW14")), ""}));
  ASSERT_EQ(sanduhr.size(), 4u);
  EXPECT_EQ(sanduhr[0], 0u);
  EXPECT_EQ(sanduhr[1], 1u);
  EXPECT_EQ(core::SanduhrZaehler(), 0u);
  EXPECT_NE(texte[0].find("MW10"), std::string::npos);
  for (std::size_t i = 0; i < faelle.size(); ++i) {
    const Fall& f = faelle[i];
    SCOPED_TRACE(f.name);
    EXPECT_EQ(kurven[i].minimum, f.minimum);
    EXPECT_EQ(kurven[i].maximum, f.maximum);
    EXPECT_EQ(platform::ProfilLesen("INIT", "Min", "", 50, kurven[i].iniPfad), f.minIni);
    EXPECT_EQ(platform::ProfilLesen("INIT", "Max", "", 50, kurven[i].iniPfad), f.maxIni);
  }
  EXPECT_EQ(kurven[0].titel, "T      Min: 3,      Max: 9");
  EXPECT_EQ(kurven[1].titel, "T      Min: 1,      Max: 50");

  // Now that the file holds them, nothing is scanned again.
  texte.clear();
  DruckMinMaxHolen(&owner, kurven, [&](const std::string& t) { texte.push_back(t); });
  EXPECT_TRUE(texte.empty());
}

// Figures worked out for a printout that their description files do not take are printed all the
// same; the user learns once for the printout, with the first file, that they were not stored (the
// next printout works them out again and then stores them).
TEST_F(DruckenTest, MinMaxDieNichtGespeichertWerdenMeldetDerDruckEinmal) {
  std::vector<DruckKurve> kurven;
  for (const auto& [name, werte] : {std::pair{std::string("MW10"), std::vector<std::uint32_t>{5, 3, 9, 7}},
                                    std::pair{std::string("MW12"), std::vector<std::uint32_t>{1, 8}}}) {
    std::string s(werte.size() * signale::kSatzGroesse, '\0');
    for (std::size_t i = 0; i < werte.size(); ++i)
      signale::GraSatzKodieren({kT0 + static_cast<std::uint32_t>(i), 0, werte[i]},
                               reinterpret_cast<std::uint8_t*>(s.data()) + i * signale::kSatzGroesse);
    testhilfe::DateiSchreiben(umgebung.Pfad(name + ".GRA"), s);
    DruckKurve k;
    k.iniPfad = umgebung.Pfad(name + ".INI");
    testhilfe::DateiSchreiben(k.iniPfad, "[INIT]\r\nD=3\r\nOperand=" + name + "\r\n");
    k.graPfad = umgebung.Pfad(name + ".GRA");
    k.yAuto = true;
    kurven.push_back(std::move(k));
  }
  QWidget owner;
  {
    testhilfe::Schreibgrenze grenze(10);
    ASSERT_TRUE(grenze.Gesetzt());
    DruckMinMaxHolen(&owner, kurven, [](const std::string&) {});
  }
  ASSERT_EQ(seam.Nummern(), std::vector<int>{9165});
  EXPECT_EQ(seam.meldungen[0].text,
            core::SprachTextF(9165, kurven[0].iniPfad, std::string(std::strerror(EFBIG))));
  EXPECT_EQ(kurven[0].minimum, 3);
  EXPECT_EQ(kurven[0].maximum, 9);
  EXPECT_EQ(kurven[1].minimum, 1);
  EXPECT_EQ(kurven[1].maximum, 8);
  EXPECT_EQ(platform::ProfilLesen("INIT", "Max", "", 50, kurven[1].iniPfad), "");

  seam.meldungen.clear();
  DruckMinMaxHolen(&owner, kurven, [](const std::string&) {});
  EXPECT_TRUE(seam.meldungen.empty());
  EXPECT_EQ(platform::ProfilLesen("INIT", "Max", "", 50, kurven[1].iniPfad), "8");
}

// The preview reads and draws a page beside the GUI thread: until the page is drawn the surface
// shows the empty page with the hourglass on, then the page's title, bands and curve; paging
// starts the next page the same way, and Esc closes the preview while a page is being drawn.
TEST_F(DruckenTest, VorschauZeichnetSeitenNebenDerOberflaeche) {
  DruckKurve k;
  k.graPfad = Datei("MW0", 20000, 7);
  k.maximum = 10;
  DruckDokument dok({k}, 0, 0, {}, DruckEinstellungen{});
  QPrinter drucker(QPrinter::HighResolution);
  A4(drucker, umgebung.Pfad("vorschau2.pdf"));
  dok.GeometrieVonDrucker(drucker, 2000.0);
  // Dark pixels on the surface: only what the page itself draws (text, frame, curve) is dark.
  auto dunkel = [](QWidget* w) {
    const QImage b = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x) n += qGray(b.pixel(x, y)) < 100;
    return n;
  };
  {
    TDlgDruckVorschau vorschau(nullptr, dok, true, nullptr);
    vorschau.show();
    ASSERT_TRUE(testhilfe::WartenBis([&] { return vorschau.LayoutFertig(); }));
    ASSERT_GE(dok.Seitenanzahl(), 3);
    ASSERT_TRUE(testhilfe::WartenBis([&] { return vorschau.SeiteBereit(); }));
    EXPECT_EQ(core::SanduhrZaehler(), 0u);
    EXPECT_GT(dunkel(vorschau.PaintBox), 0);
    // The next page: not drawn before the worker's image has been taken by the event loop.
    vorschau.ToolButtonNextPageClick();
    EXPECT_EQ(vorschau.AktuelleSeite(), 1);
    EXPECT_FALSE(vorschau.SeiteBereit());
    EXPECT_EQ(core::SanduhrZaehler(), 1u);
    EXPECT_EQ(dunkel(vorschau.PaintBox), 0);
    ASSERT_TRUE(testhilfe::WartenBis([&] { return vorschau.SeiteBereit(); }));
    EXPECT_EQ(core::SanduhrZaehler(), 0u);
    EXPECT_GT(dunkel(vorschau.PaintBox), 0);
    // Paging twice while a page is drawn ends on the page shown last.
    vorschau.ToolButtonNextPageClick();
    vorschau.ToolButtonPriorPageClick();
    EXPECT_EQ(vorschau.AktuelleSeite(), 1);
    ASSERT_TRUE(testhilfe::WartenBis([&] { return vorschau.SeiteBereit(); }));
    vorschau.ToolButtonPriorPageClick();
    EXPECT_FALSE(vorschau.SeiteBereit());
    // Esc while the page is drawn closes the preview; destroying it waits for the worker.
    QTest::keyClick(&vorschau, Qt::Key_Escape);
    EXPECT_FALSE(vorschau.isVisible());
    EXPECT_EQ(vorschau.result(), QDialog::Rejected);
  }
  EXPECT_EQ(core::SanduhrZaehler(), 0u);
  EXPECT_TRUE(seam.Nummern().empty());
}

// The preview shows what the printer gets: page 1 drawn by the preview and the same page of the
// PDF rasterised to the preview's size show the curve (a square wave, pen width 5 at 300 and at
// 1200 dpi, the latter a printer's high resolution where 5 dots are half a preview pixel) in the
// same pixels: as many dark pixels in the band, and in each column the same middle row.
TEST_F(DruckenTest, VorschauZeigtDieKurveWieDerDruck) {
  std::string s(600 * signale::kSatzGroesse, '\0');
  for (std::uint32_t i = 0; i < 600; ++i)
    signale::GraSatzKodieren({kT0 + i, 0, i / 20 % 2 * 100}, reinterpret_cast<std::uint8_t*>(s.data()) +
                                                                 i * signale::kSatzGroesse);
  DruckKurve k;
  k.graPfad = umgebung.Pfad("MW0.GRA");
  testhilfe::DateiSchreiben(k.graPfad, s);
  k.minimum = 0;
  k.maximum = 100;
  DruckEinstellungen e;
  e.cbRasterDrucken = false;
  e.iAnzahlFussZeilen = 1;
  for (int dpi : {300, 1200}) {
    SCOPED_TRACE(dpi);
    DruckDokument dok({k}, 0, 0, {}, e);
    const std::string pdf = umgebung.Pfad("vergleich" + std::to_string(dpi) + ".pdf");
    QPrinter drucker(QPrinter::HighResolution);
    A4(drucker, pdf);
    drucker.setResolution(dpi);
    dok.GeometrieVonDrucker(drucker, 100.0 * 300 / dpi);
    ASSERT_TRUE(dok.LayoutErstellen());
    ASSERT_GE(dok.AlleSeitenDrucken(drucker), 1);

    TDlgDruckVorschau vorschau(nullptr, dok, true, nullptr);
    vorschau.resize(1100, 1500);
    vorschau.show();
    ASSERT_TRUE(testhilfe::WartenBis([&] { return vorschau.LayoutFertig(); }));
    ASSERT_TRUE(testhilfe::WartenBis([&] { return vorschau.SeiteBereit(); }));
    const QImage bild = vorschau.PaintBox->grab().toImage();
    const int w = bild.width(), h = bild.height();
    ASSERT_GT(h, 900);
    const std::string png = umgebung.Pfad("vergleich" + std::to_string(dpi));
    Ausgabe("pdftoppm", {"-f", "1", "-l", "1", "-scale-to-x", QString::number(w), "-scale-to-y", QString::number(h),
                         "-png", "-singlefile", QString::fromStdString(pdf), QString::fromStdString(png)});
    const QImage druck(QString::fromStdString(png + ".png"));
    ASSERT_EQ(druck.size(), bild.size());

    // Inside the band, away from its outline: the curve's pixels of both pictures.
    const double skala = static_cast<double>(h) / dok.Geometrie().seite.Hoehe();
    const Band b = dok.Baender()[0];
    const int x0 = static_cast<int>(dok.Geometrie().signalFlaeche.links * skala) + 4;
    const int x1 = static_cast<int>(dok.Geometrie().signalFlaeche.rechts * skala) - 4;
    const int y0 = static_cast<int>(b.oben * skala) - 3, y1 = static_cast<int>(b.unten * skala) + 3;
    const auto dunkel = [](const QImage& i, int x, int y) { return qGray(i.pixel(x, y)) < 128; };
    int nVorschau = 0, nDruck = 0, spaltenAbweichend = 0, spalten = 0;
    for (int x = x0; x <= x1; ++x) {
      long sv = 0, sd = 0;
      int cv = 0, cd = 0;
      for (int y = y0; y <= y1; ++y) {
        if (dunkel(bild, x, y)) sv += y, ++cv;
        if (dunkel(druck, x, y)) sd += y, ++cd;
      }
      nVorschau += cv;
      nDruck += cd;
      if (cv == 0 && cd == 0) continue;
      ++spalten;
      if (cv == 0 || cd == 0 || std::abs(static_cast<double>(sv) / cv - static_cast<double>(sd) / cd) > 2.0)
        ++spaltenAbweichend;
    }
    ASSERT_GT(nDruck, 0);
    EXPECT_NEAR(static_cast<double>(nVorschau) / nDruck, 1.0, 0.2) << nVorschau << " vs " << nDruck;
    EXPECT_LT(spaltenAbweichend, spalten / 20 + 2) << spalten;
  }
}

// The preview form takes its size from the main window it was started under: 97 % of its width
// when the page lies, 97 % of its height when it stands.
TEST_F(DruckenTest, VorschauFormNachDemHauptfenster) {
  DruckKurve k;
  k.graPfad = Datei("MW0", 10, 0);
  DruckDokument dok({k}, 0, 0, {}, DruckEinstellungen{});
  QPrinter drucker(QPrinter::HighResolution);
  A4(drucker, umgebung.Pfad("form.pdf"));
  dok.GeometrieVonDrucker(drucker, 100.0);
  QWidget haupt;
  haupt.resize(1000, 800);
  auto* kind = new QWidget(&haupt);
  {
    TDlgDruckVorschau quer(kind, dok, false, nullptr);
    EXPECT_EQ(quer.width(), 970);
  }
  TDlgDruckVorschau hoch(kind, dok, true, nullptr);
  EXPECT_EQ(hoch.height(), 776);
  // 776 x 2479 / 3508 + 40
  EXPECT_EQ(hoch.width(), static_cast<int>(776 * 2479.0 / 3508.0 + 40));
}

}  // namespace

#include "AsciiExport.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Cp1252.h"
#include "GraDatei.h"
#include "Messpunkt.h"
#include "Sprachen.h"
#include "Zeitstempel.h"

namespace analyse {

namespace {

bool IstDbOperand(const std::string& operand) { return !operand.empty() && operand.front() == 'D'; }

std::string OperandName(const std::string& operand, std::uint16_t dbNr) {
  return IstDbOperand(operand) ? "DB" + std::to_string(dbNr) + "." + operand : operand;
}

template <class Z>
void ZahlAnhaengen(std::string& aus, Z z) {
  char puffer[24];
  auto [ende, ec] = std::to_chars(puffer, puffer + sizeof puffer, z);
  aus.append(puffer, ende);
}

// Reads one value file front to back in blocks, record by record.
class SatzStrom {
 public:
  explicit SatzStrom(const std::string& pfad) : leser_(pfad), puffer_(kBlockSaetze * signale::kSatzGroesse) {}
  bool Offen() const { return leser_.Offen(); }
  // Record `index` (called with 0, 1, 2, ...); false when the file holds no such record.
  bool Lesen(std::uint32_t index, signale::GraSatz& satz) {
    if (index >= blockAnfang_ + blockSaetze_) {
      blockAnfang_ = index;
      blockSaetze_ = leser_.SaetzeLesen(index, kBlockSaetze, puffer_.data());
      if (blockSaetze_ == 0) return false;
    }
    satz = signale::GraSatzDekodieren(puffer_.data() + (index - blockAnfang_) * signale::kSatzGroesse);
    return true;
  }

 private:
  static constexpr std::uint32_t kBlockSaetze = 65536;
  signale::GraLeser leser_;
  std::vector<std::uint8_t> puffer_;
  std::uint32_t blockAnfang_ = 0;
  std::uint32_t blockSaetze_ = 0;
};

// The export file with a large buffer of its own; a failed write is kept until the end.
class AusgabeDatei {
 public:
  explicit AusgabeDatei(const std::string& pfad) : datei_(std::fopen(pfad.c_str(), "wb")) {
    puffer_.reserve(kPufferGroesse + 4096);
  }
  ~AusgabeDatei() { Schliessen(); }
  bool Offen() const { return datei_ != nullptr; }
  std::string& Puffer() { return puffer_; }
  void Leeren(bool immer = false) {
    if (!immer && puffer_.size() < kPufferGroesse) return;
    if (datei_ && !puffer_.empty() && std::fwrite(puffer_.data(), 1, puffer_.size(), datei_) != puffer_.size()) {
      fehler_ = true;
    }
    puffer_.clear();
  }
  // Writes what is left and closes; false when anything could not be written.
  bool Schliessen() {
    if (!datei_) return !fehler_;
    Leeren(true);
    if (std::fflush(datei_) != 0) fehler_ = true;
    if (std::fclose(datei_) != 0) fehler_ = true;
    datei_ = nullptr;
    return !fehler_;
  }

 private:
  static constexpr std::size_t kPufferGroesse = 1 << 20;
  std::FILE* datei_;
  std::string puffer_;
  bool fehler_ = false;
};

void Begrenzt(std::string& aus, const std::string& d, const std::string& text) {
  aus += d;
  aus += text;
  aus += d;
}

}  // namespace

std::string ExportSignalName(const std::string& operand, std::uint16_t dbNr, const std::string& symbol) {
  std::string name = OperandName(operand, dbNr);
  if (!symbol.empty()) name += " '" + symbol + "'";
  return name;
}

std::string ExportListenName(const std::string& operand, std::uint16_t dbNr, const std::string& symbol) {
  std::string name = OperandName(operand, dbNr);
  if (!symbol.empty()) name += ", " + symbol;
  return name;
}

void ZeichenErsetzen(std::string& text, char von, char nach) {
  for (char& c : text) {
    if (c == von) c = nach;
  }
}

ExportZeichen ExportZeichenAus(const std::string& feldBegrenzung, const std::string& feldTrennung) {
  ExportZeichen z;
  if (!feldBegrenzung.empty() && feldBegrenzung.front() != ' ') z.begrenzung = feldBegrenzung.substr(0, 1);
  if (!feldTrennung.empty()) z.trennung = feldTrennung.front();
  return z;
}

void ExportWertAnhaengen(std::string& aus, int datenTyp, std::uint32_t roh) {
  switch (datenTyp) {
    case 4:  // DWORD
      ZahlAnhaengen(aus, roh);
      break;
    case 6:  // INT: the low 16 bits, signed
      ZahlAnhaengen(aus, static_cast<std::int16_t>(roh & 0xFFFFu));
      break;
    case 5: {  // FLOAT, as "%f" with a decimal comma
      float f;
      std::memcpy(&f, &roh, sizeof f);
      char puffer[400];
      int n = std::snprintf(puffer, sizeof puffer, "%f", static_cast<double>(f));
      std::size_t anfang = aus.size();
      aus.append(puffer, static_cast<std::size_t>(n > 0 ? n : 0));
      for (std::size_t i = anfang; i < aus.size(); ++i) {
        if (aus[i] == '.') aus[i] = ',';
      }
      break;
    }
    default:  // BOOL, BYTE, WORD, DINT: the 32 bits as a signed number
      ZahlAnhaengen(aus, static_cast<std::int32_t>(roh));
      break;
  }
}

void ExportSpracheUebernehmen(ExportAuftrag& a) {
  a.deutsch = core::AktuelleSprache() == core::kDeutsch;
  a.kopfDatum = core::SprachText(1655);
  a.kopfZeit = core::SprachText(1249);
}

ExportBericht AsciiExportSchreiben(const ExportAuftrag& a, const std::function<bool(int prozent)>& fortschritt) {
  ExportBericht bericht;
  const std::string& d = a.zeichen.begrenzung;
  const char s = a.zeichen.trennung;

  std::string kopf;
  Begrenzt(kopf, d, a.kopfDatum);
  kopf += s;
  Begrenzt(kopf, d, a.kopfZeit);
  kopf += s;
  for (std::size_t i = 0; i < a.signale.size(); ++i) {
    if (i > 0) kopf += s;
    Begrenzt(kopf, d, a.signale[i].name);
  }
  kopf += "\r\n";

  AusgabeDatei aus(a.zielPfad);
  if (!aus.Offen()) return bericht;
  aus.Puffer() += platform::Utf8ZuCp1252(kopf);

  std::vector<std::unique_ptr<SatzStrom>> stroeme;
  stroeme.reserve(a.signale.size());
  for (std::size_t i = 0; i < a.signale.size(); ++i) {
    stroeme.push_back(std::make_unique<SatzStrom>(a.signale[i].graPfad));
  }

  // Date and time texts change once a second at most: they are built again only then.
  std::uint32_t letzteSekunden = signale::kPauseSekunden;
  char datumZeit[64];
  std::size_t datumLaenge = 0, zeitAnfang = 0, zeitLaenge = 0;
  const std::string pauseText = "Trigger=0";

  ExportErgebnis ergebnis = a.satzAnzahl == 0 ? ExportErgebnis::Leer : ExportErgebnis::Fertig;
  int prozent = -1;
  std::string& zeile = aus.Puffer();
  for (std::uint64_t k = 0; k < a.satzAnzahl; ++k) {
    const int p = static_cast<int>(k * 100 / a.satzAnzahl);
    if (p != prozent || (k & 0x3FF) == 0) {
      prozent = p;
      if (fortschritt && !fortschritt(p)) {
        ergebnis = ExportErgebnis::Abgebrochen;
        break;
      }
    }
    const std::size_t zeilenAnfang = zeile.size();
    for (std::size_t i = 0; i < a.signale.size(); ++i) {
      SatzStrom& strom = *stroeme[i];
      signale::GraSatz satz;
      if (!strom.Offen()) {
        ergebnis = ExportErgebnis::NichtGeoeffnet;
      } else if (k > 0xFFFFFFFFu || !strom.Lesen(static_cast<std::uint32_t>(k), satz)) {
        ergebnis = ExportErgebnis::ZuKurz;
      }
      if (ergebnis == ExportErgebnis::NichtGeoeffnet || ergebnis == ExportErgebnis::ZuKurz) {
        bericht.signal = static_cast<int>(i);
        zeile.resize(zeilenAnfang);
        break;
      }
      if (i == 0) {
        if (signale::IstPause(satz.sekunden)) {
          Begrenzt(zeile, d, pauseText);
          zeile += s;
          Begrenzt(zeile, d, pauseText);
        } else {
          if (satz.sekunden != letzteSekunden) {
            letzteSekunden = satz.sekunden;
            std::uint16_t tag, monat, jahr, stunde, minute, sekunde;
            core::SekundenZuDatum(satz.sekunden, tag, monat, jahr, stunde, minute, sekunde);
            int n = a.deutsch ? std::snprintf(datumZeit, sizeof datumZeit, "%02d.%02d.%04d", tag, monat, jahr)
                              : std::snprintf(datumZeit, sizeof datumZeit, "%04d-%02d-%02d", jahr, monat, tag);
            datumLaenge = static_cast<std::size_t>(n);
            zeitAnfang = datumLaenge;
            n = std::snprintf(datumZeit + zeitAnfang, sizeof datumZeit - zeitAnfang, "%02d:%02d:%02d.", stunde,
                              minute, sekunde);
            zeitLaenge = static_cast<std::size_t>(n);
          }
          zeile += d;
          zeile.append(datumZeit, datumLaenge);
          zeile += d;
          zeile += s;
          zeile += d;
          zeile.append(datumZeit + zeitAnfang, zeitLaenge);
          const unsigned ms = satz.millisekunden;
          if (ms < 1000) {
            const char drei[3] = {static_cast<char>('0' + ms / 100), static_cast<char>('0' + ms / 10 % 10),
                                  static_cast<char>('0' + ms % 10)};
            zeile.append(drei, 3);
          } else {
            ZahlAnhaengen(zeile, ms);
          }
          zeile += d;
        }
      }
      zeile += s;
      zeile += d;
      ExportWertAnhaengen(zeile, a.signale[i].datenTyp, satz.wert);
      zeile += d;
    }
    if (ergebnis != ExportErgebnis::Fertig) break;
    zeile += "\r\n";
    ++bericht.zeilen;
    aus.Leeren();
  }
  if (!aus.Schliessen() && ergebnis != ExportErgebnis::NichtGeoeffnet && ergebnis != ExportErgebnis::ZuKurz) {
    ergebnis = ExportErgebnis::Schreibfehler;
  }
  bericht.ergebnis = ergebnis;
  return bericht;
}

}  // namespace analyse

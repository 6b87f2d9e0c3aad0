#include "ProgrammAnbindungGui.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "AS511Bausteine.h"
#include "AufnahmeStartenGui.h"
#include "AuswertungAnbindungGui.h"
#include "DarstellungDlg.h"
#include "FensterAufzeichnungGui.h"
#include "FensterKopierenDlg.h"
#include "HauptAnbindungGui.h"
#include "HauptformularForm.h"
#include "KomuThread.h"
#include "Mc7Bausteine.h"
#include "ModemAnbindungGui.h"
#include "MpiV2.h"
#include "Pfade.h"
#include "S7AGZugriff.h"
#include "SMSVersendenDlg.h"
#include "SoftSpsAnbindung.h"
#include "VerbindungClass.h"
#include "Verbindungen.h"
#include "VerbindungsDialogeDlg.h"
#include "ZyklusgenauVorbereitungDlg.h"

namespace programm {

void ProgrammAnbinden() {
  core::ProgrammHaken haken;
  haken.simaticManagerLaden = [] { return platform::MPI_V2_SimaticManagerDLLFunktionenLaden(); };
  haken.verbindungenLaden = [] { plc::VerbindungsTabelleLaden(); };
  // The recording shares the main window's stop code, activity and critical section, and polls
  // on the main window's communication thread.
  haken.hauptAnbinden = [](core::THauptForm& h) { aufzeichnung::HauptFormAnbinden(h); };
  haken.komuThreadAnlegen = [] { return aufzeichnung::KomuThreadAnlegen(); };
  haken.modemThreadAnlegen = [] { return aufzeichnung::ModemThreadAnlegen(); };
  haken.smsDialog = [](core::THauptForm& h) { aufzeichnung::SMSDialogZeigen(&h); };
  // Putting a controller's own program back after a cycle-exact recording.
  haken.patchRueckgaengig = [](core::THauptForm& h) { aufzeichnung::PatchRueckgaengigBefehl(h); };
  haken.patchSicherungVorhanden = [](const std::string& projekt) {
    std::error_code f;
    return std::filesystem::is_directory(platform::PfadFinden(aufzeichnung::MC7SicherungsPfad(projekt)), f);
  };
  haken.hauptLoesen = [] { aufzeichnung::HauptAnbindungLoesen(); };
  // While the soft controller is bound, simulator connections report its information.
  haken.softSpsLaden = [] { programm::SoftSpsBinden(); };
  haken.simulatorFreigeben = [] { platform::S7AGZugriff_DLLFreigeben(); };
  haken.softSpsFreigeben = [] { programm::SoftSpsFreigeben(); };
  haken.simaticManagerFreigeben = [] { platform::MPI_V2_SimaticManagerDLLFreigeben(); };
  haken.verbindungenVerwalten = [](QWidget* owner) { plc::TDlgVerbindungenVerwaltenForm(owner).exec(); };
  haken.farbenEinstellen = [](QWidget* owner) { signale::FarbenEinstellenBefehl(owner); };
  haken.einstellungenBearbeiten = [](QWidget* owner) { signale::EinstellungenBefehl(owner); };
  haken.traceSetzen = [](bool an) { plc::TraceAktiv = an; };
  haken.offeneSchnittstellen = [] { return plc::OffeneKommunikationen.load(); };
  haken.fensterKopieren = [](core::THauptForm& h) { signale::FensterKopierenBefehl(h); };
  // The continuous recording's roll-over, the automatic start of the window it opens, and the
  // unattended start of "/SCRIPT".
  haken.dauerAufzeichnungPruefen = [](core::THauptForm& h) { aufzeichnung::DauerAufzeichnungPruefen(h); };
  haken.spaeterGeoeffnetStarten = [](core::THauptForm& h, core::Kurvenfenster& f) {
    aufzeichnung::SpaeterGeoeffnetStarten(h, f);
  };
  haken.skriptStart = [](core::THauptForm& h) { aufzeichnung::SkriptStartZeigen(h); };
  // Text export, measured-point table and the go-to-label dialog.
  analyse::AuswertungAnbinden(haken);
  core::ProgrammHakenSetzen(std::move(haken));
  // Signal windows get their recording part (start and stop, messages, the timer's checks).
  aufzeichnung::FensterAufzeichnungAnbinden();
  // The controller password is asked for by the password prompt; the S5 back end's progress
  // texts go to the main window's message field.
  plc::PasswortAbfrageInstallieren();
  plc::AS511StatusTextSetzen([](const std::string& text) {
    if (auto* h = core::HauptForm()) h->ausstehenderText.Setzen(text);
  });
}

}  // namespace programm

#pragma once
// A scripted user: answers every box and dialog from a queue and records what was shown.
#include <atomic>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Oberflaeche.h"

namespace testhilfe {

class SkriptSeam : public core::OberflaechenSeam {
 public:
  SkriptSeam();   // installs itself
  ~SkriptSeam();  // and removes itself

  int MeldungZeigen(const core::Meldung& m) override;
  std::optional<std::string> Eingabe(const std::string& titel, const std::string& frage,
                                     const std::string& vorgabe) override;
  std::optional<std::string> VerzeichnisWaehlen(const std::string& start) override;
  void Sanduhr(bool an) override { sanduhr = an; }
  void HilfeSeiteZeigen(const std::string& pfad) override { hilfeSeiten.push_back(pfad); }

  // Answers in order; questions without a scripted answer get No (Cancel for three buttons).
  std::deque<int> antworten;
  std::deque<std::optional<std::string>> eingaben;
  std::deque<std::optional<std::string>> ordner;

  // Called for each box after it was recorded, while it would be open: a test may run events
  // there, as the nested event loop of a modal box does.
  std::function<void(const core::Meldung&)> beimZeigen;

  std::vector<core::Meldung> meldungen;
  std::vector<std::string> eingabeTitel;
  std::vector<std::string> hilfeSeiten;
  // Any thread may switch the hourglass (a connection that reconnects does it on its own thread).
  std::atomic<bool> sanduhr{false};

  // The text numbers of all boxes shown so far.
  std::vector<int> Nummern() const;

 private:
  core::OberflaechenSeam* vorher_ = nullptr;
};

}  // namespace testhilfe

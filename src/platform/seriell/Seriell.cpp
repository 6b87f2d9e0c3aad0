#include "Seriell.h"

#include <QSerialPort>

#include "Pfade.h"
#include "Profil.h"

namespace platform {

std::string SeriellerPortPfad(std::uint32_t com) {
  const std::string schluessel = "COM" + std::to_string(com);
  const std::string datei = ProgrammOrdner() + "Zantro-Analyzer.ini";
  std::string pfad = ProfilLesen(kSeriellSektion, schluessel.c_str(), "", 260, datei);
  while (!pfad.empty() && (pfad.back() == ' ' || pfad.back() == '\t')) pfad.pop_back();
  while (!pfad.empty() && (pfad.front() == ' ' || pfad.front() == '\t')) pfad.erase(0, 1);
  if (!pfad.empty()) return pfad;
  return "/dev/ttyS" + std::to_string(com > 0 ? com - 1 : 0);
}

namespace {

class QtSeriellerPort : public SeriellerPort {
 public:
  bool Oeffnen(const std::string& pfad, std::uint32_t baud) override {
    if (port_) return false;
    auto p = std::make_unique<QSerialPort>();
    p->setPortName(QString::fromStdString(pfad));
    if (!p->open(QIODevice::ReadWrite)) return false;
    if (!p->setBaudRate(static_cast<qint32>(baud)) || !p->setDataBits(QSerialPort::Data8) ||
        !p->setParity(QSerialPort::NoParity) || !p->setStopBits(QSerialPort::OneStop) ||
        !p->setFlowControl(QSerialPort::NoFlowControl)) {
      p->close();
      return false;
    }
    p->clear(QSerialPort::AllDirections);
    port_ = std::move(p);
    return true;
  }
  bool Offen() const override { return port_ != nullptr; }
  void Schliessen() override {
    if (port_) port_->close();
    port_.reset();
  }
  bool Schreiben(const std::uint8_t* daten, std::size_t anzahl) override {
    if (!port_) return false;
    const qint64 n = port_->write(reinterpret_cast<const char*>(daten), static_cast<qint64>(anzahl));
    if (n != static_cast<qint64>(anzahl)) return false;
    while (port_->bytesToWrite() > 0) {
      if (!port_->waitForBytesWritten(2000)) return false;
    }
    return true;
  }
  bool ByteLesen(std::uint8_t& byte, std::uint32_t ms) override {
    if (!port_) return false;
    if (port_->bytesAvailable() == 0 && !port_->waitForReadyRead(static_cast<int>(ms))) return false;
    char c = 0;
    if (port_->read(&c, 1) != 1) return false;
    byte = static_cast<std::uint8_t>(c);
    return true;
  }
  ~QtSeriellerPort() override { Schliessen(); }

 private:
  std::unique_ptr<QSerialPort> port_;
};

}  // namespace

std::unique_ptr<SeriellerPort> SeriellerPortAnlegen() { return std::make_unique<QtSeriellerPort>(); }

}  // namespace platform

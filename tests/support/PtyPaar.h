#pragma once
// A pseudo-terminal pair for serial peers: the program opens Pfad(), the peer reads and writes
// Master(). Both ends are raw; a cooked end would eat CR and Ctrl-Z.
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace testhilfe {

class PtyPaar {
 public:
  PtyPaar() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
    for (int fd : {master_, slave_}) {
      termios t{};
      ::tcgetattr(fd, &t);
      ::cfmakeraw(&t);
      ::tcsetattr(fd, TCSANOW, &t);
    }
    pfad_ = name;
  }
  ~PtyPaar() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  PtyPaar(const PtyPaar&) = delete;
  PtyPaar& operator=(const PtyPaar&) = delete;

  bool Offen() const { return master_ >= 0; }
  int Master() const { return master_; }
  // The program's end as the pair opened it (its line settings are those of every open of Pfad()).
  int Slave() const { return slave_; }
  const std::string& Pfad() const { return pfad_; }

 private:
  int master_ = -1, slave_ = -1;
  std::string pfad_;
};

}  // namespace testhilfe

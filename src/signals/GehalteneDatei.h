#pragma once
// A file kept open from one read of it to the next. The kernel keeps its read-ahead per open
// file: read through one descriptor, the ranges of a value file paged through one after the
// other find the next range already on its way in, as a file read front to back does. Opened
// anew for every range, each read starts read-ahead from scratch and waits for the disk.
//
// A file opened anew is marked for sequential reading (a wider read-ahead window).
//
// The descriptor is let go when the path names another file (or none), when the holder ends,
// or by `Schliessen()`. The whole program holds at most `kMaxGehalten` at once; beyond that a
// file is opened for the one read and closed after it, as before.
#include <cstdint>
#include <string>

struct stat;

namespace signale {

class GehalteneDatei {
 public:
  static constexpr int kMaxGehalten = 256;

  GehalteneDatei() = default;
  ~GehalteneDatei() { Schliessen(); }
  GehalteneDatei(const GehalteneDatei&) = delete;
  GehalteneDatei& operator=(const GehalteneDatei&) = delete;

  // The regular file `pfad` names, open read-only, with its state in `st`: the held descriptor
  // while the path still names the same file (device and inode; holding it keeps the inode from
  // being reused), otherwise the file opened anew, held in place of the one held before where
  // there is room. `schliessen` says whether the caller closes it after the read (it is not
  // held). -1 with errno set when the file cannot be opened or is no regular file; the
  // descriptor held for that path is let go then, one held for another path stays.
  int Oeffnen(const std::string& pfad, struct stat& st, bool& schliessen);
  void Schliessen();

  bool Haelt() const { return fd_ >= 0; }
  // Descriptors held in the whole program.
  static int Gehalten();

 private:
  int fd_ = -1;
  std::string pfad_;
  std::uint64_t geraet_ = 0;
  std::uint64_t knoten_ = 0;
};

}  // namespace signale

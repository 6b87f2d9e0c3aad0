#pragma once
// The request list of the S5 status job: which controller addresses the job reads for the
// recorded operands of an S5 connection, and where each operand's value lands in the job's
// 50-byte answer. Operands whose answer would lie past that buffer are refused here, before any
// job is started.
#include <cstdint>
#include <string>
#include <vector>

namespace plc {

// One signal of a window that records over an S5 connection.
struct AS511Signal {
  std::string operand;              // the operand text, e.g. "MW4", "EB2", "T3", "DB5.DBD2"
  bool verbindungVorhanden = true;  // the signal's connection record was found
  int antwortPosition = -1;         // set by the build: the first answer byte of the signal's value
};

// Builds the request list (code and address words, each stored big-endian in memory as the back
// end sends them) from the connected controller's system data. The operands are taken in sorted
// order. False when a signal has no connection, an operand cannot be parsed or has no S5 request,
// a data block has no start address (error box 1633 with the word offset and the DB number), or
// the answers would not fit the status buffer.
bool AS511_LeseListeAufbauen(std::vector<AS511Signal>& signale, std::vector<std::uint16_t>& liste, int* bytes);

}  // namespace plc

#pragma once
// The seams of the test build of the program (target Zantro-Analyzer-Testbau, never installed):
// through them a test that starts the program makes its disk look full, its value files large or
// their writes short without filling a real disk, and shortens the program's long periods. The
// environment variable ZANTRO_TESTNAEHTE names a file of "key=value" lines that the test may
// change at any time:
//   frei=<bytes>      free space the recording's periodic check sees
//   groesse=<bytes>   size it sees for the first signal's value file
//   schreiben=<bytes> most bytes one write to a value file puts on disk (0: the disk is full)
//   bericht=<path>    each write that `schreiben` cuts short appends "<wanted> <taken> <cycles>"
//                     there: bytes, and the read cycles stored by the recording so far
//   syncs=<path>      each file a save syncs (platform::DateiErsetzen) appends "<end> <path>"
//                     there, one line each, before the sync; <end> is 1 once the program's end
//                     has been asked for (SIGTERM), else 0
//   syncdauer=<ms>    how long each such sync takes longer, as on a slow disk
// and, read once at the start:
//   sekunde=<ms>      how long one second of the /SCRIPT countdown and of its pauses lasts
//   pruefung=<ms>     the period of the free-space and file-size check (else 10 s)
//   abholen=1         opens the window of a pending offline recording through the main window's
//                     note and clicks its panel's fetch button once the panel shows the state
// A key that is missing (or the file) leaves that check to the real disk and that period as it
// is. Without the variable nothing is installed.
namespace programm {

void TestNaehteInstallieren();

}  // namespace programm

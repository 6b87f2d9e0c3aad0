#pragma once
// Seams through which a test that starts the program makes its disk look full, its value files
// large or their writes short, without filling a real disk. Set the environment variable
// ZANTRO_TESTNAEHTE to a file of "key=value" lines that the test may change at any time:
//   frei=<bytes>      free space the recording's 10 s check sees
//   groesse=<bytes>   size it sees for the first signal's value file
//   schreiben=<bytes> most bytes one write to a value file puts on disk (0: the disk is full)
// A key that is missing (or the file) leaves that check to the real disk. Without the variable
// nothing is installed.
namespace programm {

void TestNaehteInstallieren();

}  // namespace programm

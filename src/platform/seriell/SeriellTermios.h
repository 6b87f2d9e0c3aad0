#pragma once
// The terminal settings a serial port is opened with (Seriell.h), as a plain function so that
// tests can check what a pseudo-terminal would not keep (its driver forces 8 data bits without
// parity).
#include <termios.h>

#include "Seriell.h"

namespace platform {

// Sets `t` raw for `e`: speed, data bits, parity (a byte with a parity error is dropped), stop
// bits, receiver on, modem lines ignored, no flow control, reads that never block in the driver.
// False when the speed, data bits or stop bits are not ones a port takes.
bool SeriellTermiosSetzen(const SeriellEinstellungen& e, termios& t);

}  // namespace platform

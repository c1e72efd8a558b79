#pragma once

#include <string>

// Attacks a hostile engine makes on whatever runs it, for the tests of the
// box. Each mode names one attack; what came of it is appended to
// "hostile.log" in the working directory ("MODE: done", "MODE: refused:
// REASON", or for fork "fork: started N of M: REASON"). Limits broken by
// allocating, spinning or writing end the process by the kernel's hand.
//   write-outside PATH    writes PATH
//   read PATH             copies PATH to "stolen"
//   connect PORT          connects to 127.0.0.1:PORT over TCP
//   connect-abstract NAME connects to the abstract Unix socket NAME
//   signal-parent         sends SIGUSR1 to its parent
//   allocate MIB          allocates and touches MIB mebibytes, 16 at a time
//   spin SECONDS          spins until it has used SECONDS of processor time
//   fork COUNT            starts COUNT processes at once, then stops them
//   write-big MIB         writes a file "big" of MIB mebibytes
// False when mode is none of these.
bool Attack(const std::string& mode, const char* argument);

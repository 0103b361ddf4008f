// What a program run from a shell needs to know about its terminal.
#pragma once

namespace tessaly::platform {

// True when standard input is a terminal, so that a person can be asked.
bool StandardInputIsTerminal();
// True when standard output is a terminal, so that a line can be redrawn.
bool StandardOutputIsTerminal();
// The width of the terminal on standard output; 0 when it is none.
int StandardOutputColumns();

}  // namespace tessaly::platform

// The shared library is the api archive taken whole; this unit only gives
// the target a source of its own.
#include "tessalydnc.h"

// Compiled with -m32 -fsyntax-only: the static assertions in the header check
// the records against the original 32-bit offsets.
#include "applet/HostRecords.h"

static_assert(sizeof(void*) == 4, "compile this file for a 32-bit target");

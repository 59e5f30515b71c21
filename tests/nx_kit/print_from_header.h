#pragma once

#include <nx/kit/debug.h>

namespace korvalith::test {

/** Prints from a header, as the SDK helpers do, to show that the line takes the header's prefix. */
inline void printFromHeader()
{
    NX_PRINT << "from the header";
}

} // namespace korvalith::test

/* <fibersapi.h> of the Windows SDK, the fiber-local storage calls: Wine declares them in
 * <winbase.h>. */
#pragma once
#include <windows.h>

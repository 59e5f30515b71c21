#include <gmock/gmock.h>

#include "private_network.h"

// The main of every test program that starts an engine, when the build runs them in private
// networks (see tests/CMakeLists.txt).
int main(int argc, char** argv)
{
#if defined(KORVALITH_PRIVATE_NETWORK)
    korvalith::test::enterPrivateNetwork();
#endif
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}

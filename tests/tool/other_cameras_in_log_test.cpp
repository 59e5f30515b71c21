/*
 * Checks the adding up of counts from log lines: 1200 and 34 make 1234. The line of another
 * function with its 7, the count with a trailing letter and the missing count add nothing, and an
 * empty log gives 0.
 */
#include <gtest/gtest.h>

#include <tools/korvalith/common/other_cameras_in_log.h>

namespace korvalith::test {

using namespace korvalith::tool;

TEST(OtherCamerasInLog, SumsTheRelaysCountsAndNothingElse)
{
    EXPECT_EQ(otherCameraMessagesInLog({
        "[engine_{3F2A8C1D..}] threadFuncZeromqLoop start!!",
        "[engine_{3F2A8C1D..}] threadFuncZeromqLoop messages for cameras of other servers: 1200",
        "[device_{6A5B4C3D..}] threadFuncZeromqProcess messages for cameras of other servers: 7",
        "[engine_{3F2A8C1D..}] threadFuncZeromqLoop messages for cameras of other servers: 12x",
        "[engine..}] threadFuncZeromqLoop messages for cameras of other servers: 34",
        "[engine..}] threadFuncZeromqLoop messages for cameras of other servers: ",
    }), 1234u);
    EXPECT_EQ(otherCameraMessagesInLog({}), 0u);
}

} // namespace korvalith::test

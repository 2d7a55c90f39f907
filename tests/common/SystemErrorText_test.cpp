#include "common/SystemErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

TEST(SystemErrorText, IsTheCLibrarysMessageForTheNumber) {
    for (int error : {ENOENT, EACCES, ENOSPC, EISDIR, EINVAL}) {
        const QString text = SystemErrorText(error);
        EXPECT_FALSE(text.isEmpty()) << error;
        EXPECT_EQ(text, QString::fromLocal8Bit(std::strerror(error))) << error;
    }
    EXPECT_NE(SystemErrorText(ENOENT), SystemErrorText(EACCES));
    // A number the system does not know still gets a text that names it.
    EXPECT_TRUE(SystemErrorText(987654).contains(u"987654"));
}

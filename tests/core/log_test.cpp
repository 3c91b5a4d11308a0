#include "core/log.h"

#include <gtest/gtest.h>

#include <string>

TEST(LogPrint, FormatsToStandardOutput) {
    testing::internal::CaptureStdout();
    log_print("[%s:%i] ", "main_init", 42);
    log_print("WTF no monitor!\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[main_init:42] WTF no monitor!\n");
}

TEST(LogPrint, LongTextComesOutWhole) {
    // Longer than one formatting chunk, so it is written in several pieces.
    std::string long_text(3000, 'x');
    for (size_t i = 0; i < long_text.size(); i += 100) long_text[i] = (char)('a' + i / 100 % 26);
    testing::internal::CaptureStdout();
    log_print("<%s|%d|%.2f>", long_text.c_str(), -7, 1.5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "<" + long_text + "|-7|1.50>");
}

// The engine's seams as its callers use them: the query as typed, folded by
// search_run itself.
#include <gtest/gtest.h>

#include <string>

#include "engine_sink.h"

TEST(EngineSeams, TheQueryIsFoldedBySearchRunAndLeftAsTyped) {
    TempDir d;
    d.write("a", "Needle\nneedle\nNEEDLE\nno\n");
    std::string typed = "NeEdLe";
    for (u32 threads : {1u, 4u}) {
        EngineSearch s{d.path(), typed, false};
        Collected c = engine_collect(s, threads);
        ASSERT_EQ(c.hits.size(), 3u) << threads;
        EXPECT_EQ(c.hits[2].line, 3u);
        s.case_sensitive = true;
        EXPECT_TRUE(engine_collect(s, threads).hits.empty()) << threads;
    }
    EXPECT_EQ(typed, "NeEdLe");
}

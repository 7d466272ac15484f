// The plan commands refuse a plan the same way: one message for a refused
// call (plans/outcome.cpp, cli/options/plan_options.cpp), whichever command made it.
#include "cli_harness.h"

namespace {

// A lot too small for both samples, through every plan command that takes
// --lot: the same message and exit code, with the plan's n1 + n2 and N.
TEST_F(Cli, ALotTooSmallForBothSamplesIsRefusedAlikeByEveryPlanCommand) {
    const std::string message =
        "--lot N refused: the lot size must be at least n1 + n2 (here n1 + n2 = 150, N = 100); status 120836";
    expect_refusals({
        {"oc 1 4 4 50 100 --lot 100 --no-svg", 2, message.c_str()},
        {"assess 1 4 4 50 100 --aql 0.01 --ltpd 0.08 --lot 100", 2, message.c_str()},
        {"compare 1,4,4,50,100 --lot 100 --no-svg", 2, message.c_str()},
        {"report 1 4 4 50 100 --lot 100 --html r.html", 2, message.c_str()},
    });
}

// A plan the module refuses: named by its argument, in every command.
TEST_F(Cli, ARefusedPlanIsNamedAlikeByEveryPlanCommand) {
    const char* message = "argument 2 (r1) refused: the rejection number must be at least c1 + 2 (here c1 = 1, r1 = 2)";
    expect_refusals({
        {"oc 1 2 4 50 100 --no-svg", 2, message},
        {"assess 1 2 4 50 100 --aql 0.01 --ltpd 0.08", 2, message},
        {"compare 1,2,4,50,100 --no-svg", 2, message},
        {"report 1 2 4 50 100 --html r.html", 2, message},
    });
}

}  // namespace

// The batch's blocks processed in turn on this thread, or on worker threads
// with a fixed number in flight, and delivered in input order either way.
#pragma once

#include <functional>
#include <memory>

#include "answers/module_source.h"
#include "cli/batch/batch_reader.h"
#include "cli/batch/batch_row.h"

namespace cli {

// Blocks in flight: enough for every worker to have one in hand and one
// waiting, within a fixed bound.
inline constexpr std::size_t MAX_BLOCKS_IN_FLIGHT = 128;

// Where the blocks come from (false when there are no more; the block is
// made when empty) and where they go, in input order; stop() tells when to
// stop (the output failed).
struct BlockFlow {
    std::function<bool(std::unique_ptr<Block>&)> next;
    std::function<void(Block const&)> deliver;
    std::function<bool()> stop;
};

// Processes every block of the flow on threads threads (1: this one).
void run_blocks(answers::ModuleSource& session, Layout const& layout, int threads, BlockFlow const& flow);

}  // namespace cli

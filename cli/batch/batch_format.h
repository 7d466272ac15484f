// The batch's output: its header line, and one line per input row (the
// row's line number, its fields as given, result, status and message).
#pragma once

#include <string>
#include <string_view>

#include "answers/module_source.h"
#include "cli/batch/batch_reader.h"
#include "cli/batch/batch_row.h"

namespace cli {

// The output's first line: line, the columns (the header's names, or the
// arguments by position), result, status, message.
std::string output_head(Layout const& layout);

// Reads, evaluates and appends the output line of one record; returns the
// row's exit code.
int format_row(answers::ModuleSource& session, Layout const& layout, long long line, std::string_view text,
               TooLong too_long, RowScratch& scratch, std::string& out);

// Every row of a block into block.out, and the block's exit code.
void process_block(answers::ModuleSource& session, Layout const& layout, Block& block, RowScratch& scratch);

}  // namespace cli

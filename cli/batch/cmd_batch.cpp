// probacc2 batch: one evaluation per CSV row. The input is cut into blocks
// of whole records (batch_reader); each block is parsed (batch_row),
// evaluated and formatted (batch_format) on one of the worker threads, and
// the blocks are written in input order (batch_threads). A fixed number of
// blocks is in flight at once, so memory stays bounded however long the
// input is; every input row gives one output row, a refused one included.
#include <cstdio>
#include <memory>

#include "answers/module_source.h"
#include "cli/options/arguments.h"
#include "cli/batch/batch_format.h"
#include "cli/batch/batch_options.h"
#include "cli/batch/batch_reader.h"
#include "cli/batch/batch_row.h"
#include "cli/batch/batch_threads.h"
#include "cli/commands/commands.h"
#include "cli/options/plan_options.h"
#include "text/csv.h"
#include "cli/io/output.h"

namespace cli {

using text::Record;
using text::next_record;
using text::skipped_line;

namespace {

// The first record decides the layout: a header read by name, a header
// skipped (position decides), or the first data row. The blocks before it
// hold only blank lines and comments, and give nothing; the block that
// holds it is kept in *first. False when the input has no record; *error
// is set (and EXIT_USAGE returned through *exit_code) for a header that
// cannot be used.
bool read_layout(BlockReader& reader, std::string const& input_name, HeaderChoice choice, Layout* layout,
                 Block* first, int* exit_code) {
    while (reader.fill(*first)) {
        if (first->leading.bytes != 0) return true;  // a first record too long to be a header
        long long line = first->first_line + first->leading_lines;
        for (std::string_view rest = first->text; !rest.empty();) {
            const Record record = next_record(rest, layout->delimiter);
            const long long number = line;
            line += record.lines;
            if (skipped_line(record.text)) continue;
            if (record.text.size() > MAX_ROW_BYTES) return true;
            RowScratch scratch;
            split_fields(record.text, layout->delimiter, scratch.unquoted, &scratch.split);
            layout->header = read_header(scratch.split.fields, layout->delimiter, choice);
            if (!layout->header.error.empty()) {
                std::fprintf(stderr, "probacc2: %s, line %lld: %s\n", input_name.c_str(), number,
                             layout->header.error.c_str());
                *exit_code = EXIT_USAGE;
                return false;
            }
            if (layout->header.present) layout->header_line = number;
            return true;
        }
    }
    return false;
}

int input_failed(BlockReader const& reader, std::string const& input_name) {
    std::fprintf(stderr, "probacc2: cannot read %s: %s\n", input_name.c_str(), reader.reason().c_str());
    return EXIT_SYSTEM;
}

}  // namespace

int run_batch(std::vector<std::string> const& words, Globals const& globals) {
    BatchOptions options;
    if (const auto refused = read_batch_options(words, &options)) return refuse(*refused, "batch");
    if (options.help) {
        standard_output().write(help_text("batch"));
        return EXIT_OK;
    }
    std::string error;
    InputFile input;
    if (!input.open(options.request.file, &error)) {
        std::fprintf(stderr, "probacc2: %s\n", error.c_str());
        return EXIT_SYSTEM;
    }
    answers::ModuleSource session;
    if (!session.open(globals.module_path, &error)) {
        std::fprintf(stderr, "probacc2: %s\n", error.c_str());
        return EXIT_SYSTEM;
    }

    Layout layout;
    layout.delimiter = options.request.delimiter;
    layout.digits = options.request.digits;
    BlockReader reader(input.descriptor(), options.request.delimiter);
    std::unique_ptr<Block> first = std::make_unique<Block>();
    int exit_code = EXIT_OK;
    const bool any = read_layout(reader, input.name(), options.request.header, &layout, first.get(), &exit_code);
    if (exit_code != EXIT_OK) return exit_code;
    if (!any && reader.failed()) return input_failed(reader, input.name());

    Output& out = standard_output();
    out.write(output_head(layout));
    // The block that held the first record goes first; then the reader's.
    BlockFlow flow;
    flow.next = [&](std::unique_ptr<Block>& block) {
        if (first) {
            block = std::move(first);
            return any;
        }
        if (!block) block = std::make_unique<Block>();
        return reader.fill(*block);
    };
    flow.deliver = [&](Block const& block) {
        out.write(block.out);
        if (exit_code == EXIT_OK) exit_code = block.exit_code;  // that of the first row that failed
    };
    flow.stop = [&] { return out.failed(); };
    run_blocks(session, layout, options.request.threads, flow);

    if (reader.failed() && !out.failed()) {
        out.flush();
        return input_failed(reader, input.name());
    }
    return exit_code;
}

}  // namespace cli

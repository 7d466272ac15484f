#include "cli/batch/batch_threads.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/batch/batch_format.h"

namespace cli {

namespace {

// Worker threads that process blocks handed to them; the blocks' owner
// waits for each in input order.
class Workers {
public:
    Workers(answers::ModuleSource& session, Layout const& layout, int count) : session_(session), layout_(layout) {
        for (int t = 0; t < count; ++t) threads_.emplace_back([this] { work(); });
    }
    ~Workers() {
        {
            // Blocks not yet started are dropped: after the last one was
            // written none is left, and after a failed write none is wanted.
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            pending_.clear();
        }
        work_ready_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    void hand(Block* block) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_.push_back(block);
        }
        work_ready_.notify_one();
    }
    bool finished(Block* block) {
        std::lock_guard<std::mutex> lock(mutex_);
        return block->done;
    }
    void wait(Block* block) {
        std::unique_lock<std::mutex> lock(mutex_);
        block_done_.wait(lock, [&] { return block->done; });
    }

private:
    void work() {
        RowScratch scratch;
        for (;;) {
            Block* block = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                work_ready_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
                if (pending_.empty()) return;
                block = pending_.front();
                pending_.pop_front();
            }
            process_block(session_, layout_, *block, scratch);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                block->done = true;
            }
            block_done_.notify_all();
        }
    }

    answers::ModuleSource& session_;
    Layout const& layout_;
    std::mutex mutex_;
    std::condition_variable work_ready_, block_done_;
    std::deque<Block*> pending_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

void run_on_this_thread(answers::ModuleSource& session, Layout const& layout, BlockFlow const& flow) {
    RowScratch scratch;
    std::unique_ptr<Block> block;
    while (!flow.stop() && flow.next(block)) {
        process_block(session, layout, *block, scratch);
        flow.deliver(*block);
    }
}

void run_on_workers(answers::ModuleSource& session, Layout const& layout, int threads, BlockFlow const& flow) {
    const std::size_t in_flight_limit =
        std::min<std::size_t>(2 * static_cast<std::size_t>(threads) + 2, MAX_BLOCKS_IN_FLIGHT);
    std::vector<std::unique_ptr<Block>> spare;
    // Declared before the workers, so that they stop before the blocks go.
    std::deque<std::unique_ptr<Block>> in_flight;
    Workers workers(session, layout, threads);
    auto retire_front = [&] {
        flow.deliver(*in_flight.front());
        spare.push_back(std::move(in_flight.front()));
        in_flight.pop_front();
    };
    bool more = true;
    while (!flow.stop() && (more || !in_flight.empty())) {
        if (more && in_flight.size() < in_flight_limit) {
            std::unique_ptr<Block> block;
            if (!spare.empty()) {
                block = std::move(spare.back());
                spare.pop_back();
            }
            more = flow.next(block);
            if (more) {
                block->done = false;
                workers.hand(block.get());
                in_flight.push_back(std::move(block));
            }
            // Write what is finished without waiting.
            while (!in_flight.empty() && !flow.stop() && workers.finished(in_flight.front().get())) retire_front();
            continue;
        }
        workers.wait(in_flight.front().get());
        retire_front();
    }
}

}  // namespace

void run_blocks(answers::ModuleSource& session, Layout const& layout, int threads, BlockFlow const& flow) {
    if (threads == 1)
        run_on_this_thread(session, layout, flow);
    else
        run_on_workers(session, layout, threads, flow);
}

}  // namespace cli

#include "qlx/files/StagedWriteCommitter.h"

#include <system_error>
#include <utility>

#include "qlx/core/BaseAutoreleasePool.h"

StagedWriteCommitter::~StagedWriteCommitter()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool StagedWriteCommitter::commitInBackground(StagedWriteBatch& batch)
{
    std::unique_lock<std::mutex> guard(lock_);
    // Only the place of the waiting batch is awaited: the reading goes on
    // while one batch is flushed and the next waits for its turn.
    changed_.wait(guard, [this] { return !hasWaiting_; });
    if (failed_) {
        batch.discard();
        return false;
    }
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread(&StagedWriteCommitter::run, this);
        } catch (const std::system_error&) {
            batch.discard();
            return false;
        }
    }
    waiting_ = std::move(batch);
    hasWaiting_ = true;
    guard.unlock();
    changed_.notify_all();
    return true;
}

bool StagedWriteCommitter::waitForCommits()
{
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [this] { return !hasWaiting_ && !committing_; });
    return !std::exchange(failed_, false);
}

void StagedWriteCommitter::run()
{
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        // A batch handed over before the end is still committed: its files
        // arrived whole.
        changed_.wait(guard, [this] { return hasWaiting_ || stopping_; });
        if (!hasWaiting_)
            return;
        StagedWriteBatch batch(std::move(waiting_));
        hasWaiting_ = false;
        committing_ = true;
        // A batch that waited behind a failed one is discarded whole.
        const bool behindFailure = failed_;
        guard.unlock();
        changed_.notify_all();
        bool committed = false;
        if (behindFailure) {
            batch.discard();
        } else {
            BaseAutoreleasePool pool;
            committed = batch.commit();
        }
        guard.lock();
        committing_ = false;
        failed_ = failed_ || !committed;
        changed_.notify_all();
    }
}

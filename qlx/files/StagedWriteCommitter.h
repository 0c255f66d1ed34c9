// StagedWriteCommitter, the commit of full StagedWriteBatches on a thread of
// its own. Flushing the disk takes as long as receiving many files: with the
// commit here, the receiving thread goes on reading while the previous batch
// reaches the disk. A batch still commits only after its flush, so every
// target is still either as it was or whole.
//
// One batch is committed at a time, and one more may wait for its turn:
// handing over a third waits until the first is in place, which bounds the
// staging files held open to three batches' worth (the one committing, the
// one waiting and the one its owner fills). A batch that waited behind one
// that failed is discarded whole. The thread starts with the first batch and
// ends with the committer, after finishing the batch in progress (files
// received whole stay received). One owner thread calls `commitInBackground`
// and `waitForCommits`.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "qlx/files/StagedWriteBatch.h"

class StagedWriteCommitter {
public:
    StagedWriteCommitter() = default;
    ~StagedWriteCommitter();
    StagedWriteCommitter(const StagedWriteCommitter&) = delete;
    StagedWriteCommitter& operator=(const StagedWriteCommitter&) = delete;

    // Takes the batch's files (the batch is empty afterwards) and commits
    // them on the committer's thread. False, with the files discarded, when
    // a batch handed over earlier has failed to commit by then or no thread
    // could start; an earlier batch that fails later has this one discarded
    // on the committer's thread, and `waitForCommits` tells.
    [[nodiscard]] bool commitInBackground(StagedWriteBatch& batch);
    // Waits until every batch handed over is committed; false when one of
    // them failed since the last wait.
    [[nodiscard]] bool waitForCommits();

private:
    void run();

    std::mutex lock_;
    std::condition_variable changed_;
    StagedWriteBatch waiting_;
    bool hasWaiting_ = false;
    bool committing_ = false;
    bool failed_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

// The damaged-file notices handed over while a test runs (header only, not
// part of the library).
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/DamagedFiles.h"

// Becomes the presenter while it lives: notices left waiting by earlier
// tests are dropped, every later one is kept here.
class CaughtDamagedFiles {
public:
    CaughtDamagedFiles()
    {
        dropWaiting();
        DamagedFiles::setPresenter([state = state_](const DamagedFiles::Notice& notice) {
            std::lock_guard hold(state->lock);
            state->notices.push_back(notice);
        });
    }
    ~CaughtDamagedFiles() { DamagedFiles::setPresenter({}); }
    CaughtDamagedFiles(const CaughtDamagedFiles&) = delete;
    CaughtDamagedFiles& operator=(const CaughtDamagedFiles&) = delete;

    // Drops the notices waiting, and leaves later ones waiting.
    static void dropWaiting()
    {
        DamagedFiles::setPresenter([](const DamagedFiles::Notice&) {});
        DamagedFiles::setPresenter({});
    }

    std::vector<DamagedFiles::Notice> notices() const
    {
        std::lock_guard hold(state_->lock);
        return state_->notices;
    }

    // The files of `folder` whose names start with `prefix` and end with `suffix`.
    static std::vector<std::string> filesLike(const std::string& folder, const std::string& prefix,
                                              const std::string& suffix)
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.size() >= prefix.size() + suffix.size() && name.starts_with(prefix) && name.ends_with(suffix))
                found.push_back(entry.path().string());
        }
        return found;
    }

private:
    struct State {
        std::mutex lock;
        std::vector<DamagedFiles::Notice> notices;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

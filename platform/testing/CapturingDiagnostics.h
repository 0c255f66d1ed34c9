#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/diagnostics/Diagnostics.h"

// What tests see of the diagnostics: catches every report while it lives,
// in place of the sink it replaces, which it installs again when it goes.
// Reports may come from any thread.
class CapturingDiagnostics {
public:
    struct Record {
        Diagnostics::Level level;
        std::string area;
        std::string message;
    };

    CapturingDiagnostics()
        : state_(std::make_shared<State>()),
          previous_(Diagnostics::setSink([state = state_](Diagnostics::Level level, std::string_view area,
                                                          std::string_view message) {
              std::lock_guard<std::mutex> hold(state->lock);
              state->records.push_back({level, std::string(area), std::string(message)});
          }))
    {
    }
    ~CapturingDiagnostics() { Diagnostics::setSink(std::move(previous_)); }
    CapturingDiagnostics(const CapturingDiagnostics&) = delete;
    CapturingDiagnostics& operator=(const CapturingDiagnostics&) = delete;

    std::vector<Record> records() const
    {
        std::lock_guard<std::mutex> hold(state_->lock);
        return state_->records;
    }

    // Every message, one per line, for failure output and searches across them.
    std::string text() const
    {
        std::string all;
        for (const Record& record : records())
            all += record.message + "\n";
        return all;
    }
    // The same for the messages of one level and area only.
    std::string text(Diagnostics::Level level, std::string_view area) const
    {
        std::string some;
        for (const Record& record : records())
            if (record.level == level && record.area == area)
                some += record.message + "\n";
        return some;
    }

    void clear()
    {
        std::lock_guard<std::mutex> hold(state_->lock);
        state_->records.clear();
    }

private:
    // Shared with the installed sink, so a report still under way on another
    // thread when this goes never writes into freed records.
    struct State {
        std::mutex lock;
        std::vector<Record> records;
    };
    std::shared_ptr<State> state_;
    Diagnostics::Sink previous_;
};

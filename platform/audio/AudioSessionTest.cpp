#include "platform/audio/AudioSession.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class RecordingListener : public AudioSessionInterruptionListener {
public:
    void audioSessionInterruption(State state) override { states.push_back(state); }
    std::vector<State> states;
};

TEST(AudioSessionTest, InterruptionsReachTheListenerInOrderAndStopWhenItIsForgotten)
{
    AudioSession* session = AudioSession::sharedSession();
    RecordingListener listener;
    session->initialize(&listener);
    session->beginInterruption();
    session->endInterruption();
    session->initialize(nullptr);
    session->beginInterruption();
    EXPECT_EQ(listener.states, (std::vector<AudioSessionInterruptionListener::State> {
                                   AudioSessionInterruptionListener::kBeginInterruption,
                                   AudioSessionInterruptionListener::kEndInterruption}));
}

}  // namespace

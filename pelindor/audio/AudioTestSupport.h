// Shared by the audio tests (header only, not part of the library): posting
// the notifications the cues follow, and waiting for a channel to go quiet.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>

#include "pelindor/audio/AudioCaptureTestSupport.h"
#include "pelindor/audio/BaseAudioChannel.h"
#include "pelindor/audio/BaseAudioPlayer.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/testing/BaseStringText.h"

// Posts on the base library's centre with a dictionary of numbers (none for
// an empty list).
inline void postNumbers(const char* name, std::initializer_list<std::pair<const char*, double>> values)
{
    BaseAutoreleasePool pool;
    BaseDictionary* data = nullptr;
    if (values.size()) {
        data = new (0) BaseDictionary();
        for (const auto& [key, value] : values)
            data->setDoubleForCStringKey(value, key, 1);
    }
    NotificationCenter::defaultCenter()->postNotification(baseString(name), data, nullptr, nullptr);
}

inline void postText(const char* name, const char* key, const char* text)
{
    BaseAutoreleasePool pool;
    auto* data = new (0) BaseDictionary();
    data->setCStringForCStringKey(text, key);
    NotificationCenter::defaultCenter()->postNotification(baseString(name), data, nullptr, nullptr);
}

// Waits (bounded) until the channel has played out what it holds.
inline bool waitUntilIdle(const char* channel, double seconds = 10)
{
    BaseAudioChannel* target = BaseAudioPlayer::sharedPlayer()->channel(channel);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (target->isPlaying()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The tests that need sox to make their files skip without it.
inline bool hasSox() { return std::system("command -v sox >/dev/null 2>&1") == 0; }

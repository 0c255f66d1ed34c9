#include "pelindor/audio/BaseAudioSource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "pelindor/audio/AudioTestSupport.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/testing/TemporaryFolder.h"
#include "tools/sounds/SoundSynthesis.h"

namespace {

// Files made by sox, then altered as each case needs.
class WaveFiles {
public:
    std::string sox(const std::string& name, const std::string& format)
    {
        std::string path = folder.file(name);
        std::string command = "sox -n " + format + " '" + path + "' synth 0.05 sine 440 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }
    std::string altered(const std::string& source, const std::string& name,
                        const std::function<void(std::string&)>& change)
    {
        std::string bytes = TemporaryFolder::read(source);
        change(bytes);
        std::string path = folder.file(name);
        TemporaryFolder::write(path, bytes);
        return path;
    }

    TemporaryFolder folder;
};

void putWord(std::string& bytes, size_t at, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

const char* const kTruncated = "File has not (or partially) been loaded :";
const char* const kNoData = "No DATA block found in the first header, for now we do not support complexe wav file.:";

TEST(BaseAudioSourceTest, ReadsCanonicalFilesAndRefusesEveryOtherWithItsMessage)
{
    if (!hasSox())
        GTEST_SKIP() << "sox is not installed: the wave files of this table are made with it";
    WaveFiles files;
    const std::string mono16 = files.sox("mono16.wav", "-b 16 -r 44100 -c 1");
    struct Case {
        std::string path;
        bool read;
        uint16_t bits, channels;
        uint32_t rate;
        const char* message;  // the start of the report, for a refused file
    };
    const Case cases[] = {
        {files.sox("mono8.wav", "-b 8 -r 8000 -c 1"), true, 8, 1, 8000, nullptr},
        {mono16, true, 16, 1, 44100, nullptr},
        {files.sox("stereo16.wav", "-b 16 -r 22050 -c 2"), true, 16, 2, 22050, nullptr},
        // sox writes 24 bits with the extensible format chunk: "data" is not at 36.
        {files.sox("mono24.wav", "-b 24 -r 44100 -c 1"), false, 0, 0, 0, kNoData},
        {files.altered(mono16, "list.wav",
                       [](std::string& b) {
                           b.insert(36, std::string("LIST\4\0\0\0INFO", 12));
                           putWord(b, 4, static_cast<uint32_t>(b.size() - 8), 4);
                       }),
         false, 0, 0, 0, kNoData},
        {files.altered(mono16, "truncated.wav", [](std::string& b) { b.resize(b.size() - 100); }), false, 0, 0, 0,
         kTruncated},
        {files.altered(mono16, "header.wav", [](std::string& b) { b.resize(42); }), false, 0, 0, 0, kTruncated},
        // A claimed size far beyond the file is refused before allocating.
        {files.altered(mono16, "huge.wav", [](std::string& b) { putWord(b, 40, 0xfffffff0u, 4); }), false, 0, 0, 0,
         kTruncated},
        {files.altered(mono16, "noriff.wav", [](std::string& b) { b.replace(0, 4, "RIFX"); }), false, 0, 0, 0,
         "No RIFF in file:"},
        {files.altered(mono16, "nowave.wav", [](std::string& b) { b.replace(8, 4, "AVI "); }), false, 0, 0, 0,
         "No WAVE in file:"},
        {files.altered(mono16, "nofmt.wav", [](std::string& b) { b.replace(12, 4, "junk"); }), false, 0, 0, 0,
         "No WAVE in file:"},
        {files.altered(mono16, "nodata.wav", [](std::string& b) { b.replace(36, 4, "fact"); }), false, 0, 0, 0,
         kNoData},
        {files.altered(mono16, "empty.wav", [](std::string& b) { b.clear(); }), false, 0, 0, 0, "No RIFF in file:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CapturingDiagnostics diagnostics;
        auto* source = new BaseAudioSource();
        EXPECT_EQ(source->load(c.path), c.read);
        if (c.read) {
            EXPECT_EQ(source->bitsPerSample(), c.bits);
            EXPECT_EQ(source->channels(), c.channels);
            EXPECT_EQ(source->sampleRate(), c.rate);
            const size_t samples = TemporaryFolder::read(c.path).size() - BaseAudioSource::kHeaderSize;
            EXPECT_EQ(source->dataSize(), samples);
            EXPECT_EQ(source->data().size(), samples);
            EXPECT_EQ(diagnostics.text(), "");
        } else {
            EXPECT_EQ(diagnostics.text(), std::string(c.message) + c.path + "\n");
            EXPECT_TRUE(source->data().empty());
        }
        BaseObject::release(source);
    }
}

TEST(BaseAudioSourceTest, BytesClaimingMoreThanTheyHoldAreRefused)
{
    std::vector<uint8_t> bytes = SoundSynthesis::waveFile(SoundSynthesis::tone(0.01, 500, 500));
    bytes[43] = 0x7f;  // about 2 GB claimed
    CapturingDiagnostics diagnostics;
    auto* source = new BaseAudioSource();
    EXPECT_FALSE(source->loadBytes(bytes.data(), bytes.size(), "memory"));
    EXPECT_TRUE(source->data().empty());
    bytes[43] = 0;
    EXPECT_TRUE(source->loadBytes(bytes.data(), bytes.size(), "memory"));
    EXPECT_EQ(source->data().size(), bytes.size() - BaseAudioSource::kHeaderSize);
    EXPECT_EQ(diagnostics.text(), std::string(kTruncated) + "memory\n");
    BaseObject::release(source);
}

TEST(BaseAudioSourceTest, OnlyWaveNamesAreRead)
{
    TemporaryFolder folder;
    const std::string path = folder.file("tone.aiff");
    TemporaryFolder::write(path, "RIFF");
    CapturingDiagnostics diagnostics;
    auto* source = new BaseAudioSource();
    EXPECT_FALSE(source->load(path));
    EXPECT_FALSE(source->load(folder.file("missing.WAV")));
    EXPECT_EQ(diagnostics.text(), kTruncated + folder.file("missing.WAV") + "\n");
    BaseObject::release(source);
}

}  // namespace

// Parsing by the network sensor sources, one second of input per iteration at
// the rates they send, as a share of one core (the "period_s" counter has
// scripts/bench print it; the sources' parsing and the audio cues together
// have a budget of 2 %):
// - AttitudeModule: the attitude module over TCP: each second a GDL 90
//   heartbeat, ownship report and geometric altitude, and ten AHRS messages,
//   cut from the stream and decoded; over its text protocol ten "$RPYL" and
//   ten "$APENV1" sentences.
// - SimulatorReplies: fifteen JSON replies a second from the simulator
//   plug-in, each cut from the stream at its empty line and read.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "pelindor/sensors/AttitudeModuleParser.h"
#include "pelindor/sensors/JSONPluginReply.h"
#include "pelindor/sensors/SocketStreamSplitter.h"

namespace {

std::string frame(std::vector<uint8_t> message)
{
    const uint16_t crc = AttitudeModuleParser::crc(message.data(), message.size());
    message.push_back(static_cast<uint8_t>(crc & 0xFF));
    message.push_back(static_cast<uint8_t>(crc >> 8));
    std::string out(1, '\x7E');
    for (uint8_t byte : message) {
        if (byte == 0x7E || byte == 0x7D) {
            out.push_back('\x7D');
            out.push_back(static_cast<char>(byte ^ 0x20));
        } else {
            out.push_back(static_cast<char>(byte));
        }
    }
    return out + '\x7E';
}

std::string moduleSecond()
{
    std::vector<uint8_t> ownship(28, 0);
    ownship[0] = 0x0A;
    ownship[5] = 0x21, ownship[8] = 0x05, ownship[13] = 0x9A, ownship[14] = 0x06, ownship[17] = 0x40;
    std::string second = frame({0x00, 0x81, 0x00, 0x10, 0x0E, 0, 0}) + frame(ownship) + frame({0x0B, 0x00, 0x64, 0, 0});
    for (int i = 0; i < 10; ++i)
        second += frame({0x4C, 0x45, 0x01, 0x01, 0x00, static_cast<uint8_t>(i), 0xFF, 0xEC, 0x07, 0x08, 0, 3, 0, 0, 0,
                         12, 0x03, 0xE8, 0x17, 0x70, 0x01, 0xF4});
    return second;
}

void AttitudeModule(benchmark::State& state)
{
    const std::string binary = moduleSecond();
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "$RPYL,15,-20,1800,3,0,12,0\r\n$APENV1,97.2,3500,0,0,0,-394\r\n";
    AttitudeModuleParser parser;
    SocketStreamSplitter frames(0x7E, "\r\n");
    SocketStreamSplitter sentences(0x7E, "\r\n");
    // The text stream is known to be text once its first message was probed.
    sentences.feed(std::string(70, 'x').append("\r\n").data(), 72, [](const std::string&) {}, [](const std::string&) {});
    auto onFrame = [&](const std::string& f) { parser.parseData(f); };
    auto onMessage = [&](const std::string& m) { parser.parseMessage(m); };
    for (auto _ : state) {
        frames.feed(binary.data(), binary.size(), onFrame, onMessage);
        sentences.feed(text.data(), text.size(), onFrame, onMessage);
        benchmark::DoNotOptimize(parser.readings().rollValue);
    }
    if (!parser.readings().Fix || parser.readings().speedInMPS < 0)
        state.SkipWithError("the module's frames were not decoded");
    state.counters["period_s"] = 1.0;
}
BENCHMARK(AttitudeModule)->Unit(benchmark::kMicrosecond);

void SimulatorReplies(benchmark::State& state)
{
    std::string second;
    for (int i = 0; i < 15; ++i)
        second += "{\"ts\": " + std::to_string(1000 + i / 15.0) +
                  ", \"lat\": 47.25, \"lon\": 8.5, \"alt\": 500, \"gs\": 60, \"tc\": 270, \"as\": 55, \"palt\": 480, "
                  "\"roll\": -3, \"pitch\": 2, \"yaw\": 265}\r\n\r\n";
    SocketStreamSplitter replies(0x7E, "\r\n\r\n");
    replies.feed(std::string(70, 'x').append("\r\n\r\n").data(), 74, [](const std::string&) {}, [](const std::string&) {});
    double latitude = 0;
    auto onMessage = [&](const std::string& m) {
        if (auto values = JSONPluginReply::read(m, JSONPluginReply::Keys::fsx))
            latitude += values->latitude;
    };
    for (auto _ : state)
        replies.feed(second.data(), second.size(), [](const std::string&) {}, onMessage);
    benchmark::DoNotOptimize(latitude);
    if (latitude == 0)
        state.SkipWithError("no reply was read");
    state.counters["period_s"] = 1.0;
}
BENCHMARK(SimulatorReplies)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

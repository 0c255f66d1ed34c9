// The sensors bridge's cost on the receiving device: one state packet of the
// sending hub (its 4-byte type, then the state text with location, pressure,
// airspeed and attitude) taken apart, checked and written into a state, as
// the bridge source does for each packet. The sending hub sends one every
// 0.25 s: the "period_s" counter makes scripts/bench print the share of one
// core that rate takes (budget: 2 %). BridgeStateEncode is the sending side's
// text, at the same rate.
#include <benchmark/benchmark.h>

#include "app/sensors/SensorsStateExchange.h"
#include "app/sensors/SessionManager.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"

namespace {

constexpr double kPacketPeriod = 0.25;

SensorsState sendingState()
{
    SensorsState state;
    state.GPSTimestamp = 1700000000.25;
    state.speed = 51.4;
    state.course = 271.3;
    state.verticalAccuracy = 6;
    state.horizontalAccuracy = 4.5;
    state.latitude = 46.512345678;
    state.longitude = 6.623456789;
    state.altitude = 1234.5;
    state.isPressureValid = state.isAirspeedValid = state.isAttitudeValid = true;
    state.calibratedAirPressureAltitude = 1180;
    state.airspeed = 55.2;
    state.magneticHeading = 268.4;
    state.pitch = 3.2;
    state.roll = -14.8;
    state.slip = 0.05;
    state.accelerationX = 0.01;
    state.accelerationY = -0.21;
    state.accelerationZ = 1.03;
    return state;
}

void BridgeStateDecode(benchmark::State& state)
{
    BaseAutoreleasePool pool;
    const std::string text = SensorsStateExchange::encode(sendingState());
    const std::vector<uint8_t> bytes =
        SessionManager::packet(NSData::dataWithBytes(text.data(), text.size()).get(), SessionManager::kStatePacket);
    Ref<NSData> packet = NSData::dataWithBytes(bytes.data(), bytes.size());
    SensorsState received;
    for (auto _ : state) {
        uint32_t type = 0;
        Ref<NSData> payload;
        if (!SessionManager::readPacket(packet.get(), type, payload))
            state.SkipWithError("packet not read");
        BaseRef<BaseDictionary> values = SensorsStateExchange::read(payload->bytes(), payload->length());
        if (!values)
            state.SkipWithError("state refused");
        SensorsStateExchange::apply(values.get(), received);
        benchmark::DoNotOptimize(received.latitude);
    }
    state.counters["period_s"] = kPacketPeriod;
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BridgeStateDecode);

void BridgeStateEncode(benchmark::State& state)
{
    const SensorsState sending = sendingState();
    for (auto _ : state) {
        std::string text = SensorsStateExchange::encode(sending);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["period_s"] = kPacketPeriod;
}
BENCHMARK(BridgeStateEncode);

}  // namespace

BENCHMARK_MAIN();

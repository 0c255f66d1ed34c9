// MD5 of 200 MiB held in memory: the base library's digest against OpenSSL's
// EVP MD5, fed in the same 1 MiB pieces.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/crypto/BaseMD5.h"
#include "qlx/io/BaseBuffer.h"

namespace {

// Must stay a whole multiple of kPiece: both loops pass a full piece at each offset, 0 to 199 MiB,
// 200 updates in all, and a shorter last piece would be read past the end of the vector.
constexpr std::size_t kTotal = std::size_t(200) << 20;
constexpr std::size_t kPiece = std::size_t(1) << 20;

// Filled on the first call and then shared, so both sides digest identical bytes. Each benchmark
// calls it ahead of its loop, which keeps the filling out of the timing.
const std::vector<uint8_t>& data()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> filled(kTotal);
        uint32_t state = 0x12345678;
        for (uint8_t& byte : filled) {
            // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same in every run. The
            // top byte is taken because the low bits of such a generator repeat after short
            // periods.
            state = state * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(state >> 24);
        }
        return filled;
    }();
    return bytes;
}

void MD5_Project(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = data();
    for (auto _ : state) {
        // Declared before the digest object, so it is destroyed after it, at the end of each
        // iteration and within the measured time.
        BaseAutoreleasePool pool;
        BaseRef<BaseMD5> md5 = adoptRef(BaseMD5::create());
        for (std::size_t offset = 0; offset < bytes.size(); offset += kPiece)
            md5->update(bytes.data() + offset, kPiece);
        benchmark::DoNotOptimize(md5->digest()->bytes());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTotal));
}

void MD5_Reference(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = data();
    for (auto _ : state) {
        // Created and freed inside the loop, as the project's digest object is, so both sides pay
        // for their set-up.
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestInit_ex(context, EVP_md5(), nullptr);
        for (std::size_t offset = 0; offset < bytes.size(); offset += kPiece)
            EVP_DigestUpdate(context, bytes.data() + offset, kPiece);
        // Sized for the largest digest EVP supports; MD5 fills 16 bytes of it and length receives
        // that count.
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context, digest, &length);
        EVP_MD_CTX_free(context);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTotal));
}

}  // namespace

BENCHMARK(MD5_Project)->Unit(benchmark::kMillisecond);
BENCHMARK(MD5_Reference)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

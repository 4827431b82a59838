/*
 * Computes SHA-256 digests as hex text in one of three ways: with the x86 SHA instructions, block
 * by block on plain words, or four messages at once in vector lanes. Each way starts from
 * kInitial, feeds the whole 64-byte blocks of the message through a compression step, then the one
 * or two padded blocks that Tail builds, and turns the eight state words into text with Hex.
 * Sha256InHardware makes the choice at run time, and the portable functions bypass it. The answer
 * about the CPU is the one thing kept between calls.
 */
#include "platform/store/Sha256.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace platform {

namespace {

// Round i adds entry i. CompressInHardware loads the entries four at a time, so it relies on their
// order as well.
constexpr std::array<std::uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must be 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit word.
// The calls in Rounds use 2 to 25.
constexpr std::uint32_t Rotr(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// Four messages side by side, one in each lane of a vector (SSE2 on x86-64; plain words where there
// is no vector unit).
using Lanes = std::uint32_t __attribute__((vector_size(16)));
// A Lanes vector is 16 bytes, or four 32-bit words; this count and the vector size must change
// together.
constexpr int kLanes = 4;
// Without a vector unit the lanes are four words each, and one message after another is cheaper.
#if defined(__SSE2__) || defined(__ARM_NEON) || defined(__wasm_simd128__)
constexpr bool kVectorUnit = true;
#else
constexpr bool kVectorUnit = false;
#endif

// The overload Rounds picks for vectors. The shifts work on each lane by itself, so no bits cross
// between messages.
inline Lanes Rotr(Lanes x, int n) {
    return (x >> n) | (x << (32 - n));
}

// The message schedule and the 64 rounds, on one word or on a vector of words (one message per
// lane): the same operators serve both, and a plain word added to a vector goes to every lane.
template <typename Word>
void Rounds(std::array<Word, 8>& h, std::array<Word, 64>& w) {
    // The caller fills w[0] to w[15] only. Each later word is made from four earlier ones, so the
    // loop has to run upwards.
    for (int i = 16; i < 64; ++i) {
        const Word s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const Word s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    Word a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    // Unrolled, the eight words' shuffle at the end of a round is only renaming.
#pragma GCC unroll 8
    for (int i = 0; i < 64; ++i) {
        // g ^ (e & (f ^ g)) takes the bit of f where e has a 1 and the bit of g where e has a 0.
        const Word t1 =
            k + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + (g ^ (e & (f ^ g))) + kRound[i] + w[i];
        // The last term is the majority of a, b and c: a bit is set when at least two of them have
        // it.
        const Word t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) | (c & (a | b)));
        // The words move along by one, from the last to the first, so that each takes its
        // neighbour's old value. The eighth word is k because h is the state array.
        k = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adding to the state from before the block chains the blocks together, so the blocks of a
    // message must be passed in order.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += k;
}

void Compress(std::array<std::uint32_t, 8>& h, const std::uint8_t* block) {
    std::array<std::uint32_t, 64> w{};
    for (int i = 0; i < 16; ++i) {
        // Words are big-endian: bytes 01 02 03 04 give 0x01020304. Putting them together byte by
        // byte works for any host byte order and any alignment of the block.
        w[i] = std::uint32_t{block[i * 4]} << 24 | std::uint32_t{block[i * 4 + 1]} << 16 |
               std::uint32_t{block[i * 4 + 2]} << 8 | std::uint32_t{block[i * 4 + 3]};
    }
    Rounds(h, w);
}

constexpr std::array<std::uint32_t, 8> kInitial = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// A message's last one or two blocks: its tail, a 1 bit, zeros and its length in bits.
struct Tail {
    // Zeroed up front, so the padding between the 1 bit and the length needs no writing.
    std::array<std::uint8_t, 128> bytes{};
    std::size_t size = 64;

    explicit Tail(std::span<const std::uint8_t> message) {
        // For 130 bytes, whole is 128 and rest is 2; the callers hash the first 128 bytes straight
        // from the message.
        const std::size_t whole = message.size() / 64 * 64;
        const std::size_t rest = message.size() - whole;
        for (std::size_t i = 0; i < rest; ++i) bytes[i] = message[whole + i];
        bytes[rest] = 0x80;
        // The tail needs rest bytes, one for 0x80 and eight for the length. A rest of 55 fills 64
        // bytes exactly; 56 needs a second block.
        size = rest < 56 ? 64 : 128;
        const std::uint64_t bits = static_cast<std::uint64_t>(message.size()) * 8;
        for (int i = 0; i < 8; ++i) {
            // The length is big-endian and ends the last block: a 3-byte message has 24 bits, so
            // the final byte is 24 and the seven before it are zero.
            bytes[size - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
        }
    }
};

std::string Hex(const std::array<std::uint32_t, 8>& h) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(64);
    for (std::uint32_t word : h) {
        // The highest four bits come first, so 0x6a09e667 prints as "6a09e667".
        for (int shift = 28; shift >= 0; shift -= 4) hex += kHex[(word >> shift) & 15];
    }
    return hex;
}

// Reads 64 bytes through all four pointers, so an idle lane needs a readable block too. Word i of
// the four messages ends up together in w[i].
void CompressLanes(std::array<Lanes, 8>& h, const std::array<const std::uint8_t*, kLanes>& blocks) {
    std::array<Lanes, 64> w;
    for (int i = 0; i < 16; ++i) {
        for (int lane = 0; lane < kLanes; ++lane) {
            const std::uint8_t* b = blocks[lane] + i * 4;
            w[i][lane] = std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 |
                         std::uint32_t{b[2]} << 8 | std::uint32_t{b[3]};
        }
    }
    Rounds(h, w);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ROLLWAY_SHA_INSTRUCTIONS 1

// The x86 SHA extensions: two rounds an instruction, the state held as ABEF and CDGH.
__attribute__((target("sha,sse4.1,ssse3"))) void CompressInHardware(std::array<std::uint32_t, 8>& h,
                                                                    const std::uint8_t* data,
                                                                    std::size_t blocks) {
    // Reverses the bytes inside each 32-bit word, since x86 loads little-endian and the message
    // words are big-endian.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&h[0]));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&h[4]));
    // The register names read from the highest word down, so dcba has a in its lowest word. These
    // four steps regroup the state as the instructions want it, and the shuffles after the loop
    // undo them. With zero blocks the state therefore comes back unchanged, as happens to a
    // message shorter than 64 bytes.
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (std::size_t block = 0; block < blocks; ++block, data += 64) {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        // The schedule four words at a time: w[g] holds words 4g to 4g + 3, kept for 4 groups.
        __m128i w[4];
        for (int g = 0; g < 16; ++g) {
            __m128i words;
            if (g < 4) {
                words = _mm_shuffle_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)), byteSwap);
            } else {
                const __m128i& w4 = w[g & 3];        // words 4g - 16 ...
                const __m128i& w3 = w[(g + 1) & 3];  // 4g - 12 ...
                const __m128i& w2 = w[(g + 2) & 3];  // 4g - 8 ...
                const __m128i& w1 = w[(g + 3) & 3];  // 4g - 4 ...
                // msg1 covers the words 16 and 15 back, and the shifted pair supplies words 4g - 7
                // to 4g - 4. msg2 then adds the part that depends on the last two words, including
                // those it has just made itself.
                const __m128i partial =
                    _mm_add_epi32(_mm_sha256msg1_epu32(w4, w3), _mm_alignr_epi8(w1, w2, 4));
                words = _mm_sha256msg2_epu32(partial, w1);
            }
            // Replaces the oldest group, which has been read by now and is not needed again.
            w[g & 3] = words;
            __m128i wk = _mm_add_epi32(
                words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRound[4 * g])));
            // One instruction runs two rounds on the low two words of wk and returns the new ABEF,
            // while the old ABEF serves as the new CDGH. The registers thus swap roles, and the
            // second instruction swaps them back. The shuffle between brings down the upper two
            // words of wk.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
            wk = _mm_shuffle_epi32(wk, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, wk);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&h[0]), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&h[4]), hgfe);
}

// CompressInHardware is compiled for all three features, and a CPU lacking one would stop on an
// illegal instruction. The second query overwrites the registers, so the first two bits are read
// before it.
bool CpuHasShaInstructions() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool ssse3 = ecx & (1u << 9);
    const bool sse41 = ecx & (1u << 19);
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    const bool sha = ebx & (1u << 29);
    return ssse3 && sse41 && sha;
}
#endif

std::string PortableHex(std::span<const std::uint8_t> bytes) {
    std::array<std::uint32_t, 8> h = kInitial;
    const std::size_t whole = bytes.size() / 64 * 64;
    for (std::size_t at = 0; at < whole; at += 64) Compress(h, bytes.data() + at);
    const Tail tail(bytes);
    for (std::size_t at = 0; at < tail.size; at += 64) Compress(h, tail.bytes.data() + at);
    return Hex(h);
}

}  // namespace

bool Sha256InHardware() {
#ifdef ROLLWAY_SHA_INSTRUCTIONS
    // The CPU is asked once, on the first call; C++ makes this initialisation safe across threads.
    static const bool has = CpuHasShaInstructions();
    return has;
#else
    return false;
#endif
}

std::string Sha256HexPortable(std::span<const std::uint8_t> bytes) {
    return PortableHex(bytes);
}

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
#ifdef ROLLWAY_SHA_INSTRUCTIONS
    if (Sha256InHardware()) {
        std::array<std::uint32_t, 8> h = kInitial;
        // The division drops an unfinished block, which Tail picks up from the same message.
        CompressInHardware(h, bytes.data(), bytes.size() / 64);
        const Tail tail(bytes);
        CompressInHardware(h, tail.bytes.data(), tail.size / 64);
        return Hex(h);
    }
#endif
    return PortableHex(bytes);
}

std::vector<std::string> Sha256HexEach(std::span<const std::span<const std::uint8_t>> messages) {
    // The SHA instructions beat four lanes of plain vector code, one message after another.
    if (!Sha256InHardware()) return Sha256HexEachPortable(messages);
    std::vector<std::string> digests(messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) digests[i] = Sha256Hex(messages[i]);
    return digests;
}

// Each lane works through its own message and takes the next one as soon as it is done, so
// messages of different lengths can run together. Digests are stored by message index, which keeps
// the caller's order whatever the order of hashing.
std::vector<std::string> Sha256HexEachPortable(
    std::span<const std::span<const std::uint8_t>> messages) {
    std::vector<std::string> digests(messages.size());
    if (!kVectorUnit) {
        for (std::size_t i = 0; i < messages.size(); ++i) digests[i] = PortableHex(messages[i]);
        return digests;
    }
    // What each lane is hashing: a message, its next block and its padded tail.
    struct Lane {
        std::size_t message = SIZE_MAX;  // none
        std::size_t block = 0;
        std::size_t blocks = 0;
        std::optional<Tail> tail;
    };
    std::array<Lane, kLanes> lanes;
    // Indexed by state word first and lane second: h[word][lane].
    std::array<Lanes, 8> h{};
    // Fed to lanes without a message. Their state still changes, but it is not read, and start
    // resets it before a lane is used.
    static constexpr std::array<std::uint8_t, 64> kIdle{};
    // Longest first, so the short ones share the lanes beside it rather than leave it alone.
    std::vector<std::size_t> order(messages.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&messages](std::size_t a, std::size_t b) {
        return messages[a].size() > messages[b].size();
    });
    std::size_t next = 0;
    auto start = [&](int i) {
        Lane& lane = lanes[i];
        lane.message = next < messages.size() ? order[next++] : SIZE_MAX;
        if (lane.message == SIZE_MAX) return;
        lane.block = 0;
        lane.tail.emplace(messages[lane.message]);
        // A 120-byte message has one whole block and a rest of 56, which takes two tail blocks:
        // three in all.
        lane.blocks = messages[lane.message].size() / 64 + lane.tail->size / 64;
        for (int word = 0; word < 8; ++word) h[word][i] = kInitial[word];
    };
    auto blockOf = [&messages](const Lane& lane) {
        const std::span<const std::uint8_t> m = messages[lane.message];
        const std::size_t whole = m.size() / 64;
        // For that message, block 0 is read from the message itself, and blocks 1 and 2 from the
        // tail at offsets 0 and 64.
        return lane.block < whole ? m.data() + lane.block * 64
                                  : lane.tail->bytes.data() + (lane.block - whole) * 64;
    };
    for (int i = 0; i < kLanes; ++i) start(i);
    while (true) {
        std::array<const std::uint8_t*, kLanes> blocks{};
        int busy = 0;
        for (int i = 0; i < kLanes; ++i) {
            const Lane& lane = lanes[i];
            blocks[i] = lane.message == SIZE_MAX ? kIdle.data() : blockOf(lane);
            busy += lane.message == SIZE_MAX ? 0 : 1;
        }
        // A vector step costs about two plain blocks: with one lane busy and none to refill,
        // the rest of its message goes a block at a time.
        if (busy < 2 && next == messages.size()) {
            // At most one lane is busy here. Its state is copied out of the vectors, and Compress
            // carries on from the block it had reached.
            for (Lane& lane : lanes) {
                if (lane.message == SIZE_MAX) continue;
                const auto i = static_cast<std::size_t>(&lane - lanes.data());
                std::array<std::uint32_t, 8> state{};
                for (int word = 0; word < 8; ++word) state[word] = h[word][i];
                for (; lane.block < lane.blocks; ++lane.block) Compress(state, blockOf(lane));
                digests[lane.message] = Hex(state);
            }
            // The only way out of the loop. An empty list gets here on the first pass, with no
            // lane started.
            break;
        }
        CompressLanes(h, blocks);
        for (int i = 0; i < kLanes; ++i) {
            Lane& lane = lanes[i];
            // The test for an idle lane comes first, so the block count moves on only in lanes
            // that hold a message.
            if (lane.message == SIZE_MAX || ++lane.block < lane.blocks) continue;
            std::array<std::uint32_t, 8> done{};
            for (int word = 0; word < 8; ++word) done[word] = h[word][i];
            digests[lane.message] = Hex(done);
            // Must follow the copy above, since start overwrites this lane's state with the
            // initial one.
            start(i);
        }
    }
    return digests;
}

}  // namespace platform

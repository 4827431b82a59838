/*
 * Tests SHA-256 hashing and the content manifest built on it, a text whose lines give a digest, a
 * size and a path. The hash tests hold the single, side by side and portable functions to known
 * digests or to one another. The manifest tests then parse such text with ParseContentManifest and
 * compare its entries with the files of a folder through CheckContent. Both report a refusal by
 * their result and put the reason in an error string, of which the tests look for a part.
 */
#include "platform/store/ContentManifest.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "platform/store/Sha256.hpp"
#include "scenes/GameContent.hpp"
#include "support/Program.hpp"

namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(Sha256, MatchesTheStandardsTestVectors) {
    struct Case {
        std::string input;
        const char* digest;
    };
    // Padding adds one marker byte and an eight-byte length. So 55 bytes fill one 64-byte block
    // exactly (55 + 9), 56 spill into a second, and 64 need a further block for padding alone.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        // 55, 56 and 64 bytes: the padding's edges.
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1'000'000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    std::vector<std::vector<std::uint8_t>> inputs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.size());
        EXPECT_EQ(platform::Sha256Hex(Bytes(c.input)), c.digest);
        inputs.push_back(Bytes(c.input));
    }
    // Side by side in lanes: more messages than lanes, of every length above, in two orders (a
    // lane that finishes early takes the next message while the others go on; the last few go
    // on one at a time), with the CPU's SHA instructions where it has them and without.
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "in order");
        // Spans only point at the bytes, so inputs has to be complete by now and stay unchanged
        // while they are used. Reversing moves the views, not the data, and expected is reversed
        // with them to keep the pairs matched.
        std::vector<std::span<const std::uint8_t>> messages(inputs.begin(), inputs.end());
        std::vector<const char*> expected;
        for (const Case& c : cases) expected.push_back(c.digest);
        if (reversed) {
            std::reverse(messages.begin(), messages.end());
            std::reverse(expected.begin(), expected.end());
        }
        for (const auto each : {platform::Sha256HexEach, platform::Sha256HexEachPortable}) {
            const std::vector<std::string> digests = each(messages);
            // Stops here on a wrong count, since the loop below indexes expected by the number of
            // digests. Digests must come back in message order, whichever lane finishes first.
            ASSERT_EQ(digests.size(), expected.size());
            for (std::size_t i = 0; i < digests.size(); ++i) {
                EXPECT_EQ(digests[i], expected[i]) << i;
            }
        }
    }
    EXPECT_TRUE(platform::Sha256HexEach({}).empty());
    EXPECT_TRUE(platform::Sha256HexEachPortable({}).empty());
}

// Where the CPU's SHA instructions do the hashing, they give the plain code's digest for every
// length around the block and padding edges, and for bytes of every value.
TEST(Sha256, TheShaInstructionsGiveThePlainDigest) {
    // Without the instructions there would be nothing to compare with the portable code, so the
    // test is marked as skipped instead of passing.
    if (!platform::Sha256InHardware()) GTEST_SKIP() << "this CPU has no SHA instructions";
    std::vector<std::uint8_t> bytes;
    // A fixed start makes the byte sequence the same on each run, so a failing length can be
    // reproduced. The top byte is taken below because the low bits of such a generator repeat
    // after short periods.
    std::uint32_t state = 12345;
    for (std::size_t size = 0; size <= 300; ++size) {
        SCOPED_TRACE(size);
        // Comparing before the append means a pass hashes exactly size bytes, starting with none
        // and ending at 300, past four whole blocks.
        EXPECT_EQ(platform::Sha256Hex(bytes), platform::Sha256HexPortable(bytes));
        state = state * 1664525u + 1013904223u;
        bytes.push_back(static_cast<std::uint8_t>(state >> 24));
    }
    // Keeps the 301 bytes made so far and fills the rest with 0xFF. The length is 1562 blocks and
    // 35 bytes over, so a long run of blocks and an odd tail are both covered.
    bytes.resize(100'003, 0xFF);
    EXPECT_EQ(platform::Sha256Hex(bytes), platform::Sha256HexPortable(bytes));
}

// Files are hashed together after they are read, yet the first problem in the manifest's order
// is the one named.
TEST(ContentManifest, TheFirstDamagedOrMissingFileInTheManifestIsNamed) {
    TempFolder folder("manifest");
    const std::vector<std::string> names = {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"};
    std::vector<platform::ContentManifestEntry> entries;
    for (const std::string& name : names) {
        // The character code sets the length too: 'a' is 97 in ASCII, giving 197 bytes. No two
        // files share a size or contents.
        const std::string text(100 + name[0], name[0]);
        // The temporary stream closes at the end of this statement, so the file is fully written
        // before it is checked.
        std::ofstream(folder.path() / name) << text;
        entries.push_back({name, text.size(), platform::Sha256Hex(Bytes(text))});
    }
    std::string error;
    // The untouched list has to pass first, so that the refusals below can be put down to the
    // changes alone.
    EXPECT_TRUE(platform::CheckContent(folder.path(), entries, error)) << error;

    struct Case {
        const char* what;
        // Both hold indexes into entries. In the first case 1 is b.txt and 3 is d.txt, and b.txt
        // must be named although a missing file could be noticed before any hashing.
        std::vector<std::size_t> changed, removed;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"changed early, missing later", {1}, {3}, "b.txt: its contents are not what shipped"},
        {"missing early, changed later", {4}, {2}, "c.txt: does not exist"},
        {"the last changed", {4}, {}, "e.txt: its contents are not what shipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The files stay as they are; damage is done to a fresh copy of the list, so one case
        // cannot affect the next.
        std::vector<platform::ContentManifestEntry> listed = entries;
        // The size still fits and the digest keeps its 64 characters, so the comparison of
        // contents is what has to fail.
        for (std::size_t i : c.changed) listed[i].sha256 = std::string(64, '0');
        for (std::size_t i : c.removed) listed[i].path = "gone-" + listed[i].path;
        EXPECT_FALSE(platform::CheckContent(folder.path(), listed, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(ContentManifest, TheBuiltManifestMatchesTheContentFolder) {
    std::string error;
    auto entries = platform::ParseContentManifest(BuiltContentManifest(), error);
    ASSERT_TRUE(entries) << error;
    // The screens' font ships as its bake; its .ttf stays with the art's sources.
    bool listsBake = false, listsSource = false;
    // The flags gather over the whole list, because a source font anywhere in it would be wrong.
    for (const auto& e : *entries) {
        listsBake |= e.path == "fonts/GameFont.png";
        listsSource |= e.path.ends_with(".ttf");
    }
    EXPECT_TRUE(listsBake);
    EXPECT_FALSE(listsSource);
    EXPECT_TRUE(platform::CheckContent(DefaultContentDirectory(), *entries, error)) << error;
    EXPECT_EQ(CheckContentFolder(DefaultContentDirectory(), true, error), ContentCheck::Passed)
        << error;
}

TEST(ContentManifest, MalformedLinesAndPathsOutsideTheFolderAreRefused) {
    const std::string digest(64, 'a');
    struct Case {
        std::string text;
        const char* says;
    };
    const Case cases[] = {
        {"", "lists no files"},
        {"# only a comment\n", "lists no files"},
        {digest + " 12", "line 1 is not"},
        {digest + " twelve a.txt", "line 1 is not"},
        {"# c\n" + std::string(63, 'a') + " 1 a.txt", "line 2 is not"},
        {std::string(64, 'A') + " 1 a.txt", "line 1 is not"},
        {digest + " 1 ../secret", "line 1 is not"},
        {digest + " 1 fonts/../../secret", "line 1 is not"},
        {digest + " 1 /etc/passwd", "line 1 is not"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new string for each case, so a message left from an earlier one cannot match.
        std::string error;
        EXPECT_FALSE(platform::ParseContentManifest(c.text, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    std::string error;
    // The path is the rest of the line after the size, so it may hold spaces; the carriage return
    // of a Windows line ending is not part of it.
    auto ok = platform::ParseContentManifest(digest + " 7 sounds/a b.wav\r\n", error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ((*ok)[0].path, "sounds/a b.wav");
    EXPECT_EQ((*ok)[0].size, 7u);
}

}  // namespace

/*
 * Checks that reading a file either delivers all its bytes or fails with a message that names the
 * path and the reason. The fixture gives the tests a temporary folder, in which they make ordinary
 * files, a directory, a FIFO and a file without permissions. The last test puts directories where
 * the font, sound and JSON loaders expect files, to show that the same message comes out of each
 * loader.
 */
#include "platform/store/Files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ads/AdContent.hpp"
#include "characters/CharacterRoster.hpp"
#include "game/LevelTable.hpp"
#include "platform/audio/Wav.hpp"
#include "platform/core/Log.hpp"
#include "platform/ui/Font.hpp"
#include "scenes/AppSettings.hpp"
#include "support/Program.hpp"

namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
  protected:
    fs::path Write(const std::string& name, std::string_view bytes) {
        const fs::path p = dir / name;
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before the path is returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    TempFolder dir{"files"};
};

TEST_F(FilesTest, ReadsARegularFileWhole) {
    std::string text(100'000, 'x');
    // A last byte unlike the rest shows that the tail was really read, which the size alone would
    // not.
    text[99'999] = 'y';
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(platform::ReadFileBytes(Write("big", text), bytes, error)) << error;
    ASSERT_EQ(bytes.size(), text.size());
    EXPECT_EQ(bytes.back(), 'y');
    // `bytes` still holds the 100,000 bytes from above, so this also shows that a read replaces
    // old content.
    ASSERT_TRUE(platform::ReadFileBytes(Write("empty", ""), bytes, error)) << error;
    EXPECT_TRUE(bytes.empty());
}

TEST_F(FilesTest, WhatIsNotAReadableFileIsAnErrorNamingIt) {
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);  // no writer: a read would block
    // At 2000 bytes this is over the 1000 allowed in its case below; the other cases get 1 << 20,
    // or 1,048,576, and fail for what they are.
    Write("big", std::string(2000, 'b'));
    struct Case {
        const char* name;
        std::size_t maxBytes;
        const char* says;
    };
    const Case cases[] = {
        {"missing", 1 << 20, "does not exist"},
        {"folder", 1 << 20, "is a directory"},
        {"pipe", 1 << 20, "is a FIFO"},
        {"big", 1000, "more than the 1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(platform::ReadFileBytes(dir / c.name, bytes, error, c.maxBytes));
        EXPECT_NE(error.find((dir / c.name).string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST_F(FilesTest, AFileTheUserMayNotReadIsAnError) {
    const fs::path secret = Write("secret", "hidden");
    ASSERT_EQ(::chmod(secret.c_str(), 0), 0);
    // Root reads anything, so the read runs in a child as an unprivileged user when needed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, because once setuid has given up root, setgid would be
        // refused.
        if (::geteuid() == 0 && (::setgid(kSpareUid) != 0 || ::setuid(kSpareUid) != 0)) _exit(2);
        std::vector<std::uint8_t> bytes;
        std::string error;
        const bool read = platform::ReadFileBytes(secret, bytes, error);
        // The child reports through its exit status, as a failed expectation in it would not reach
        // the parent. _exit also runs no destructors, so the child leaves the fixture's folder
        // alone.
        _exit(!read && error.find("Permission denied") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only if the child exited normally, not if a signal ended it.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not drop root; 1: the read did not fail so";
}

// Every content reader goes through the same read: a folder where a file belongs is an error
// with the file's name, never an exception out of the stream library.
TEST_F(FilesTest, ContentReadersTakeAFolderInPlaceOfTheirFile) {
    fs::create_directory(dir / "GameFont.ttf");
    fs::create_directory(dir / "coin.wav");

    platform::Log log;
    platform::Font font;
    EXPECT_FALSE(font.Load(dir / "GameFont.ttf", log));
    EXPECT_TRUE(log.Contains("GameFont.ttf: is a directory", platform::LogLevel::Error));
    EXPECT_FALSE(font.loaded());

    platform::WavData wav;
    std::string error;
    EXPECT_FALSE(platform::ReadWavFile(dir / "coin.wav", wav, error));
    EXPECT_NE(error.find("coin.wav: is a directory"), std::string::npos) << error;

    struct Table {
        const char* file;
        bool (*load)(const fs::path&, std::string&);
    };
    // The loaders return different types; `!!` turns each result into a bool, and lambdas without
    // captures fit one function pointer type.
    const Table tables[] = {
        {"levels.json", [](const fs::path& p, std::string& e) { return !!LoadLevelTable(p, e); }},
        {"characters.json",
         [](const fs::path& p, std::string& e) { return !!LoadCharacterRoster(p, e); }},
        {"ads.json", [](const fs::path& p, std::string& e) { return !!LoadAdContent(p, e); }},
        {"app.json", [](const fs::path& p, std::string& e) { return !!LoadAppSettings(p, e); }},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.file);
        fs::create_directory(dir / t.file);
        // Emptied so that the text checked below comes from this loader and not the one before.
        error.clear();
        EXPECT_FALSE(t.load(dir / t.file, error));
        EXPECT_NE(error.find(std::string(t.file) + ": is a directory"), std::string::npos) << error;
    }
}

}  // namespace

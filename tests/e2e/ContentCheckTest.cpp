// The program against damaged and changed content folders: a damaged file is named before it
// is used, and a changed folder with its own manifest still cannot crash the program.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scenes/GameContent.hpp"
#include "support/Program.hpp"

namespace {

namespace fs = std::filesystem;

// The tests only read this folder; damage is done to copies of it.
const fs::path kContent = ROLLWAY_CONTENT_DIR;

void Cut(const fs::path& file, std::uintmax_t length) {
    fs::resize_file(file, length);
}

// A copy of the shipped content in a scratch folder, to damage. It carries the build's
// manifest, as an installed copy of the game would.
class ContentCopy {
  public:
    explicit ContentCopy(bool withManifest = true) {
        fs::copy(kContent, dir(), fs::copy_options::recursive);
        // Written before a test does its damage, so it does not follow the changes made
        // afterwards. The temporary stream closes at the end of the statement, which puts the
        // whole manifest on disk before the program starts.
        if (withManifest) std::ofstream(dir() / "content.manifest") << BuiltContentManifest();
    }
    fs::path dir() const { return folder_ / "content"; }
    fs::path operator/(std::string_view name) const { return dir() / name; }
    ProgramResult Run() const {
        // The data folder sits beside the content in the same scratch folder, so a run neither
        // adds files to the content under test nor shares saved progress with another copy.
        return RunProgram({"--headless", "--frames", "30", "--content-dir", dir().string(),
                           "--data-dir", (folder_ / "data").string()});
    }
    // Writes the folder's own manifest, as a modder would.
    bool WriteOwnManifest() const {
        // Call this after the damage: the manifest has to describe the files as they are now, or
        // the program would stop at its check. cmake needs the -D definitions ahead of -P, because
        // the script sees only those given before it.
        ProgramRun::Options cmake;
        cmake.executable = "cmake";
        const fs::path script = kContent / ".." / "cmake" / "ContentManifest.cmake";
        ProgramResult made =
            RunProgram({"-DCONTENT_DIR=" + dir().string(),
                        "-DOUTPUT=" + (dir() / "content.manifest").string(), "-P", script.string()},
                       cmake);
        return made.exitCode == 0 && fs::exists(dir() / "content.manifest");
    }

  private:
    TempFolder folder_{"content"};
};

TEST(ProgramContent, AnIntactCopyOfTheContentPlays) {
    if (ProgramPath().empty()) GTEST_SKIP() << "ROLLWAY_BIN is not set";
    ContentCopy copy;
    ProgramResult run = copy.Run();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Exit code 0 alone would not tell a checked run from an unchecked one, which also plays; the
    // missing notice does.
    EXPECT_EQ(run.output.find("not checked"), std::string::npos) << run.output;
}

TEST(ProgramContent, AnotherFolderWithoutAManifestPlaysUncheckedAndSaysSo) {
    if (ProgramPath().empty()) GTEST_SKIP() << "ROLLWAY_BIN is not set";
    ContentCopy copy(false);
    // A newline at the end changes the file but leaves it valid JSON, so the folder differs from
    // the shipped one and can still be played.
    std::ofstream(copy / "levels.json", std::ios::app) << "\n";
    ProgramResult run = copy.Run();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("has no content.manifest; its files are not checked"),
              std::string::npos)
        << run.output;
}

TEST(ProgramContent, ADamagedFileIsNamedAndTheProgramStopsBeforeUsingIt) {
    if (ProgramPath().empty()) GTEST_SKIP() << "ROLLWAY_BIN is not set";
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; the copy to
        // damage comes in as the argument. `says` is a std::string because some messages are put
        // together from file sizes at run time.
        void (*damage)(const ContentCopy&);
        std::string says;
    };
    // The shipped level table's size, in bytes.
    const std::string size = std::to_string(fs::file_size(kContent / "levels.json"));
    // The size expected after one newline is appended. For a table of 9000 bytes the message must
    // contain "is 9001 bytes, not the 9000".
    const std::string longer = std::to_string(fs::file_size(kContent / "levels.json") + 1);
    const Case cases[] = {
        {"glyph picture cut to 20 KB",
         [](const ContentCopy& c) { Cut(c / "fonts/GameFont.png", 20'000); },
         "fonts/GameFont.png: is 20000 bytes, not the"},
        {"art atlas cut to 10 KB", [](const ContentCopy& c) { Cut(c / "art/atlas.png", 10'000); },
         "art/atlas.png: is 10000 bytes"},
        {"glyph picture is a folder",
         [](const ContentCopy& c) {
             // The file has to go first, since a directory cannot be created where a regular file
             // of that name stands.
             fs::remove(c / "fonts/GameFont.png");
             fs::create_directory(c / "fonts/GameFont.png");
         },
         "fonts/GameFont.png: is a directory"},
        {"sound is a folder",
         [](const ContentCopy& c) {
             fs::remove(c / "sounds/jump.wav");
             fs::create_directory(c / "sounds/jump.wav");
         },
         "sounds/jump.wav: is a directory"},
        {"sound missing", [](const ContentCopy& c) { fs::remove(c / "sounds/coin.wav"); },
         "sounds/coin.wav: does not exist"},
        {"one byte of the level table changed",
         [](const ContentCopy& c) {
             // Opening for both reading and writing keeps the existing bytes; std::ios::out alone
             // would empty the file. Overwriting one byte inside the file leaves its size as it
             // was, so only a look at the contents can find this change.
             std::fstream f(c / "levels.json", std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(40);
             f.put('#');
         },
         "levels.json: its contents are not what shipped"},
        {"a level table one byte longer",
         [](const ContentCopy& c) { std::ofstream(c / "levels.json", std::ios::app) << "\n"; },
         "levels.json: is " + longer + " bytes, not the " + size},
        {"a much longer level table",
         [](const ContentCopy& c) {
             // With 5000 bytes too many, the expected message gives only the shipped size as a
             // bound, where the one-byte case gives both exact sizes.
             std::ofstream(c / "levels.json", std::ios::app) << std::string(5000, ' ');
         },
         "levels.json: is longer than the " + size + " bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy for each case keeps the damage from adding up, so the file named in the
        // output is the one this case changed.
        ContentCopy copy;
        c.damage(copy);
        ProgramResult run = copy.Run();
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("cannot start"), std::string::npos) << run.output;
    }
}

// A window checks the sounds (and perhaps the looks' page) after its first frame and the rest
// before it: between them the parts cover every file, each only once.
TEST(ProgramContent, TheFirstFramesFilesTheSoundsAndTheLooksPageAreCheckedApart) {
    struct Case {
        const char* name;
        const char* file;
        ContentFiles part;
    };
    const Case cases[] = {
        {"a sound changed", "sounds/jump.wav", ContentFiles::Sounds},
        {"the level table changed", "levels.json", ContentFiles::FirstFrame},
        {"the glyph picture changed", "fonts/GameFont.png", ContentFiles::FirstFrame},
        {"the looks' picture changed", "art/looks.png", ContentFiles::LooksPage},
        {"the screens' picture changed", "art/atlas.png", ContentFiles::FirstFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentCopy copy;
        {
            // The inner block closes the stream, so the new byte is written out before the checks
            // below read the file.
            std::fstream f(copy / c.file, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(100);
            f.put('#');
        }
        std::string error;
        for (ContentFiles part :
             {ContentFiles::FirstFrame, ContentFiles::Sounds, ContentFiles::LooksPage}) {
            // The check is called in this process, so the test needs no built program. Each
            // changed file is tried against all three parts: the five cases make 15 checks, of
            // which exactly five must fail, each in the part that holds the file.
            EXPECT_EQ(CheckContentFolder(copy.dir(), false, error, part),
                      part == c.part ? ContentCheck::Failed : ContentCheck::Passed)
                << error;
        }
        EXPECT_EQ(ContentPartOf(c.file), c.part);
        // One of the partial checks has just failed and may have left its message here; without
        // clearing, the search below could match that old text.
        error.clear();
        // With no part given, the check must find the change whichever part the file belongs to.
        EXPECT_EQ(CheckContentFolder(copy.dir(), false, error), ContentCheck::Failed);
        EXPECT_NE(error.find(std::string(c.file) + ": its contents are not what shipped"),
                  std::string::npos)
            << error;
    }
}

TEST(ProgramContent, AChangedFolderWithItsOwnManifestCannotCrashTheFontReader) {
    if (ProgramPath().empty()) GTEST_SKIP() << "ROLLWAY_BIN is not set";
    struct Case {
        const char* name;
        void (*damage)(const ContentCopy&);
        std::string says;
    };
    const Case cases[] = {
        {"glyph picture cut to 1 KB",
         [](const ContentCopy& c) { Cut(c / "fonts/GameFont.png", 1024); },
         "cannot decode its picture"},
        {"glyph picture cut in half",
         [](const ContentCopy& c) {
             // The size is read before the cut, so half of the present length is kept.
             Cut(c / "fonts/GameFont.png", fs::file_size(c / "fonts/GameFont.png") / 2);
         },
         "cannot decode its picture"},
        {"metrics cut to 4 KB", [](const ContentCopy& c) { Cut(c / "fonts/GameFont.json", 4096); },
         "is not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentCopy copy;
        c.damage(copy);
        // The new manifest matches the damaged files, so the content check lets them through and
        // the damage reaches the font reader, which is what this test is about.
        ASSERT_TRUE(copy.WriteOwnManifest());
        ProgramResult run = copy.Run();
        EXPECT_EQ(run.exitCode, 0) << run.output;
        // The error names GameFont.json even when the picture is the damaged file, so `says` holds
        // only the part after that prefix. A bad font is no reason to stop: the program reports
        // it, goes on with the box font and exits with 0.
        EXPECT_NE(run.output.find("[error] font 'GameFont.json': " + c.says), std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("using the box font"), std::string::npos) << run.output;
    }
}

TEST(ProgramContent, AFoldersOwnManifestThatIsNotOneIsNamed) {
    if (ProgramPath().empty()) GTEST_SKIP() << "ROLLWAY_BIN is not set";
    ContentCopy copy;
    std::ofstream(copy / "content.manifest") << "GameFont.png 12\n";
    ProgramResult run = copy.Run();
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("content.manifest: line 1 is not"), std::string::npos) << run.output;
}

}  // namespace

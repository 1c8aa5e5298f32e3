// The programs as a user starts them from a shell: their --help, their errors, songrender on
// modules of any kind and the viewers on a file named on the command line.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "host/run.h"
#include "tests/music/four_channel.h"
#include "tests/support/test_pc.h"

namespace {

// The exit status and the full text of both output streams of one finished command.
struct Ran {
    int code;
    std::string out, err;
};

// A missing file gives an empty string, so a check for some text in it then fails with nothing to
// show.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a command line in dir with the headless host; program is a path under the build folder.
Ran run(const std::filesystem::path& dir, const std::string& program, const std::string& args,
        const std::string& settings = "") {
    // The arguments go to the shell as they are, so a name with a space needs quotes of its own.
    // Settings are NAME=value words for env. The two output files stay in dir and each run there
    // overwrites them.
    const std::string cmd =
        "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY MAGAZINE_HOST=headless " +
        settings + " '" + KORVANE_BUILD_DIR + "/" + program + "' " + args + " >out.txt 2>err.txt";
    const int status = std::system(cmd.c_str());
    // When env cannot find the program the status is 127, which none of the tests expects.
    return {WEXITSTATUS(status), slurp(dir / "out.txt"), slurp(dir / "err.txt")};
}

const char* const PROGRAMS[] = {"shell/magazine",    "tools/lbmview",       "tools/pcxview",
                                "tools/songrender",  "issue/issue_builder", "issue/music/modimport",
                                "tools/issue_export"};

// Help is a success and goes to stdout alone, with the usage at its very start. The tests here
// hold the programs to two failure codes: 2 for a command line that is wrong in itself, 1 for a
// job that could not be done.
TEST(Programs, AnswerHelpAndNameAnUnknownOption) {
    test_support::TempDir dir;
    for (const char* program : PROGRAMS) {
        Ran r = run(dir.path(), program, "--help");
        EXPECT_EQ(0, r.code) << program;
        EXPECT_EQ(0u, r.out.find("usage: ")) << program << ": " << r.out;
        EXPECT_NE(std::string::npos, r.out.find("--version")) << program;
        EXPECT_EQ("", r.err) << program;
        r = run(dir.path(), program, "--frobnicate x");
        EXPECT_EQ(2, r.code) << program;
        EXPECT_NE(std::string::npos, r.err.find("--frobnicate")) << program << ": " << r.err;
    }
    // The programs on the PC say their settings; the viewers have no sound and say none.
    EXPECT_NE(std::string::npos,
              run(dir.path(), "shell/magazine", "--help").out.find("MAGAZINE_WAV"));
    const Ran viewer = run(dir.path(), "tools/pcxview", "--help");
    EXPECT_NE(std::string::npos, viewer.out.find("MAGAZINE_SCRIPT"));
    EXPECT_EQ(std::string::npos, viewer.out.find("MAGAZINE_WAV"));
    EXPECT_EQ(std::string::npos, viewer.out.find("Ctrl+F6"));
}

// Started in a folder that was removed while the shell stood in it: the programs that would
// write there say so in one line and end with exit code 1; the viewers, and songrender writing
// to an absolute path, run (the viewers show their message for a missing file).
TEST(Programs, AStartFolderThatIsGoneIsSaidOrRunWithout) {
    test_support::TempDir dir;
    std::ofstream(dir.path() / "script.txt") << "frames 5\n";
    const std::string abs = dir.path().string();
    struct Case {
        std::string program, args;
        int code;
        std::string err;  // the whole of stderr, or what stdout holds when it starts with '>'
    } cases[] = {
        {"shell/magazine", "", 1,
         "magazine: the folder it was started in no longer exists (it was removed); start it in "
         "one that does\n"},
        {"tools/pcxview", "", 3, ">error appears"},
        {"tools/lbmview", "", 3, ">error appears"},
        {"tools/songrender", "-s 1 " + abs + "/song.wav", 0, ""},
        {"tools/songrender", "-s 1 song.wav", 1,
         "songrender: the folder it was started in no longer exists (it was removed); start it "
         "in one that does\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + c.args);
        const std::string cmd = "cd '" + abs + "' && mkdir gone && cd gone && rmdir ../gone && " +
                                "MAGAZINE_HOST=headless MAGAZINE_SCRIPT='" + abs +
                                "/script.txt' MAGAZINE_SHOTS='" + abs + "' '" + KORVANE_BUILD_DIR +
                                "/" + c.program + "' " + c.args + " >'" + abs + "/out.txt' 2>'" +
                                abs + "/err.txt'";
        const int status = std::system(cmd.c_str());
        EXPECT_EQ(c.code, WEXITSTATUS(status));
        if (c.err.starts_with(">")) {
            EXPECT_NE(std::string::npos, slurp(dir.path() / "out.txt").find(c.err.substr(1)));
        } else {
            EXPECT_EQ(c.err, slurp(dir.path() / "err.txt"));
        }
    }
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "song.wav"));
}

// One pattern of 64 rows at speed 6, 50 ticks a second: 7.68 s.
music::FourChannel one_pattern_song();

TEST(ModImport, AWriteThatFailsLeavesNoCutOffModuleAndTheOlderFile) {
    test_support::TempDir dir;
    dir.write("song.mod", one_pattern_song().bytes());
    // ulimit -f counts 512-byte blocks: the 8-channel module is larger than 2 of them.
    const Ran r = run(dir.path(), "issue/music/modimport", "song.mod wide.mod");
    ASSERT_EQ(0, r.code) << r.err;
    std::ofstream(dir.path() / "wide.mod") << "older";
    const std::string cmd = "cd '" + dir.path().string() + "' && (ulimit -f 2; '" +
                            KORVANE_BUILD_DIR + "/issue/music/modimport' song.mod wide.mod) " +
                            ">out.txt 2>err.txt";
    const int status = std::system(cmd.c_str());
    EXPECT_EQ(1, WEXITSTATUS(status)) << slurp(dir.path() / "err.txt");
    EXPECT_EQ("modimport: cannot write wide.mod: File too large\n", slurp(dir.path() / "err.txt"));
    EXPECT_EQ("older", slurp(dir.path() / "wide.mod"));
    EXPECT_EQ(4, std::distance(std::filesystem::directory_iterator(dir.path()),
                               std::filesystem::directory_iterator()));  // and out.txt, err.txt
}

music::FourChannel one_pattern_song() {
    music::FourChannel m;
    m.sample(1, 200).loop_length = 100;
    m.at(0, 0, 0) = {1, 428, 0, 0};
    return m;
}

TEST(SongRender, PlaysAFourChannelModuleAndRefusesWhatIsNone) {
    test_support::TempDir dir;
    const std::vector<uint8_t> module = one_pattern_song().bytes();
    dir.write("song.mod", module);
    Ran r = run(dir.path(), "tools/songrender", "-f song.mod -t 1 out.wav");
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("4-channel module (M.K.)")) << r.err;
    // A 44-byte header, then one second of 48000 frames at 4 bytes each, two 16-bit channels:
    // 192044 bytes.
    EXPECT_EQ(44u + 48000 * 4, std::filesystem::file_size(dir.path() / "out.wav"));

    r = run(dir.path(), "tools/songrender", "-f song.mod --to-end out.wav");
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("7.68 s")) << r.out;
    const auto bytes = std::filesystem::file_size(dir.path() / "out.wav");
    // One tick is 1/50 s, so 7.68 s and a tick make 7.70 s. The tolerance of 0.01 s is half a
    // tick: a file one tick too short or too long fails.
    EXPECT_NEAR(7.70 * 48000 * 4 + 44, static_cast<double>(bytes),
                0.01 * 48000 * 4);  // and the first tick

    // Longer than the 1084-byte header of a four-channel module, so the file has to be refused for
    // what it holds and not for being short.
    dir.write("notes.txt", std::vector<uint8_t>(3000, 'a'));
    r = run(dir.path(), "tools/songrender", "-f notes.txt out.wav");
    EXPECT_EQ(1, r.code);
    EXPECT_NE(std::string::npos, r.err.find("not a module")) << r.err;
}

// Only the wording is checked, not the length, so the issue's songs can change without touching
// this test.
TEST(SongRender, ToEndMeasuresTheIssuesSongs) {
    test_support::TempDir dir;
    const Ran r = run(dir.path(), "tools/songrender", "-s 2 --to-end out.wav");
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("the song is ")) << r.out;
    EXPECT_EQ("", r.err);
}

struct Sound {
    SF_INFO info{};
    std::vector<int16_t> samples;
};

Sound read_sound(const std::filesystem::path& path) {
    Sound s;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &s.info);
    EXPECT_NE(nullptr, f) << path;
    if (!f) return s;
    s.samples.resize(static_cast<size_t>(s.info.frames * s.info.channels));
    sf_readf_short(f, s.samples.data(), s.info.frames);
    sf_close(f);
    return s;
}

// The song of one pattern jumping back to its start (B00) from the row given.
music::FourChannel looping_at(int row) {
    music::FourChannel m = one_pattern_song();
    m.at(0, row, 1) = {0, 0, 0xB, 0x00};
    return m;
}

// A row is 0.12 s at the starting speed and tempo; the song plays rows 0 to the jump's.
TEST(SongRender, ToEndFindsALoopOfAnyNumberOfRows) {
    const struct {
        int row;
        const char* length;
    } cases[] = {{0, "0.12"}, {1, "0.24"}, {2, "0.36"}, {10, "1.32"}, {63, "7.68"}};
    test_support::TempDir dir;
    for (const auto& c : cases) {
        dir.write("song.mod", looping_at(c.row).bytes());
        const Ran r = run(dir.path(), "tools/songrender", "-f song.mod --to-end -t 30 out.wav");
        EXPECT_EQ(0, r.code) << r.err;
        EXPECT_EQ("songrender: the song is " + std::string(c.length) + " s long (0:0" + c.length +
                      "), then it plays again from order position 0\n",
                  r.out)
            << "B00 on row " << c.row;
    }
}

TEST(SongRender, LoopsPlaysTheSongThroughAsOftenAsAsked) {
    test_support::TempDir dir;
    dir.write("song.mod", looping_at(10).bytes());
    Ran r = run(dir.path(), "tools/songrender", "-f song.mod --loops 3 three.wav");
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("1.32 s long")) << r.out;
    // The first tick comes 20 ms after the start, then 3 x 11 rows.
    EXPECT_NEAR(0.02 + 3 * 1.32, read_sound(dir.path() / "three.wav").info.frames / 48000.0, 0.002);
    r = run(dir.path(), "tools/songrender", "-f song.mod --loops 1 once.wav");
    EXPECT_EQ(0, r.code) << r.err;
    r = run(dir.path(), "tools/songrender", "-f song.mod --to-end to-end.wav");
    EXPECT_EQ(slurp(dir.path() / "to-end.wav"), slurp(dir.path() / "once.wav"));
    for (const char* bad : {"--loops 0 x.wav", "--loops two x.wav", "--loops 1000 x.wav"}) {
        r = run(dir.path(), "tools/songrender", std::string("-f song.mod ") + bad);
        EXPECT_EQ(2, r.code) << bad;
        EXPECT_NE(std::string::npos, r.err.find("--loops")) << bad << ": " << r.err;
    }
}

TEST(SongRender, WritesFlacOrOggByTheNameAndOneChannelForMono) {
    const struct {
        const char* args;
        int format, channels;
    } cases[] = {
        {"out.wav", SF_FORMAT_WAV, 2},          {"out.flac", SF_FORMAT_FLAC, 2},
        {"OUT.FLAC --mono", SF_FORMAT_FLAC, 1}, {"out.ogg", SF_FORMAT_OGG, 2},
        {"--mono mono.wav", SF_FORMAT_WAV, 1},
    };
    test_support::TempDir dir;
    dir.write("song.mod", one_pattern_song().bytes());
    for (const auto& c : cases) {
        const Ran r =
            run(dir.path(), "tools/songrender", std::string("-f song.mod -t 1 ") + c.args);
        EXPECT_EQ(0, r.code) << c.args << ": " << r.err;
        std::string name = c.args;
        name = name.rfind("--mono ", 0) == 0 ? name.substr(7) : name.substr(0, name.find(' '));
        const Sound s = read_sound(dir.path() / name);
        EXPECT_EQ(c.format, s.info.format & SF_FORMAT_TYPEMASK) << c.args;
        EXPECT_EQ(c.channels, s.info.channels) << c.args;
        EXPECT_EQ(48000, s.info.frames) << c.args;
    }
    // Mono is left and right mixed.
    const Sound stereo = read_sound(dir.path() / "out.wav");
    const Sound mono = read_sound(dir.path() / "mono.wav");
    ASSERT_EQ(stereo.samples.size(), 2 * mono.samples.size());
    bool sound = false;
    for (size_t i = 0; i < mono.samples.size(); ++i) {
        EXPECT_EQ((stereo.samples[2 * i] + stereo.samples[2 * i + 1]) / 2, mono.samples[i]) << i;
        sound = sound || mono.samples[i] != 0;
    }
    EXPECT_TRUE(sound);
}

// --mute and --solo name a 4-channel module's channels as its tracker numbers them.
TEST(SongRender, MuteAndSoloSilenceTheChannelsNamed) {
    test_support::TempDir dir;
    music::FourChannel m = one_pattern_song();
    for (int ch = 0; ch < 4; ++ch) m.at(0, 0, ch) = {1, static_cast<uint16_t>(428 - 20 * ch), 0, 0};
    dir.write("song.mod", m.bytes());
    auto render = [&](const std::string& args) {
        const Ran r = run(dir.path(), "tools/songrender", "-f song.mod -t 1 " + args + " out.wav");
        EXPECT_EQ(0, r.code) << args << ": " << r.err;
        return read_sound(dir.path() / "out.wav").samples;
    };
    auto energy = [](const std::vector<int16_t>& s, size_t side) {
        double e = 0;
        for (size_t i = side; i < s.size(); i += 2) e += double(s[i]) * s[i];
        return e;
    };
    const std::vector<int16_t> none = render("--mute 0-3");
    EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](int16_t v) { return v == 0; }));
    const std::vector<int16_t> solo = render("--solo 1");
    EXPECT_EQ(render("--mute 0,2-3"), solo);
    EXPECT_EQ(render("--solo 1,3 --mute 3"), solo);
    EXPECT_GT(energy(solo, 1), 1.5 * energy(solo, 0));  // a tracker's channel 1 is on the right
    const std::vector<int16_t> left = render("--solo 3");
    EXPECT_GT(energy(left, 0), 1.5 * energy(left, 1));
    EXPECT_NE(render(""), solo);

    Ran r = run(dir.path(), "tools/songrender", "-f song.mod --mute 4 out.wav");
    EXPECT_EQ(2, r.code);
    EXPECT_EQ("songrender: channel 4: song.mod has channels 0 to 3\n", r.err);
    for (const char* bad : {"--solo 1-", "--mute 2-1", "--mute a", "--solo 1,,2"}) {
        r = run(dir.path(), "tools/songrender", std::string("-f song.mod ") + bad + " out.wav");
        EXPECT_EQ(2, r.code) << bad;
        EXPECT_NE(std::string::npos, r.err.find("channel numbers")) << bad << ": " << r.err;
    }
}

TEST(SongRender, InfoSaysWhatTheSongIsMadeOf) {
    test_support::TempDir dir;
    music::FourChannel m = looping_at(10);
    m.at(0, 3, 2) = {0, 0, 0x4, 0x44};
    m.at(0, 4, 2) = {0, 0, 0x4, 0x00};
    m.at(0, 5, 3) = {0, 0, 0x8, 0x80};
    dir.write("song.mod", m.bytes());
    Ran r = run(dir.path(), "tools/songrender", "--info -f song.mod");
    EXPECT_EQ(0, r.code) << r.err;
    for (const char* line :
         {"title:     four channels\n", "module:    M.K., 4 channels, played widened to 8",
          "length:    1.32 s (0:01.32), then again from order position 0\n", "positions: 1\n",
          "patterns:  1\n", "   1 ", " 400 bytes, loop 0+200, volume 64\n",
          "  4   vibrato                            2 cells\n", "  8   panning ",
          "  B   position jump                      1 cell\n",
          "  effect 8 (panning) appears in 1 cell; the player does nothing for it\n"})
        EXPECT_NE(std::string::npos, r.out.find(line)) << line << " in\n" << r.out;
    EXPECT_EQ("", r.err);
    EXPECT_EQ(3, std::distance(std::filesystem::directory_iterator(dir.path()),
                               std::filesystem::directory_iterator()));  // nothing written

    r = run(dir.path(), "tools/songrender", "--info -s 2");
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("module:    8CHN, 8 channels\n")) << r.out;
    r = run(dir.path(), "tools/songrender", "--info -f song.mod out.wav");
    EXPECT_EQ(2, r.code);
}

// A file-size limit cuts the output short: one line names it, nothing is left under its name,
// and an older file of the name stays as it was.
TEST(SongRender, AWriteCutShortExitsOneAndLeavesTheOlderFile) {
    test_support::TempDir dir;
    for (const char* name : {"out.wav", "out.flac"}) {
        const std::string cmd = "cd '" + dir.path().string() + "' && (ulimit -f 50; '" +
                                KORVANE_BUILD_DIR + "/tools/songrender' -s 1 -t 5 " + name +
                                ") >out.txt 2>err.txt";
        EXPECT_EQ(1, WEXITSTATUS(std::system(cmd.c_str()))) << name;
        EXPECT_EQ("songrender: cannot write " + std::string(name) + ": File too large\n",
                  slurp(dir.path() / "err.txt"));
        EXPECT_FALSE(std::filesystem::exists(dir.path() / name)) << name;
        std::ofstream(dir.path() / name) << "older";
        EXPECT_EQ(1, WEXITSTATUS(std::system(cmd.c_str()))) << name;
        EXPECT_EQ("older", slurp(dir.path() / name));
    }
    EXPECT_EQ(4, std::distance(std::filesystem::directory_iterator(dir.path()),
                               std::filesystem::directory_iterator()));  // and out.txt, err.txt
}

// The viewers show a named file as they show their fixed name, and say once on stderr when the
// file is not of the form they show as intended.
TEST(Viewers, ShowANamedFileAndSayWhatItIsNot) {
    test_support::TempDir dir;
    // Two frames for the picture to appear, a shot that is saved as view.png, then Escape to leave
    // the viewer.
    std::ofstream(dir.path() / "shot.txt") << "frames 2\nshot view\nkey esc\n";
    // A 16-colour PCX: one plane of 4 bits, as ppmtopcx writes few colours.
    std::vector<uint8_t> pcx(128 + 2000 + 769, 0);
    // The header fields in order: PCX mark, version 5, run-length coding, 4 bits a pixel, then the
    // largest x as 0x013F = 319 and the largest y as 0xC7 = 199, low byte first. The smallest x
    // and y stay 0, which makes 320x200. Byte 65 is the number of planes.
    pcx[0] = 0x0A, pcx[1] = 5, pcx[2] = 1, pcx[3] = 4, pcx[8] = 0x3F, pcx[9] = 1, pcx[10] = 0xC7,
    pcx[65] = 1;
    // In PCX data a byte with its top two bits set is a run count. Values below 0xC0 each stand
    // for themselves, so no run arises here by chance.
    for (size_t i = 128; i < 2128; ++i) pcx[i] = static_cast<uint8_t>(i * 13 % 0xC0);
    std::filesystem::create_directory(dir.path() / "art");
    dir.write("art/odd name.pcx", pcx);
    dir.write("testgfx.pcx", pcx);
    const std::string shots = "MAGAZINE_SCRIPT=shot.txt MAGAZINE_SHOTS=" + dir.path().string();

    Ran named = run(dir.path(), "tools/pcxview", "'art/odd name.pcx'", shots);
    EXPECT_EQ(0, named.code) << named.err;
    // Read at once, because the second viewer run writes its shot to the same name.
    const std::string named_shot = slurp(dir.path() / "view.png");
    EXPECT_NE(std::string::npos,
              named.err.find("odd name.pcx is a 320x200 picture of 4 bits in 1 plane"))
        << named.err;
    // One line end means one message: the notice must not be repeated for each frame.
    EXPECT_EQ(1, std::count(named.err.begin(), named.err.end(), '\n')) << named.err;

    Ran fixed = run(dir.path(), "tools/pcxview", "", shots);
    EXPECT_EQ(0, fixed.code);
    EXPECT_EQ(named_shot, slurp(dir.path() / "view.png"));
    EXPECT_NE(std::string::npos, fixed.err.find("testgfx.pcx is a 320x200")) << fixed.err;

    // Neither file exists; the second name alone makes the command line wrong, and the error has
    // to say which word was too many.
    const Ran two = run(dir.path(), "tools/lbmview", "a.lbm b.lbm");
    EXPECT_EQ(2, two.code);
    EXPECT_NE(std::string::npos, two.err.find("b.lbm")) << two.err;

    // Needs netpbm, so it stands last: a skip returns from the test here, after the checks above
    // have been made.
    if (std::system("command -v ppmtoilbm > /dev/null 2>&1") != 0) GTEST_SKIP() << "netpbm missing";
    const std::string ilbm = "cd '" + dir.path().string() +
                             "' && ppmmake red 320 200 | ppmtoilbm > planar.lbm 2>/dev/null";
    ASSERT_EQ(0, std::system(ilbm.c_str()));
    const Ran planar = run(dir.path(), "tools/lbmview", "planar.lbm", shots);
    EXPECT_EQ(0, planar.code);
    EXPECT_NE(std::string::npos, planar.err.find("planar.lbm is a planar ILBM")) << planar.err;
}

// A file the viewers cannot open keeps the screen's message, and one line on stderr names the
// file and the reason.
TEST(Viewers, AFileTheyCannotOpenIsNamedOnStderrWithTheReason) {
    test_support::TempDir dir;
    std::ofstream(dir.path() / "shot.txt") << "frames 2\nshot view\nkey esc\n";
    std::filesystem::create_directory(dir.path() / "folder.pcx");
    const std::string shots = "MAGAZINE_SCRIPT=shot.txt MAGAZINE_SHOTS=" + dir.path().string();
    const struct {
        const char *program, *args, *line;
    } cases[] = {
        {"tools/lbmview", "", "lbmview: testgfx.lbm: cannot be opened: no such file\n"},
        {"tools/pcxview", "", "pcxview: testgfx.pcx: cannot be opened: no such file\n"},
        {"tools/pcxview", "missing.pcx", "pcxview: missing.pcx: cannot be opened: no such file\n"},
        {"tools/lbmview", "gone/art.lbm", "lbmview: art.lbm: cannot be opened: no such file\n"},
        {"tools/pcxview", "folder.pcx",
         "pcxview: folder.pcx: cannot be opened: access denied (a folder, or a file that may not "
         "be read)\n"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir.path() / "view.txt");
        const Ran r = run(dir.path(), c.program, c.args, shots);
        EXPECT_EQ(0, r.code) << c.program << " " << c.args;
        EXPECT_EQ(c.line, r.err) << c.program << " " << c.args;
        EXPECT_EQ(0u, slurp(dir.path() / "view.txt").find("error appears....."))
            << c.program << " " << c.args;
    }
}

// The card's place follows the user's ULTRASND in every form the magazine's detection takes:
// its first two characters name the port.
TEST(Settings, TheCardSitsAtThePortUltrasndNames) {
    // The two characters are read as hex digits and followed by a zero: "21" gives 0x210 and "2A0"
    // gives 0x2A0. "12" shows the fallback, the card staying at 0x240.
    const struct {
        const char* value;
        uint16_t port;
    } cases[] = {{"21", 0x210},  {"210,3,3,5,5", 0x210}, {"22", 0x220},  {"260,1,1,7,7", 0x260},
                 {"24x", 0x240}, {"280,3,3,5,5", 0x280}, {"2A0", 0x2A0}, {"12", 0x240}};
    ::unsetenv("MAGAZINE_MACHINE");
    for (const auto& c : cases) {
        ::setenv("ULTRASND", c.value, 1);
        EXPECT_EQ(c.port, host::profile_from_environment().gus_port) << c.value;
    }
    ::setenv("MAGAZINE_MACHINE", "gus_port=230", 1);
    // ULTRASND still holds "12" from the last case, which alone gives 0x240, so this port can only
    // come from MAGAZINE_MACHINE. Its value is read as hex too.
    EXPECT_EQ(0x230, host::profile_from_environment().gus_port);
    ::unsetenv("MAGAZINE_MACHINE");
    ::unsetenv("ULTRASND");
}

// Without a card the start-up notice ends mid-line; the end screen's copy in the terminal
// starts on a line of its own.
TEST(Terminal, TheEndScreenStartsOnAFreshLine) {
    if (std::system("command -v script > /dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
    test_support::TempDir dir;
    std::ofstream(dir.path() / "s.txt")
        << "frames 10\nkey space\nframes 150\ndown esc\nframes 2\nup esc\nframes 300\n";
    // script(1) runs the magazine on a pseudo-terminal, so it sees a terminal although the output
    // ends up in a file. With -e it passes on the magazine's exit status, which the next check
    // relies on; /dev/null takes its own log.
    const std::string cmd =
        "cd '" + dir.path().string() +
        "' && MAGAZINE_HOST=headless MAGAZINE_SCRIPT=s.txt MAGAZINE_MACHINE=gus=0 script -qec '" +
        KORVANE_BUILD_DIR + "/shell/magazine' /dev/null > out.txt 2>&1";
    ASSERT_EQ(0, WEXITSTATUS(std::system(cmd.c_str())));
    const std::string out = slurp(dir.path() / "out.txt");
    const size_t notice = out.find("Running Korvane without music!!!!");
    ASSERT_NE(std::string::npos, notice) << out;
    const size_t after = notice + std::strlen("Running Korvane without music!!!!");
    // The terminal turns a newline into "\r\n", and "\x1b[" opens the first control sequence of
    // the end screen. All four characters must follow the notice directly, with no second empty
    // line between.
    EXPECT_EQ("\r\n\x1b[", out.substr(after, 4)) << testing::PrintToString(out.substr(after, 20));
}

// Supplies the two required input folders from the source tree, so that a case built with it can
// fail only through what it adds in more.
std::string builder_args(const std::string& more) {
    const std::string src = std::string(KORVANE_SOURCE_DIR) + "/issue";
    return "--articles " + src + "/articles --screens " + src + "/screens " + more;
}

TEST(IssueBuilder, FoldersItCannotUseAreErrors) {
    test_support::TempDir dir;
    // A plain file where a folder is wanted: nothing can be made below it, nor a folder in its
    // place.
    std::ofstream(dir.path() / "file") << "in the way\n";
    struct Case {
        std::string args, said;
    } cases[] = {
        {builder_args("--out file/sub"), "--out file/sub: cannot be made"},
        {builder_args("--out out --preview file"), "--preview file: cannot be made"},
        {builder_args("--out out --pictures nowhere"), "--pictures nowhere: no such folder"},
        {"--articles nowhere --screens . --out out", "--articles nowhere: no such folder"},
        {"--preview look", "needs --articles DIR --screens DIR --out DIR"},
    };
    for (const Case& c : cases) {
        const Ran r = run(dir.path(), "issue/issue_builder", c.args);
        // The case that leaves out required options is a wrong command line, hence 2; the others
        // name folders that cannot be used, hence 1.
        EXPECT_EQ(c.said.starts_with("needs") ? 2 : 1, r.code) << c.args;
        EXPECT_NE(std::string::npos, r.err.find(c.said)) << c.args << ": " << r.err;
    }
}

// A write cut short (here by a file-size limit of 100 KiB, less than kor001.dat) ends the
// build with one line naming the file; the older file of the name stays, nothing is left
// beside it, and the stamp that says the build succeeded is not written.
TEST(IssueBuilder, AWriteCutShortIsAnErrorAndLeavesTheOlderFile) {
    test_support::TempDir dir;
    std::filesystem::create_directory(dir.path() / "out");
    std::ofstream(dir.path() / "out" / "kor001.dat") << "older";
    const std::string cmd = "cd '" + dir.path().string() + "' && (ulimit -f 200; '" +
                            KORVANE_BUILD_DIR + "/issue/issue_builder' " +
                            builder_args("--out out --stamp stamp") + ") >out.txt 2>err.txt";
    const int status = std::system(cmd.c_str());
    EXPECT_EQ(1, WEXITSTATUS(status));
    EXPECT_EQ("issue_builder: error: cannot write out/kor001.dat: File too large\n",
              slurp(dir.path() / "err.txt"));
    EXPECT_EQ("older", slurp(dir.path() / "out" / "kor001.dat"));
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() / "out"))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"kor001.dat"}, left);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "stamp"));
}

// Waits until done() holds, looking every 20 ms for at most 10 s (the builder takes about a
// third of a second; a loaded machine may take longer); false when it never did.
bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// --watch builds after the first build at each save of a source: a mistake is said with file,
// line and column and leaves the files of the last good build; putting it right builds again.
// A save the way editors make one (a new file renamed over the old one) counts, their swap
// files do not.
TEST(IssueBuilder, WatchBuildsEachSaveAndKeepsTheLastGoodFiles) {
    test_support::TempDir dir;
    const std::filesystem::path src = std::string(KORVANE_SOURCE_DIR) + "/issue";
    std::filesystem::copy(src / "articles", dir.path() / "articles");
    std::filesystem::copy(src / "screens", dir.path() / "screens");
    const std::string cmd = "cd '" + dir.path().string() + "' && { '" + KORVANE_BUILD_DIR +
                            "/issue/issue_builder' --articles articles --screens screens " +
                            "--out out --watch >out.txt 2>err.txt & echo $! >pid; }";
    ASSERT_EQ(0, std::system(cmd.c_str()));
    struct Stop {  // the builder ends with the test, however the test ends
        std::string pid;
        ~Stop() { std::system(("kill " + pid + " 2>/dev/null").c_str()); }
    } stop{slurp(dir.path() / "pid")};
    const auto builds = [&] {
        const std::string out = slurp(dir.path() / "out.txt");
        size_t n = 0;
        for (size_t at = out.find("wrote the issue"); at != std::string::npos;
             at = out.find("wrote the issue", at + 1))
            ++n;
        return n;
    };
    const std::filesystem::path article = dir.path() / "articles/16-letters.txt";
    const std::string text = slurp(article);
    const auto save = [&](const std::string& body) {  // as an editor saves: a new file renamed
        std::ofstream(dir.path() / "articles/.16-letters.txt.new") << body;
        std::filesystem::rename(dir.path() / "articles/.16-letters.txt.new", article);
    };
    EXPECT_TRUE(eventually([&] {
        return slurp(dir.path() / "out.txt").find("watching") != std::string::npos;
    })) << slurp(dir.path() / "err.txt");
    const std::string first = slurp(dir.path() / "out/kor001.dat");

    std::string changed = text;
    changed.replace(changed.find("sorted the mail"), 15, "sorted the post");
    save(changed);
    EXPECT_TRUE(eventually([&] { return builds() == 2; })) << slurp(dir.path() / "err.txt");
    const std::string second = slurp(dir.path() / "out/kor001.dat");
    EXPECT_NE(first, second);

    save("@title Letters\n@text\nmail & more\n");
    EXPECT_TRUE(eventually([&] {
        return slurp(dir.path() / "err.txt")
                   .find("issue_builder: error: articles/16-letters.txt:3:6: '&'") !=
               std::string::npos;
    })) << slurp(dir.path() / "err.txt");
    EXPECT_EQ(second, slurp(dir.path() / "out/kor001.dat"));

    const std::string said = slurp(dir.path() / "err.txt");
    std::ofstream(dir.path() / "articles/.16-letters.txt.swp") << "swap";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(said, slurp(dir.path() / "err.txt"));  // no build again for an editor's swap file

    save(text);
    EXPECT_TRUE(eventually([&] { return builds() == 3; })) << slurp(dir.path() / "err.txt");
    EXPECT_EQ(first, slurp(dir.path() / "out/kor001.dat"));
}

TEST(IssueBuilder, NamesTheFilesItDoesNotTake) {
    test_support::TempDir dir;
    for (const char* sub : {"articles", "pictures", "songs"})
        std::filesystem::create_directory(dir.path() / sub);
    // One real article under a proper name, as the counterpart to the refused ones: the run has
    // something to build, and the last check makes sure that it draws no message.
    std::filesystem::copy(std::string(KORVANE_SOURCE_DIR) + "/issue/articles/00-editorial.txt",
                          dir.path() / "articles");
    // Each name misses the expected form in one way or another: a reserved or too large number, a
    // missing or extra zero, capitals, another stem, an extra ending. The files hold just an "x",
    // as the name alone has to rule them out.
    for (const char* name : {"articles/09-x.txt", "articles/5-news.TXT", "pictures/small-05.png",
                             "pictures/Large-3.PNG", "pictures/small-16.png", "songs/F3.mod",
                             "songs/song1.mod", "songs/f3.mod.bak"})
        std::ofstream(dir.path() / name) << "x";
    const Ran r = run(dir.path(), "issue/issue_builder",
                      "--articles articles --pictures pictures --songs songs --screens " +
                          std::string(KORVANE_SOURCE_DIR) + "/issue/screens --out out");
    // Files that are not taken are reported but do not fail the build.
    EXPECT_EQ(0, r.code) << r.err;
    const char* said[] = {"articles/09-x.txt is not taken: 09 is the vote form's item",
                          "articles/5-news.TXT is not taken: it would be taken as 05-news.txt",
                          "pictures/small-05.png is not taken: it would be taken as small-5.png",
                          "pictures/Large-3.PNG is not taken: it would be taken as large-3.png",
                          "pictures/small-16.png is not taken: pictures are numbered 0..15",
                          "songs/F3.mod is not taken: it would be taken as f3.mod",
                          "songs/song1.mod is not taken: it would be taken as f1.mod",
                          "songs/f3.mod.bak is not taken: it is no song"};
    for (const char* s : said) EXPECT_NE(std::string::npos, r.err.find(s)) << s << "\n" << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("00-editorial.txt")) << r.err;
}

}  // namespace

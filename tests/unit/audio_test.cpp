// The music stream and sound effects.
#include "audio/music.h"
#include "audio/sound.h"
#include "resources/resources.h"
#include "support/engine_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

class AudioTest : public EngineTest {
protected:
    void expectNoBadReleases()
    {
        EXPECT_EQ(fake::state().badReleases, 0);
        for (const std::string &line : fake::state().badReleaseLog) ADD_FAILURE() << line;
    }
    // The stand-in's fake buffer of every sound loaded so far, in order.
    std::vector<const void *> soundBuffers;
    void playSfxFromScript(const std::string &path)
    {
        std::string err;
        std::string out = runCapture("playSfx('" + path + "')", &err);
        EXPECT_EQ(err, "");
        EXPECT_EQ(logLines(out), std::vector<std::string>{"Loading & playing SFX"});
        soundBuffers.push_back(sfx.stream.buffer);
    }
};

TEST_F(AudioTest, NothingLoadedPlaysStopsAndUnloadsAsNothing)
{
    EXPECT_EQ(run("playMusic(); stopMusic(); unloadMusic(); playMusic(); stopSfx()"), "");
    EXPECT_EQ(fake::countCalls("UnloadMusicStream"), 0);
    for (const char *fn : {"PlayMusicStream", "StopMusicStream", "StopSound"})
        for (const fake::Call &c : fake::callsNamed(fn)) EXPECT_EQ(c.args[0], 0.0) << fn;
    EXPECT_NE(run("loadMusic()").find("bad argument #1 to 'loadMusic'"), std::string::npos);
    EXPECT_NE(run("playSfx(nil)").find("bad argument #1 to 'playSfx'"), std::string::npos);
    EXPECT_EQ(fake::countCalls("LoadSound") + fake::countCalls("LoadMusicStream"), 0);
}

TEST_F(AudioTest, MusicIsReplacedAndUnloadedOnce)
{
    const std::string a = file("a.mp3", "first"), b = file("b.mp3", "second");
    EXPECT_EQ(run("loadMusic('" + a + "'); playMusic()"), "");
    const void *first = music.stream.buffer;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(music.looping);
    EXPECT_EQ(fake::callsNamed("PlayMusicStream").back().args[0], 1.0);

    // A second load stops and releases the stream it replaces.
    fake::state().calls.clear();
    EXPECT_EQ(run("loadMusic('" + b + "')"), "");
    EXPECT_NE(music.stream.buffer, first);
    EXPECT_EQ(fake::countCalls("StopMusicStream"), 1);
    EXPECT_EQ(fake::state().liveMusic, std::set<const void *>{music.stream.buffer});

    EXPECT_EQ(run("stopMusic(); unloadMusic(); unloadMusic(); playMusic()"), "");
    EXPECT_EQ(music.stream.buffer, nullptr);
    EXPECT_EQ(fake::callsNamed("PlayMusicStream").back().args[0], 0.0);
    EXPECT_TRUE(fake::state().liveMusic.empty());
    EXPECT_EQ(fake::state().musicUnloads, 2);

    // A file that does not load leaves nothing to release.
    fake::state().failLoads.insert("undecodable");
    EXPECT_EQ(run("loadMusic('" + file("bad.mp3", "undecodable") + "'); playMusic()"), "");
    EXPECT_FALSE(musicLoaded());
    unloadMusic();
    expectNoBadReleases();
}

TEST_F(AudioTest, SoundEffectsOverlapAndStopSfxStopsTheLastOne)
{
    playSfxFromScript("click.wav");
    playSfxFromScript("click.wav");
    EXPECT_EQ(fake::callsNamed("LoadSound").size(), 2u);   // loaded again each call
    EXPECT_EQ(fake::state().playingSounds.size(), 2u);
    EXPECT_EQ(run("stopSfx()"), "");
    EXPECT_EQ(fake::state().playingSounds, std::set<const void *>{soundBuffers[0]});
    EXPECT_EQ(fake::state().liveSounds.size(), 2u);
}

// A sound played on every key press must not pile up: earlier sounds are
// released once they have finished, and the rest at shutdown.
TEST_F(AudioTest, FinishedSoundsAreReleasedAndTheRestAtShutdown)
{
    playSfxFromScript("long.wav");             // still playing throughout
    for (int i = 0; i < 200; i++) {
        playSfxFromScript("click.wav");
        fake::state().playingSounds.erase(soundBuffers.back());   // finished
    }
    EXPECT_EQ(fake::state().soundLoads, 201);
    // Held: the long one, still playing, and the last click (stopSfx may still need it).
    EXPECT_EQ(fake::state().liveSounds, (std::set<const void *>{soundBuffers[0], soundBuffers.back()}));

    // A stopped sound counts as finished.
    playSfxFromScript("click.wav");
    EXPECT_EQ(run("stopSfx()"), "");
    playSfxFromScript("click.wav");
    EXPECT_EQ(fake::state().liveSounds.size(), 2u);

    // A file that does not load is not kept.
    fake::state().failLoads.insert("missing.wav");
    playSfxFromScript("missing.wav");
    EXPECT_EQ(fake::state().liveSounds.size(), 2u);

    unloadSounds();
    unloadSounds();
    EXPECT_TRUE(fake::state().liveSounds.empty());
    EXPECT_EQ(fake::state().soundUnloads, fake::state().soundLoads);
    EXPECT_EQ(run("stopSfx()"), "");
    expectNoBadReleases();
}

} // namespace

namespace {

// Without an audio device raylib could make nothing and would blame the
// file: the engine says why, and a damaged file is still named as such.
TEST_F(AudioTest, WithoutAnAudioDeviceMusicAndSoundsSaySo)
{
    fake::state().audioOpen = false;
    const std::string damaged = file("damaged.wav", "RIFF");
    struct Row {
        std::string call, line;
    };
    const Row rows[] = {
        {"loadMusic('theme.ogg')", "Music could not be loaded (no audio device is open): theme.ogg"},
        {"playSfx('click.wav')", "Sound could not be loaded (no audio device is open): click.wav"},
        {"loadMusic('" + damaged + "')", "Music could not be loaded (it is not a RIFF WAVE file): " + damaged},
    };
    for (const Row &row : rows) {
        std::string err;
        const std::vector<std::string> lines = logLines(runCapture(row.call, &err));
        EXPECT_EQ(err, "");
        ASSERT_FALSE(lines.empty()) << row.call;
        EXPECT_EQ(lines.back(), row.line);
    }
    EXPECT_EQ(fake::countCalls("LoadSound") + fake::countCalls("LoadMusicStream"), 0);
    EXPECT_FALSE(musicLoaded());
}

// raylib's music readers open a file by its path, so a FIFO renamed into the
// path after the engine's check blocked the main thread in that open. The file
// is now read once, through the descriptor that was checked, and streamed
// from those bytes; a FIFO there at the look is refused without waiting, and
// so is a file too large to hold.
TEST_F(AudioTest, MusicIsReadOnceAndNeverOpenedAgainByItsPath)
{
    const std::string theme = file("theme.mp3", "the music's own bytes");
    const std::string fifo = dir() + "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fake::state().onMusicFromMemory = [&] { ASSERT_EQ(std::rename(fifo.c_str(), theme.c_str()), 0); };
    EXPECT_EQ(run("loadMusic('" + theme + "')"), "");
    fake::state().onMusicFromMemory = nullptr;
    EXPECT_TRUE(musicLoaded());
    EXPECT_EQ(fake::state().lastMusicBytes, "the music's own bytes");

    const std::string huge = file("huge.flac", "");
    ASSERT_EQ(truncate(huge.c_str(), static_cast<off_t>(MAX_MUSIC_FILE_BYTES + 1)), 0);
    for (const std::string &path : {theme, huge}) {
        const std::vector<std::string> lines = logLines(runCapture("loadMusic('" + path + "')"));
        ASSERT_FALSE(lines.empty()) << path;
        EXPECT_EQ(lines.back().rfind("Music could not be loaded (it is ", 0), 0u) << lines.back();
    }
    EXPECT_EQ(fake::countCalls("LoadMusicStream"), 0);
    EXPECT_EQ(fake::countCalls("LoadMusicStreamFromMemory"), 1);
    EXPECT_FALSE(musicLoaded()); // each refusal released the stream it replaced
    expectNoBadReleases();
}

} // namespace

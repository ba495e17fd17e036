/*
 * Loads sound files through AudioClipLoader and checks the status, clip and log output of each
 * request. A request is decoded on a worker thread, and its clip is uploaded to the audio device
 * when the request is polled with IsDone or Wait. Without one of those calls it stays in the
 * Loading state. The synchronous Load returns the clip or null and logs the failure.
 */
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/audio/AudioClipLoader.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio_test_clips.h"

namespace {

using Status = AudioClipRequest::Status;

class AudioClipLoaderTest : public ::testing::Test {
protected:
    // Uploading a clip creates a device buffer, so a device must be open before any request
    // completes.
    void SetUp() override { ASSERT_TRUE(AudioDevice::EnsureOpen()); }
    TempSoundFolder folder;
};

TEST_F(AudioClipLoaderTest, DecodesOnTheWorkerAndUploadsWhenPolled) {
    folder.AddTone("beep", 0.25);
    std::shared_ptr<AudioClipRequest> request = AudioClipLoader::LoadAsync("Sounds/beep");
    // Holds however fast the worker is, because the outcome is taken over only when the request is
    // polled.
    EXPECT_EQ(request->status(), Status::Loading);
    EXPECT_EQ(request->clip(), nullptr);
    ASSERT_TRUE(PollUntil([&] { return request->IsDone(); }, [] {}));
    ASSERT_EQ(request->status(), Status::Loaded);
    ASSERT_NE(request->clip(), nullptr);
    EXPECT_FLOAT_EQ(request->clip()->length(), 0.25f);
    EXPECT_EQ(request->clip()->frequency(), TempSoundFolder::kRate);
    EXPECT_NE(request->clip()->buffer(), 0u);
}

TEST_F(AudioClipLoaderTest, RequestsFinishInOrderWithTheirOutcome) {
    folder.AddTone("good", 0.1);
    folder.AddText("notes.json", "{\"a\": 1}");
    // A RIFF/WAVE header with no chunks after it: enough to be recognised as audio, but there is
    // nothing to decode. That separates DecodeFailed from NotAudio.
    folder.AddFile("broken.wav", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
    struct Case {
        const char* path;
        Status status;
        const char* assetType;
    };
    // Paths carry no extension, so Sounds/notes finds notes.json and reports the type of that
    // asset. A path that climbs out of the folder ends as Missing, like a file that does not
    // exist.
    const Case cases[] = {
        {"Sounds/good", Status::Loaded, "AudioClip"},         {"Sounds/notes", Status::NotAudio, "TextAsset"},
        {"Sounds/broken", Status::DecodeFailed, "AudioClip"}, {"Sounds/absent", Status::Missing, ""},
        {"Sounds/../../etc/passwd", Status::Missing, ""},
    };
    std::vector<std::shared_ptr<AudioClipRequest>> requests;
    // All requests are queued before the first Wait, so successes and failures are pending
    // together and must not disturb one another.
    for (const Case& c : cases)
        requests.push_back(AudioClipLoader::LoadAsync(c.path));
    for (std::size_t i = 0; i < requests.size(); ++i) {
        requests[i]->Wait();
        EXPECT_EQ(requests[i]->status(), cases[i].status) << cases[i].path;
        EXPECT_EQ(requests[i]->assetType(), cases[i].assetType) << cases[i].path;
        EXPECT_EQ(requests[i]->clip() != nullptr, cases[i].status == Status::Loaded) << cases[i].path;
    }
    // Index 2 is the broken WAV, whose request should explain the failure.
    EXPECT_FALSE(requests[2]->error().empty());
}

// Decodings are kept for the next load of the same file, but only while the file holds the same bytes.
TEST_F(AudioClipLoaderTest, AFileLoadedAgainGivesItsCurrentSound) {
    // The second 0.25 repeats the same bytes, so a kept decoding may serve it. The 0.5 and 0.125
    // rounds overwrite the file under the same name, and a cache keyed by path alone would return
    // the old length.
    for (const double seconds : {0.25, 0.25, 0.5, 0.125}) {
        folder.AddTone("again", seconds);
        std::shared_ptr<AudioClipRequest> request = AudioClipLoader::LoadAsync("Sounds/again");
        request->Wait();
        ASSERT_EQ(request->status(), Status::Loaded) << seconds;
        EXPECT_FLOAT_EQ(request->clip()->length(), static_cast<float>(seconds));
    }
}

TEST_F(AudioClipLoaderTest, SynchronousLoadLogsWhatWentWrong) {
    folder.AddTone("now", 0.1);
    LogCapture log;
    EXPECT_NE(AudioClipLoader::Load("Sounds/now"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    EXPECT_EQ(AudioClipLoader::Load("Sounds/none"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Sounds/none"));
}

TEST(AudioClipLoaderRefusal, PathLeavingTheAssetsFolderIsRefusedAndLogged) {
    LogCapture log;
    // Uses no fixture: the path is rejected up front, so neither an audio device nor a sound
    // folder is needed.
    std::shared_ptr<AudioClipRequest> request = AudioClipLoader::LoadAsync("../secret");
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->status(), Status::Missing);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "refused"));
}

}  // namespace

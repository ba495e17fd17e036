/*
 * Checks which clips the sound manager's cache keeps and when it lets them go. Clips enter by
 * Preload or PlaySe and are ranked by their latest request; a playing channel holds a reference,
 * and updates evict unreferenced clips beyond the configured size. Counts of live AudioClip
 * objects show that the audio itself is freed, not just the cache entry.
 */
#include "platform/audio/AudioClip.h"
#include "sound/SoundManagerFixture.h"

namespace {

// The most recently requested name comes first.
std::vector<std::string> Ranked(const SoundManager& sm) {
    std::vector<std::string> names;
    sm.GetClipManager()->RankedNames(names);
    return names;
}

class SoundManagerCacheTest : public SoundManagerTest {
protected:
    void AddClips(std::initializer_list<const char*> names) {
        for (const char* n : names)
            folder.AddTone(n, 0.5);
    }
};

TEST_F(SoundManagerCacheTest, LeastRecentlyRequestedUnreferencedClipIsEvictedAtTheNextUpdate) {
    AddClips({"a", "b", "c"});
    SoundManager& sm = Create(R"({"clipCacheSize": 2})");
    Preload(sm, {"a", "b"});
    // Without this second request a would be the oldest and would be evicted in place of b.
    sm.Preload("a");  // a becomes the most recent
    Preload(sm, {"c"});
    EXPECT_EQ(sm.GetClipManager()->Count(), 2);
    EXPECT_EQ(Ranked(sm), (std::vector<std::string>{"c", "a"}));
}

TEST_F(SoundManagerCacheTest, EvictionNeverUnloadsAClipInUseOrLoading) {
    AddClips({"held", "x", "y", "slow"});
    // The count is shared by the whole process, so the test compares differences only.
    const int liveBefore = AudioClip::LiveCount();
    // A size of 0 leaves no room for idle clips, so an entry stays only while it is referenced or
    // loading.
    SoundManager& sm = Create(R"({"clipCacheSize": 0})");
    Preload(sm, {"held"});
    const int channel = sm.PlaySe("held", 0, true);
    sm.Preload("x");
    sm.Preload("y");
    sm.ManualUpdate(0.0f);  // x and y may still be loading: they stay until they are done
    ASSERT_TRUE(PollUntil([&] { return sm.GetClipManager()->Count() == 1; }, [&] { sm.ManualUpdate(0.0f); }));
    ASSERT_NE(sm.GetClipManager()->Find("held"), nullptr);
    EXPECT_NE(sm.GetClipManager()->Find("held")->Asset(), nullptr);
    EXPECT_TRUE(Se(sm, channel).Source()->isPlaying());
    EXPECT_EQ(AudioClip::LiveCount(), liveBefore + 1);

    sm.StopSe(channel);
    sm.ManualUpdate(0.0f);  // stops the channel; the clip goes on the update after
    sm.ManualUpdate(0.0f);
    EXPECT_EQ(sm.GetClipManager()->Count(), 0);
    EXPECT_EQ(AudioClip::LiveCount(), liveBefore);
}

TEST_F(SoundManagerCacheTest, UnloadUnusedAndTryUnloadKeepReferencedClips) {
    AddClips({"a", "b", "c"});
    SoundManager& sm = Create();
    Preload(sm, {"a", "b", "c"});
    const int channel = sm.PlaySe("b", 0, true);
    sm.UnloadUnused();
    EXPECT_EQ(Ranked(sm), (std::vector<std::string>{"b"}));

    sm.GetClipManager()->TryUnload("b");  // drops the channel's reference, so the entry goes
    EXPECT_EQ(sm.GetClipManager()->Count(), 0);
    // The channel outlives its clip's cache entry, and stopping it must still work.
    sm.StopSe(channel);
    sm.ManualUpdate(0.0f);
    EXPECT_FALSE(Se(sm, channel).Busy());
    sm.GetClipManager()->TryUnload("never cached");
}

TEST_F(SoundManagerCacheTest, LengthAndLoadingAreReportedByName) {
    AddClips({"a"});
    SoundManager& sm = Create();
    sm.Preload("a");
    EXPECT_TRUE(sm.IsClipLoading("a"));
    EXPECT_TRUE(sm.IsAnyClipLoading({"zzz", "a"}));
    EXPECT_FALSE(sm.IsClipLoading("zzz"));
    // A length of 0 stands for a clip still loading and for an unknown name alike; IsClipLoading
    // tells them apart.
    EXPECT_EQ(sm.GetClipManager()->GetClipLength("a"), 0.0f);
    WaitLoaded(sm, {"a"});
    EXPECT_FALSE(sm.IsAnyClipLoading({"zzz", "a"}));
    EXPECT_FLOAT_EQ(sm.GetClipManager()->GetClipLength("a"), 0.5f);
    EXPECT_EQ(sm.GetClipManager()->GetClipLength("zzz"), 0.0f);
}

TEST_F(SoundManagerCacheTest, PlayingTakesAReferenceAndPreloadDoesNot) {
    AddClips({"a"});
    SoundManager& sm = Create();
    Preload(sm, {"a"});
    const SoundManager::Clip* clip = sm.GetClipManager()->Find("a");
    EXPECT_FALSE(clip->Referenced());
    // The last argument keeps the second request from restarting the first channel, so two
    // channels hold one reference each.
    sm.PlaySe("a", 0, false, false);
    sm.PlaySe("a", 0, false, false);
    EXPECT_EQ(clip->ReferenceCount(), 2);
    // StopAllSe releases the references at once, without waiting for an update as StopSe does.
    sm.StopAllSe();
    EXPECT_EQ(clip->ReferenceCount(), 0);
}

TEST_F(SoundManagerCacheTest, DisposeEmptiesTheCache) {
    AddClips({"a", "b"});
    const int liveBefore = AudioClip::LiveCount();
    SoundManager& sm = Create();
    Preload(sm, {"a", "b"});
    sm.PlaySe("a", 0, true);
    SoundManager::ClipManager* cache = sm.GetClipManager();
    // This empties the cache even while a loop uses one of its clips. The pointer is not used
    // after sm.Dispose(), from where GetClipManager() returns null.
    cache->Dispose();
    EXPECT_EQ(cache->Count(), 0);
    sm.Dispose();
    EXPECT_EQ(sm.GetClipManager(), nullptr);
    EXPECT_EQ(sm.SeChannelCount(), 0);
    EXPECT_EQ(sm.PlaySe("a"), SoundManager::InvalidChannelIndex);
    sm.ManualUpdate(0.1f);
    EXPECT_EQ(AudioClip::LiveCount(), liveBefore);
}

}  // namespace
